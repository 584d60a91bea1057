/*
 * Builds the icon list for the library trees. Each requested picture is loaded from the skin, then
 * kept, scaled or replaced so that it yields exactly one icon. The white square goes in first,
 * which puts the first picture at index 1.
 */
#include "ui/browsers/TreeImageList.h"

#include "core/files/Path.h"
#include "ui/VexSkinPictures.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>

namespace {

constexpr int kIconSide = 16;

wxBitmap WhiteSquare()
{
    wxBitmap square(kIconSide, kIconSide);
    wxMemoryDC dc(square);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    return square;
}

wxBitmap Icon(const wchar_t* picture)
{
    const wxBitmap loaded = LoadSkinCopy(Path(picture, true));
    if (!loaded.IsOk())
        return WhiteSquare();
    // A picture already of the right size skips the conversion and keeps its pixels unchanged.
    if (loaded.GetWidth() == kIconSide && loaded.GetHeight() == kIconSide)
        return loaded;
    // The list takes only its own size: a wider picture would be cut into several icons.
    return wxBitmap(loaded.ConvertToImage().Scale(kIconSide, kIconSide, wxIMAGE_QUALITY_HIGH));
}

} // namespace

wxImageList* MakeTreeImageList(std::initializer_list<const wchar_t*> pictures)
{
    auto* list = new wxImageList(kIconSide, kIconSide, true);
    list->Add(WhiteSquare());
    for (const wchar_t* picture : pictures)
        list->Add(Icon(picture));
    return list;
}
