#include "effects/Effect.h"

#include "core/files/BitmapResourceService.h"
#include "core/files/Path.h"

namespace {

const wchar_t kPictureFolder[] = L"res:bitmaps/effects/";

wxBitmap* CachedBitmap(const std::wstring& text)
{
    BitmapResourceService* cache = BitmapResourceService::GetInstance();
    return cache ? cache->GetBitmap(Path(text, true)) : nullptr;
}

} // namespace

Effect::Effect(const wchar_t* name) : m_name(name ? name : L"")
{
    m_thumbnail = CachedBitmap(kPictureFolder + m_name + L".jpg");
}

// The icon is asked of the cache every time rather than kept: the cache owns
// it, tries a missing picture again, and may be gone before the effects.
wxBitmap* Effect::GetBitmap(int which)
{
    if (which == 1)
        return m_thumbnail;
    return CachedBitmap(std::wstring(kPictureFolder) + L"effect_small.png");
}

void Effect::TryCreateGPUResources(GPU::Renderer* renderer)
{
    m_failed = !CreateGPUResources(renderer);
}
