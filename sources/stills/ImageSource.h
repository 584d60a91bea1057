// The stills family: still pictures, their loaders and the folder player with
// its slideshow settings. It uses the top of sources/ only.

// A still picture file (JPEG, BMP, GIF or PNG), decoded once when it opens
// into a 32-bit frame at the still-image output size and shown unchanged;
// its thumbnail frame is made from that decoding.
// The bytes come blue, green, red, alpha; the picture's own alpha is kept
// (255 where it has none). The thumbnail is the frame scaled by the snapshot
// sizer, cached in the same hidden file beside the picture as a movie's.
//
// Pictures inside the resource archive load like files: decoding goes
// through the installed resources service (WXWImageAdapter). Opening,
// closing and thumbnails run on whichever thread loads the picture; the
// frame never changes while the picture is open.
#pragma once

#include "core/files/Path.h"
#include "core/pixels/PixelBuffer.h"
#include "core/files/SysFileSystem.h"
#include "sources/VisualSource.h"

#include <cstdint>
#include <memory>
#include <string>

class ImageSource : public VisualSource {
public:
    // imageType: MediaJpeg, MediaBmp, MediaGif or MediaPng, as the loader says.
    ImageSource(const Path& path, MediaKind imageType);
    ~ImageSource() override;

    std::int32_t GetWidth() const override { return m_width; }
    std::int32_t GetHeight() const override { return m_height; }
    bool IsFileBased() const override { return true; }
    // Null before Open and after Close.
    PixelBuffer* GetFrame() override { return m_frame.get(); }
    void Advance(const double&) override {}
    VisualKind GetKind() const override { return VisualKindStill; }
    // Decodes the picture; false (with a debug trace line) when it cannot.
    bool Open() override;
    // Frees the picture.
    void Close() override { m_frame.reset(); }
    bool Start() override { return true; }
    void Stop() override {}
    // Never: the picture does not change, and a caller uploads it when it
    // first needs the texture.
    bool IsFrameReady() override { return false; }
    // Opens a closed picture for it and closes it again; null when the
    // picture cannot be decoded.
    PixelBuffer* GetThumbnailFrame() override;
    // The thumbnail file when it reads; otherwise made from the thumbnail
    // frame and saved (a failed save still gives true). False when the
    // picture file cannot be opened or gives no thumbnail.
    bool GetThumbnailImage(wxImage& image) override;
    std::wstring GetInfo() const override { return m_info; }
    std::wstring GetPlayerName() const override { return L"Image Loader"; }

    // Replaces the frame by a new one of that size and kind with its own
    // memory; false when it cannot be had.
    bool CreateFrame(std::int32_t width, std::int32_t height, PixelKind kind);
    MediaKind GetImageType() const { return m_imageType; }

protected:
    void FreeThumbnailFrame() override { m_thumbnailFrame.reset(); }

private:
    std::unique_ptr<PixelBuffer> m_frame;
    std::unique_ptr<PixelBuffer> m_thumbnailFrame;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    Path m_imagePath; // as the loader was given it
    MediaKind m_imageType;
    std::wstring m_info;
};
