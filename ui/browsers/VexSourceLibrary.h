// The source tree ("ID_SOURCE_TREE"): under the root "rootItem", the groups
// "Live Inputs" (the cameras), "Live Generators" (the generator library) and
// "Texts" (the text movies of "bin:texts", shown without their extension),
// each expanded. An entry is dragged to a cell as its visual's path (kind
// 0); a camera's right-click menu turns its deinterlacing over.
//
// Names are looked up exactly as the libraries keep them, case counting. An
// entry whose camera, generator or text has gone drags nothing.
//
// Contract: user-interface thread only. Built once by Init.
#pragma once

#include <wx/treectrl.h>

class Camera;
class wxMenu;

class VexSourceLibrary : public wxTreeCtrl {
public:
    // Menu ids: 1 to 6 a camera's set-up pages, 7 its deinterlacing.
    static constexpr int kDeinterlaceId = 7;

    VexSourceLibrary() = default;

    // Lists the cameras (booting the installed camera enumerator; without
    // one the group stays empty), the generators and the text movies
    // (scanning the text library while it is empty), and takes the tree's
    // begin-drag, right-click and menu events.
    void Init();

    wxTreeItemId GetCameraGroup() const { return m_cameras; }
    wxTreeItemId GetGeneratorGroup() const { return m_generators; }
    wxTreeItemId GetTextGroup() const { return m_texts; }

    // The camera's menu (the caller deletes it): the set-up pages the
    // application offers for it, then the check item "Deinterlace", ticked
    // while the camera deinterlaces.
    wxMenu* CreateCameraMenu(Camera* camera);
    // The camera of the item when it is an entry of "Live Inputs", or null.
    Camera* FindCamera(const wxTreeItemId& item);

    void OnBeginDrag(wxTreeEvent& event);
    void OnItemRightClick(wxTreeEvent& event);
    // For the selected camera: ids 1 to 6 show that set-up page, 7 turns
    // deinterlacing over.
    void OnMenu(wxCommandEvent& event);

private:
    // The path to drag for the item, "" for a group or a vanished entry.
    std::wstring DragPath(const wxTreeItemId& item);

    wxTreeItemId m_cameras;
    wxTreeItemId m_generators;
    wxTreeItemId m_texts;

    wxDECLARE_DYNAMIC_CLASS(VexSourceLibrary);
};
