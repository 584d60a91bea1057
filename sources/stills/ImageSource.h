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
//
// A large picture takes a second or more to decode. Once the application
// asks for it (SetDecodeAside), a picture opened on the user-interface
// thread has only its header checked there, so that a refusal still names
// the file at once; a thread of the source's own decodes it, and until the
// frame is there the source shows nothing, as a movie before its first
// picture. Its width and height are those its header gives (as the sizer
// makes them) from the open on. A thumbnail asked for meanwhile, a close
// and the destruction wait for that decoding; a window that must not wait
// asks WhenDecoded to be told of its end.
#pragma once

#include "core/files/Path.h"
#include "core/pixels/PixelBuffer.h"
#include "core/files/SysFileSystem.h"
#include "sources/VisualSource.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class VisualSizer;

class ImageSource : public VisualSource {
public:
    // imageType: MediaJpeg, MediaBmp, MediaGif or MediaPng, as the loader says.
    ImageSource(const Path& path, MediaKind imageType);
    ~ImageSource() override;

    // While the picture is decoded aside, the size its header gives (0 for
    // a header that gives none); 0 once that decoding failed.
    std::int32_t GetWidth() const override { return m_width.load(); }
    std::int32_t GetHeight() const override { return m_height.load(); }
    bool IsFileBased() const override { return true; }
    // Null before Open, while the picture is decoded aside and after Close.
    PixelBuffer* GetFrame() override { return m_shown.load(std::memory_order_acquire); }
    void Advance(const double&) override {}
    VisualKind GetKind() const override { return VisualKindStill; }
    // Decodes the picture, or on the user-interface thread checks its
    // header and hands the decoding to its thread; false (with a debug
    // trace line) when it cannot. A picture that fails to decode aside is
    // named by a line in the log and shows nothing.
    bool Open() override;
    // Frees the picture once a decoding aside has ended.
    void Close() override;
    bool Start() override { return true; }
    void Stop() override {}
    // The picture does not change, and a caller uploads it when it first
    // needs the texture: never, except once a picture decoded aside has
    // arrived, when it is true as many times as the picture has users, so
    // that each deck that took no texture before it came takes one now.
    // Render thread.
    bool IsFrameReady() override;
    // Made from the frame, or for a closed picture from a decoding of its
    // own that leaves the source as it was; null when the picture cannot be
    // decoded, and for an open one whose decoding failed. Waits for a
    // decoding aside.
    PixelBuffer* GetThumbnailFrame() override;
    // The thumbnail file when it reads; otherwise made from the thumbnail
    // frame and saved (a failed save still gives true). False when the
    // picture file cannot be opened or gives no thumbnail.
    bool GetThumbnailImage(wxImage& image) override;
    std::wstring GetInfo() const override { return m_info; }
    std::wstring GetPlayerName() const override { return L"Image Loader"; }

    // Takes the decoded frame as the picture (false for none).
    bool SetFrame(PixelBuffer* frame);
    MediaKind GetImageType() const { return m_imageType; }
    // True from an Open that handed the decoding to the source's thread
    // until that decoding ended.
    bool IsDecodingAside() const { return m_decoding.load(); }
    // While a decoding aside is under way: keeps the call, which the
    // decoding thread runs once the decoding has ended (the frame and the
    // thumbnail there, or the failure logged), and returns true. Otherwise
    // false, and the call is dropped: the thumbnail may be asked at once.
    // Any thread; the call must not touch windows (it posts to them).
    bool WhenDecoded(std::function<void()> call);
    // Whether pictures opened on the user-interface thread are decoded
    // aside; off until the application turns it on.
    static void SetDecodeAside(bool aside);
    // Run by the decoding thread before it decodes (tests hold it there);
    // null for none.
    using DecodeHook = void (*)();
    static void SetDecodeHook(DecodeHook hook);

protected:
    void FreeThumbnailFrame() override { m_thumbnailFrame.reset(); }

private:
    // The decoding thread's work: the frame and its thumbnail, then shown.
    void DecodeAside(Path path, VisualSizer* sizer);
    void WaitForDecode();

    std::unique_ptr<PixelBuffer> m_frame;
    std::atomic<PixelBuffer*> m_shown{nullptr}; // m_frame once it is whole
    std::unique_ptr<PixelBuffer> m_thumbnailFrame;
    std::atomic<std::int32_t> m_width{0};
    std::atomic<std::int32_t> m_height{0};
    std::thread m_decoder;
    std::atomic<bool> m_decoding{false};
    // A decoding aside has published its frame; IsFrameReady takes it.
    std::atomic<bool> m_arrived{false};
    int m_readyAnswers = 0; // render thread
    // Guards the end of a decoding aside against WhenDecoded: a call is
    // either kept before it ends or refused after.
    std::mutex m_decodedMutex;
    std::vector<std::function<void()>> m_whenDecoded;
    Path m_imagePath; // as the loader was given it
    MediaKind m_imageType;
    std::wstring m_info;
};
