#include "sources/stills/ImageSource.h"

#include "core/Trace.h"
#include "gpu/display/VisualSizer.h"
#include "sources/MainThreadWork.h"
#include "sources/stills/WXWImageAdapter.h"

#include <wx/image.h>

#include <algorithm>
#include <system_error>

namespace {

std::atomic<bool> g_decodeAside{false};
std::atomic<ImageSource::DecodeHook> g_decodeHook{nullptr};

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

ImageSource::~ImageSource()
{
    WaitForDecode();
}

void ImageSource::SetDecodeAside(bool aside)
{
    g_decodeAside.store(aside);
}

void ImageSource::SetDecodeHook(DecodeHook hook)
{
    g_decodeHook.store(hook);
}

bool ImageSource::Open()
{
    WaitForDecode();
    WXWImageAdapter* adapter = WXWImageAdapter::GetInstance();
    if (!adapter)
        return false;
    if (g_decodeAside.load() && IsUserInterfaceThread()) {
        std::int32_t width = 0;
        std::int32_t height = 0;
        if (!adapter->CheckPicture(m_imagePath, width, height))
            return false;
        // The sizer is read here: the service's table belongs to the caller's thread.
        VisualSizer* sizer = GetOutputSizer(VisualKindStill);
        if (sizer && width > 0 && height > 0)
            sizer->Adjust(width, height);
        // The size the frame will have, for whoever shows it before it is there.
        m_width.store(width);
        m_height.store(height);
        m_decoding.store(true);
        try {
            m_decoder = std::thread(&ImageSource::DecodeAside, this, m_imagePath, sizer);
            return true;
        } catch (const std::system_error&) {
            m_decoding.store(false); // no thread to be had: decoded here, as elsewhere
        }
    }
    if (!adapter->LoadPicture(this, m_imagePath))
        return false;
    // The thumbnail is made from this decoding: a cell that draws the
    // picture later never decodes it again on the user-interface thread.
    if (!m_thumbnailFrame)
        m_thumbnailFrame.reset(MakeThumbnailOf(*m_frame));
    return true;
}

void ImageSource::DecodeAside(Path path, VisualSizer* sizer)
{
    if (DecodeHook hook = g_decodeHook.load())
        hook();
    WXWImageAdapter* adapter = WXWImageAdapter::GetInstance();
    std::unique_ptr<PixelBuffer> frame(adapter ? adapter->DecodePicture(path, sizer) : nullptr);
    if (!frame) {
        TraceLog(L"Error: picture %ls cannot be decoded", path.GetFullPath());
        m_width.store(0);
        m_height.store(0);
    } else {
        if (!m_thumbnailFrame)
            m_thumbnailFrame.reset(MakeThumbnailOf(*frame));
        SetFrame(frame.release());
        m_arrived.store(true);
    }
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(m_decodedMutex);
        m_decoding.store(false);
        calls.swap(m_whenDecoded);
    }
    for (const std::function<void()>& call : calls)
        call();
}

bool ImageSource::IsFrameReady()
{
    if (m_arrived.exchange(false))
        m_readyAnswers = std::max<std::int32_t>(1, GetReferenceCount());
    if (m_readyAnswers == 0)
        return false;
    --m_readyAnswers;
    return true;
}

bool ImageSource::WhenDecoded(std::function<void()> call)
{
    std::lock_guard<std::mutex> lock(m_decodedMutex);
    if (!m_decoding.load())
        return false;
    m_whenDecoded.push_back(std::move(call));
    return true;
}

void ImageSource::WaitForDecode()
{
    if (m_decoder.joinable())
        m_decoder.join();
}

void ImageSource::Close()
{
    WaitForDecode();
    m_shown.store(nullptr);
    m_frame.reset();
}

bool ImageSource::SetFrame(PixelBuffer* frame)
{
    if (!frame)
        return false;
    m_shown.store(nullptr);
    m_frame.reset(frame);
    m_width.store(frame->GetWidth());
    m_height.store(frame->GetHeight());
    m_shown.store(frame, std::memory_order_release);
    return true;
}

PixelBuffer* ImageSource::GetThumbnailFrame()
{
    WaitForDecode();
    if (m_thumbnailFrame)
        return m_thumbnailFrame.get();
    if (m_frame) {
        m_thumbnailFrame.reset(MakeThumbnailOf(*m_frame));
        return m_thumbnailFrame.get();
    }
    // Open without a frame: its decoding failed, and is not tried again here.
    if (IsOpen())
        return nullptr;
    // A closed picture is decoded for the thumbnail alone, into a frame of
    // its own: opening and closing the source here would free a frame that
    // a deck acquiring it meanwhile reads, and close it under that deck.
    WXWImageAdapter* adapter = WXWImageAdapter::GetInstance();
    std::unique_ptr<PixelBuffer> frame(adapter ? adapter->DecodePicture(m_imagePath, GetOutputSizer(VisualKindStill))
                                               : nullptr);
    if (frame)
        m_thumbnailFrame.reset(MakeThumbnailOf(*frame));
    return m_thumbnailFrame.get();
}

bool ImageSource::GetThumbnailImage(wxImage& image)
{
    bool saved = false;
    return GetThumbnailThroughFile(m_imagePath.GetFullPath(), image, saved);
}
