/*
 * Holds one frame between the streaming thread and its reader. The constructor sizes the frame
 * from the connected format, and SampleCB fills it and then refuses samples until TakeFrame.
 * Without a frame (unknown subtype, empty size, failed allocation) every sample is ignored.
 */
#include "sources/cameras/DxCGrabCB.h"

#include "core/Trace.h"

#include <cstring>

DxCGrabCB::DxCGrabCB(std::int32_t width, std::int32_t height, const std::string& subtype, bool deinterlace,
                     std::mutex& frameLock)
    : m_width(width), m_height(height), m_deinterlace(deinterlace && height % 2 == 0), m_frameLock(frameLock)
{
    PixelKind kind = PixelKindNone;
    if (subtype == "BGRx") {
        kind = PixelKindBgra32;
        m_bytesPerPixel = 4;
    } else if (subtype == "BGR") {
        kind = PixelKindBgr24;
        m_bytesPerPixel = 3;
    } else if (subtype == "YUY2") {
        kind = PixelKindYuy2;
        m_bytesPerPixel = 2;
    } else if (subtype == "UYVY") {
        kind = PixelKindUyvy;
        m_bytesPerPixel = 2;
    }
    if (kind == PixelKindNone || width <= 0 || height <= 0)
        return;
    m_frame.reset(PixelBuffer::Create(width, m_deinterlace ? height / 2 : height, kind, true));
    if (!m_frame || !m_frame->GetData()) {
        m_frame.reset();
        TraceDebug(L"Error in DSCamera: could not allocate front bitmap");
    }
}

void DxCGrabCB::SampleCB(const std::uint8_t* data, std::size_t length)
{
    if (!m_accepting.load() || !m_frame)
        return;
    // Sample rows are taken as packed, without padding: 640 x 480 in YUY2 needs 1280 * 480 =
    // 614400 bytes.
    const std::size_t rowBytes = std::size_t(m_width) * m_bytesPerPixel;
    const std::size_t needed = rowBytes * m_height;
    if (length < needed) {
        TraceLog(L"Error with bitmap recieved: factor=%f\n", double(length) / double(needed));
        return;
    }
    std::unique_lock<std::mutex> guard(m_frameLock, std::try_to_lock);
    if (!guard.owns_lock())
        return;
    const std::int32_t rows = m_frame->GetHeight();
    const std::int32_t step = m_deinterlace ? 2 : 1;
    // Deinterlacing 480 rows fills 240: sample row 0 lands in frame row 239, row 2 in 238, row 478
    // in 0.
    for (std::int32_t r = 0; r < rows; ++r)
        std::memcpy(m_frame->GetRow(rows - 1 - r), data + std::size_t(r) * step * rowBytes, rowBytes);
    // Set while the lock is still held, so a reader under it never meets a half-copied frame.
    m_accepting.store(false);
    m_newFrame.store(true);
}
