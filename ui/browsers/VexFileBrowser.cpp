/*
 * Adapts the toolkit's directory control so that overlapping top-level folders resolve to the
 * closest one, and starts drags of paths from its tree. FindChild compares paths with a closing
 * separator on both sides, while OnBeginDrag reads the path from the item's data.
 */
#include "ui/browsers/VexFileBrowser.h"

#include "core/files/Path.h"
#include "core/Trace.h"
#include "ui/VexDragObject.h"

#include <wx/treectrl.h>

wxIMPLEMENT_DYNAMIC_CLASS(VexFileBrowser, wxGenericDirCtrl);

namespace {

// The text with one '/' at its end, so that "/media/a" cannot match "/media/ab".
wxString WithSeparator(const wxString& text)
{
    return text.EndsWith(wxS("/")) ? text : text + wxS("/");
}

} // namespace

wxTreeItemId VexFileBrowser::FindChild(wxTreeItemId parentId, const wxString& path, bool& done)
{
    wxTreeCtrl* tree = GetTreeCtrl();
    if (!tree || !parentId.IsOk())
        return wxTreeItemId();
    const wxString wanted = WithSeparator(path);
    wxTreeItemId best;
    std::size_t bestLength = 0;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(parentId, cookie); child.IsOk();
         child = tree->GetNextChild(parentId, cookie)) {
        const auto* data = dynamic_cast<const wxDirItemData*>(tree->GetItemData(child));
        // An empty path would become "/" below and match every absolute path.
        if (!data || data->m_path.empty())
            continue;
        const wxString childPath = WithSeparator(data->m_path);
        if (childPath.length() > wanted.length() || !wanted.StartsWith(childPath))
            continue;
        done = childPath.length() == wanted.length();
        // For "/media/a/b" and the children "/" and "/media/a", the lengths with separators are 1
        // and 9, so "/media/a" wins; the wanted length is 11, so it is not the whole path. The
        // strict comparison keeps the earlier of equals.
        if (!best.IsOk() || childPath.length() > bestLength) {
            best = child;
            bestLength = childPath.length();
        }
    }
    return best;
}

void VexFileBrowser::OnBeginDrag(wxTreeEvent& event)
{
    try {
        wxTreeCtrl* tree = GetTreeCtrl();
        const wxTreeItemId item = event.GetItem();
        if (!tree || !item.IsOk())
            return;
        const auto* data = dynamic_cast<const wxDirItemData*>(tree->GetItemData(item));
        if (!data)
            return;
        // The path is copied before the selection changes, so the drag does not rely on the item's
        // data afterwards.
        const std::wstring path = data->m_path.ToStdWstring();
        // The item is selected even when its kind then rules out a drag.
        tree->SelectItem(item);
        if (Path(path).GetKind() != MediaNone)
            StartVexDrag(this, kVexDataVisual, path, false);
    } catch (...) {
        TraceDebug(L"Got exception doing file drag");
    }
}
