// The effect tree ("ID_EFFECT_TREE"): the effect library's categories in
// their order under the root "EffectList", each expanded, with the effects
// filed under them. An effect is dragged to a cell as its name (kind 1); a
// category without effects is a leaf and drags its name too.
//
// Contract: user-interface thread only. Built once by Init; the library is
// not owned and must outlive the tree.
#pragma once

#include <wx/treectrl.h>

class EffectLibrary;

class VexEffectLibrary : public wxTreeCtrl {
public:
    VexEffectLibrary() = default;

    // Builds the tree over the library and takes the tree's begin-drag events.
    void Init(EffectLibrary* library);
    EffectLibrary* GetLibrary() const { return m_library; }

    void OnBeginDrag(wxTreeEvent& event);

private:
    EffectLibrary* m_library = nullptr;

    wxDECLARE_DYNAMIC_CLASS(VexEffectLibrary);
};
