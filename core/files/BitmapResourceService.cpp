#include "core/files/BitmapResourceService.h"

#include "core/files/Path.h"
#include "core/files/VexWxResourcesService.h"

#include <wx/bitmap.h>

BitmapResourceService::BitmapResourceService()
{
    m_bitmaps.reserve(100);
}

// The singletons are deleted while the toolkit still runs, after the windows
// that drew these bitmaps are gone.
BitmapResourceService::~BitmapResourceService()
{
    for (auto& [key, bitmap] : m_bitmaps)
        delete bitmap;
}

wxBitmap* BitmapResourceService::GetBitmap(const Path& path)
{
    const std::wstring key = path.Resolve();
    wxBitmap*& slot = m_bitmaps[key];
    if (!slot) {
        if (auto* resources = dynamic_cast<VexWxResourcesService*>(VexResourcesService::Get()))
            slot = resources->LoadBitmap(path, VexWxResourcesService::kAnyImageType);
    }
    return slot;
}
