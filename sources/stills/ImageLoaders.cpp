/*
 * Makes an ImageSource for a path, giving it the loader's picture type and the loader itself.
 */
#include "sources/stills/ImageLoaders.h"

#include "sources/stills/ImageSource.h"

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
