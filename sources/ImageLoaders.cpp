/*
 * Each call gives a new ImageSource of the loader's one media kind, with this loader set on it.
 */
#include "sources/ImageLoaders.h"

#include "sources/ImageSource.h"

StillImageLoader::StillImageLoader(FourCC id, const wchar_t* name, MediaKind kind)
    : ImageLoader(id, name), m_kind(kind)
{
}

VisualSource* StillImageLoader::CreateSource(Path& path)
{
    auto* source = new ImageSource(path, m_kind);
    source->SetLoader(this);
    return source;
}
