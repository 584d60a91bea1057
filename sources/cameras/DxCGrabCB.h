// The capture callback: copies one sample at a time into its frame, upright
// (the sample's last row first), every row or with deinterlacing every
// second one. It takes the camera's frame lock only when that is free and
// drops the sample otherwise, so the streaming thread never waits for the
// render thread (which may be stopping this very stream under the lock).
#pragma once

#include "core/pixels/PixelBuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class DxCGrabCB {
public:
    // subtype is the connected samples' format ("BGRx", "RGB", "YUY2", "UYVY").
    DxCGrabCB(std::int32_t width, std::int32_t height, const std::string& subtype, bool deinterlace,
              std::mutex& frameLock);

    // Streaming thread.
    void SampleCB(const std::uint8_t* data, std::size_t length);

    // Render thread, under the frame lock.
    PixelBuffer* GetFrame() const { return m_frame.get(); }
    bool HasNewFrame() const { return m_newFrame.load(); }
    // The frame was handed out (or the stream starts again): the next
    // sample may come in.
    void TakeFrame()
    {
        m_newFrame.store(false);
        m_accepting.store(true);
    }

private:
    std::atomic<bool> m_accepting{true};
    std::atomic<bool> m_newFrame{false};
    std::unique_ptr<PixelBuffer> m_frame;
    std::int32_t m_width, m_height;
    bool m_deinterlace;
    std::int32_t m_bytesPerPixel = 0;
    std::mutex& m_frameLock;
};
