#include "sources/stills/ImageSource.h"

#include "sources/stills/WXWImageAdapter.h"

#include <wx/image.h>

namespace {

const wchar_t* InfoOfType(MediaKind type)
{
    switch (type) {
    case MediaJpeg: return L"JPEG";
    case MediaBmp: return L"BMP";
    case MediaGif: return L"GIF";
    case MediaPng: return L"PNG";
    default: return L"";
    }
}

} // namespace

ImageSource::ImageSource(const Path& path, MediaKind imageType)
    : m_imagePath(path), m_imageType(imageType), m_info(InfoOfType(imageType))
{
}

ImageSource::~ImageSource() = default;

bool ImageSource::Open()
{
    WXWImageAdapter* adapter = WXWImageAdapter::GetInstance();
    if (!adapter || !adapter->LoadPicture(this, m_imagePath))
        return false;
    // The thumbnail is made from this decoding: a cell that draws the
    // picture later never decodes it again on the user-interface thread.
    if (!m_thumbnailFrame)
        m_thumbnailFrame.reset(MakeThumbnailOf(*m_frame));
    return true;
}

bool ImageSource::CreateFrame(std::int32_t width, std::int32_t height, PixelKind kind)
{
    m_frame.reset(PixelBuffer::Create(width, height, kind, true));
    if (!m_frame)
        return false;
    m_width = width;
    m_height = height;
    return true;
}

PixelBuffer* ImageSource::GetThumbnailFrame()
{
    if (m_thumbnailFrame)
        return m_thumbnailFrame.get();
    const bool openedHere = !m_frame;
    if (openedHere)
        OpenIfNeeded();
    if (m_frame && !m_thumbnailFrame)
        m_thumbnailFrame.reset(MakeThumbnailOf(*m_frame));
    if (openedHere)
        CloseIfOpen();
    return m_thumbnailFrame.get();
}

bool ImageSource::GetThumbnailImage(wxImage& image)
{
    bool saved = false;
    return GetThumbnailThroughFile(m_imagePath.GetFullPath(), image, saved);
}
