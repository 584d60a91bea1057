// One row of the visual library browser: a file visual's 64 x 48 thumbnail
// with its file name, size, player and information beside it. A press
// selects the row; held and moved more than 3 pixels when the 200 ms row
// timer fires, the next motion drags the visual's path onto a cell. The
// right button shows the row menu (deinterlace, remove).
//
// Contract: user-interface thread only. The browser owns its rows and tells
// a row when its visual leaves the library (Forget); a row without a visual
// shows only its thumbnail and does nothing with the menu's commands.
#pragma once

#include "core/Singleton.h"
#include "ui/PictureWait.h"
#include "ui/VexControl.h"

#include <wx/timer.h>

#include <memory>
#include <string>

class VexVisualLibrary;
class VisualSource;
class wxMenu;

class VexVisualLibraryItem : public VexControl {
public:
    enum MenuId { kDeinterlace = 1, kRemove = 2 };
    static constexpr int kPressTimerId = 6;
    static constexpr int kPressMilliseconds = 200;

    VexVisualLibraryItem() = default;
    ~VexVisualLibraryItem() override;

    // Makes the row a child of the browser for the visual; false, and no
    // window made, when the visual gives no thumbnail frame. A still whose
    // picture is still decoded aside gets its row without waiting for it:
    // the thumbnail (and the size the decoding gives) comes once it ends,
    // and stays empty when it fails.
    bool Init(VisualSource* visual, VexVisualLibrary* browser);

    VisualSource* GetVisual() const { return m_visual; }
    // The visual's size as the row shows it, "width x height".
    const std::wstring& GetSizeText() const { return m_sizeText; }
    // The visual left the library: the row keeps only its picture.
    void Forget();
    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected);

    // The row menu for the row's visual; none without a visual.
    std::unique_ptr<wxMenu> CreateMenu() const;
    // True while a row's menu is up: the browser then leaves its rows alone.
    static bool IsMenuShown() { return s_menuShown; }

    // The rows' one timer, made on first use; tests fire it by hand with Notify.
    static wxTimer& GetPressTimer();

    void Draw(wxDC& dc) override;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnPressTimer(wxTimerEvent& event);
    static std::wstring SizeText(VisualSource* visual);
    // The visual's thumbnail frame as the row's picture; false without one.
    bool TakeThumbnail(VisualSource* visual);
    // The picture decoded aside has arrived.
    void ShowThumbnail();

    VisualSource* m_visual = nullptr;
    VexVisualLibrary* m_browser = nullptr;
    wxBitmap m_thumbnail;
    std::wstring m_sizeText;
    wxPoint m_pressPoint;
    bool m_selected = false;
    // The timer decided on a drag; the next motion with the button down starts it.
    bool m_dragPending = false;
    PictureWait m_pictureWait;

    static inline bool s_menuShown = false;

    wxDECLARE_DYNAMIC_CLASS(VexVisualLibraryItem);
    wxDECLARE_EVENT_TABLE();
};
