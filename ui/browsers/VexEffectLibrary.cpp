/*
 * Shows the effect library as a tree of categories and effects and starts drags of effect names.
 * Init adds the categories first, then files each effect under the category item with the same
 * text, and connects the drag event last. OnBeginDrag takes the name back from the item's text and
 * passes it to StartVexDrag.
 */
#include "ui/browsers/VexEffectLibrary.h"

#include "core/SimpleList.h"
#include "core/Trace.h"
#include "effects/EffectLibrary.h"
#include "ui/browsers/TreeImageList.h"
#include "ui/VexDragObject.h"

#include <vector>

wxIMPLEMENT_DYNAMIC_CLASS(VexEffectLibrary, wxTreeCtrl);

namespace {

// Index 0 of the list is the white square, so the first picture has index 1.
constexpr int kEffectImage = 1;

} // namespace

void VexEffectLibrary::Init(EffectLibrary* library)
{
    m_library = library;
    AssignImageList(MakeTreeImageList({L"res:bitmaps/skin/effects.png"}));
    const wxTreeItemId root = AddRoot(wxS("EffectList"));
    std::vector<wxTreeItemId> categories;
    if (library) {
        IteratorPtr<EffectCategory> category(library->CreateCategoryIterator());
        for (; !category->IsDone(); category->Next())
            categories.push_back(AppendItem(root, category->Current()->GetName()));
        IteratorPtr<Effect> effect(library->CreateEffectIterator(false));
        for (; !effect->IsDone(); effect->Next()) {
            const EffectCategory* filed = effect->Current()->GetCategory();
            // An effect without a category does not appear in the tree.
            if (!filed)
                continue;
            const wxString name = filed->GetName();
            // Matching goes by displayed name, and the break files the effect once: if two
            // categories share a name, the first gets the effects.
            for (const wxTreeItemId& item : categories)
                if (GetItemText(item) == name) {
                    AppendItem(item, effect->Current()->GetName(), kEffectImage);
                    break;
                }
        }
    }
    for (const wxTreeItemId& item : categories)
        Expand(item);
    Bind(wxEVT_TREE_BEGIN_DRAG, &VexEffectLibrary::OnBeginDrag, this);
}

void VexEffectLibrary::OnBeginDrag(wxTreeEvent& event)
{
    try {
        const wxTreeItemId item = event.GetItem();
        // Refuses the root and categories that hold effects.
        if (!item.IsOk() || ItemHasChildren(item))
            return;
        StartVexDrag(this, kVexDataEffect, GetItemText(item).ToStdWstring(), true);
    } catch (...) {
        TraceDebug(L"Got exception doing effect drag");
    }
}
