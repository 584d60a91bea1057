// The folder browser ("ID_DIRCTRL"): the disk as the directory control lists
// it, from which folders and media files are dragged to cells as their paths
// (kind 0). The main window connects the tree's begin-drag event to
// OnBeginDrag and keeps the browser's folder in the preferences.
//
// Of the top-level entries, the one with the longest path that holds a
// folder is the one the browser opens it in: a shortcut folder inside a
// mounted disk wins over the disk. Paths compare with '/' as the separator,
// case counting.
//
// Contract: user-interface thread only.
#pragma once

// The defaults first: the directory control's header tests them before it includes anything.
#include <wx/defs.h>

#include <wx/dirctrl.h>

class VexFileBrowser : public wxGenericDirCtrl {
public:
    VexFileBrowser() = default;

    // The child of parentId whose path is the longest beginning of path (of
    // equal ones the earlier), with done set at each match, in child order,
    // to whether that match is the whole path; an invalid item when none
    // matches, done then untouched. A trailing '/' of path is optional.
    wxTreeItemId FindChild(wxTreeItemId parentId, const wxString& path, bool& done) override;

    // Selects the dragged item and drags its path when that is a folder or a
    // file of a known media kind.
    void OnBeginDrag(wxTreeEvent& event);

private:
    wxDECLARE_DYNAMIC_CLASS(VexFileBrowser);
};
