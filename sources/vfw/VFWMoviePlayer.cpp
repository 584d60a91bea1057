/*
 * Plays a movie by decoding the sample that belongs to each requested time and stretching it into
 * one bitmap that lives as long as the file is open. Open builds the chain of file, stream,
 * decoder, bitmap and output frame, and Close takes it down. ShowFrameAt draws into the bitmap and
 * raises the new-frame flag; GetFrame hands out the frame and lowers it. The last sample drawn is
 * remembered, so that a repeated position costs no decoding.
 */
#include "sources/vfw/VFWMoviePlayer.h"

#include "core/text/TextConversions.h"
#include "core/Trace.h"
#include "gpu/display/VisualSizer.h"
#include "sources/MovieDuration.h"
#include "sources/PictureLimits.h"

#include <cstring>
#include <new>

namespace {

constexpr std::int32_t kPixelsPerMetre = 2835;
// The longest side a picture may be sized to.
constexpr std::int32_t kLargestSide = 16384;

} // namespace

VFWMoviePlayer::VFWMoviePlayer(const std::wstring& mediaPath) : DumbMoviePlayer(mediaPath) {}

VFWMoviePlayer::~VFWMoviePlayer()
{
    Close();
}

PixelBuffer* VFWMoviePlayer::GetFrame()
{
    m_newFrame = false;
    return GetShownFrame();
}

// Gives the frame without touching the new-frame flag, unlike GetFrame, so looking at it here does
// not use up a new picture.
PixelBuffer* VFWMoviePlayer::GetShownFrame()
{
    return HasReachedEnd() ? nullptr : m_output.get();
}

bool VFWMoviePlayer::Open()
{
    bool opened = false;
    // An exception from the file or codec layer becomes an ordinary failure to open.
    try {
        opened = OpenFile();
    } catch (...) {
        TraceDebug(L"Exception trapped in VFW Initialization");
        opened = false;
    }
    if (!opened) {
        // OpenFile returns from the middle on failure, so whatever it had already opened is
        // released here.
        Close();
        return false;
    }
    return DumbMoviePlayer::Open();
}

bool VFWMoviePlayer::OpenFile()
{
    Close();
    m_lastSample = -1;
    m_requestedTime = 0;
    if (!CheckMoviePictures(L"Video for Windows", GetMediaPath()))
        return false;
    vfw::FileInit();
    std::string utf8;
    if (!WideToUtf8(GetMediaPath(), utf8)) {
        m_lastResult = vfw::kFileOpenError;
        return false;
    }
    if ((m_lastResult = vfw::File::Open(utf8, m_file)) != vfw::kOk)
        return false;
    if ((m_lastResult = m_file->GetStream(m_stream, vfw::kStreamTypeVideo, 0)) != vfw::kOk)
        return false;
    if ((m_lastResult = m_file->GetInfo(m_fileInfo)) != vfw::kOk)
        return false;
    std::int32_t size = 0;
    if ((m_lastResult = m_stream->ReadFormatSize(m_stream->Start(), size)) != vfw::kOk)
        return false;
    // At least a whole header long and zero-filled, so that copying a header out below stays in
    // bounds even when the stream reports a shorter format.
    m_streamFormat.assign(std::size_t(std::max<std::int32_t>(size, sizeof(vfw::BitmapInfoHeader))), 0);
    if ((m_lastResult = m_stream->ReadFormat(m_stream->Start(), m_streamFormat.data(), size)) != vfw::kOk)
        return false;
    vfw::BitmapInfoHeader claimed;
    std::memcpy(&claimed, m_streamFormat.data(), sizeof claimed);
    // The claimed size is checked before any decoder is opened for it. A negative height marks
    // top-down rows, so its magnitude is what counts.
    if (!CheckPictureSize(L"Video for Windows", GetMediaPath(), claimed.width,
                          claimed.height < 0 ? -claimed.height : claimed.height)) {
        m_lastResult = -1;
        return false;
    }
    m_decoder = vfw::FrameDecoder::Open(*m_stream);
    if (!m_decoder) {
        m_lastResult = -1;
        return false;
    }
    vfw::BitmapInfoHeader format;
    std::memcpy(&format, m_streamFormat.data(), sizeof format);
    std::int32_t width = format.width;
    std::int32_t height = format.height < 0 ? -format.height : format.height;
    if (VisualSizer* sizer = GetOutputSizer(VisualKindMovie))
        sizer->Adjust(width, height);
    // Checked after the sizer, since its result sets the allocation. At the limit the bitmap takes
    // 16384 x 16384 x 4 bytes, which is 1 GiB; the product is formed in size_t.
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) {
        m_lastResult = -1;
        return false;
    }
    m_width = width;
    m_height = height;

    m_bitmapHeader = vfw::BitmapInfoHeader();
    m_bitmapHeader.width = width;
    m_bitmapHeader.height = -height;  // top-down rows
    m_bitmapHeader.bitCount = 32;
    m_bitmapHeader.compression = vfw::kCompressionRgb;
    m_bitmapHeader.xPelsPerMeter = kPixelsPerMetre;
    m_bitmapHeader.yPelsPerMeter = kPixelsPerMetre;
    m_bitmap.reset(new (std::nothrow) std::uint8_t[std::size_t(width) * std::size_t(height) * 4]());
    m_output.reset(PixelBuffer::CreateEmpty());
    if (!m_bitmap || !m_output)
        return false;
    // The output frame points at m_bitmap's pixels, so a picture stretched into the bitmap is in
    // the frame at once, with no copy.
    m_output->Set(width, height, m_bitmap.get(), PixelKindBgra32, width * 4, false);

    // The stream's length goes from samples to milliseconds and then to seconds: 2500 becomes 2.5.
    SetDuration(CheckMovieDuration(L"Video for Windows", GetMediaPath(),
                                   double(m_stream->SampleToTime(m_stream->Length())) / 1000.0));
    vfw::StreamInfo info;
    // Missing codec details cost only the log lines; the movie still opens.
    if (m_stream->Info(info) != vfw::kOk) {
        TraceDebug(L"Failed to get VfW codec info (AVIStreamInfo)");
    } else {
        // The code's lowest byte is its first letter: 0x64697663 reads "cvid". The closing zero
        // makes it a string.
        char handler[5] = {char(info.handler & 0xff), char(info.handler >> 8 & 0xff), char(info.handler >> 16 & 0xff),
                           char(info.handler >> 24 & 0xff), 0};
        TraceLog(L"Codec Info for %ls", GetMediaPath());
        TraceLog(L"  VFW Codec: %.4hs", handler);
    }
    RememberMovieFile(L"Video for Windows");
    return true;
}

void VFWMoviePlayer::Close()
{
    // Users go before what they use: the decoder before its stream, the stream before its file,
    // and the output frame before the bitmap it points into.
    m_decoder.reset();
    m_streamFormat.clear();
    m_stream.reset();
    m_file.reset();
    m_output.reset();
    m_bitmap.reset();
}

bool VFWMoviePlayer::Start()
{
    if (m_stream)
        m_stream->BeginStreaming(0, m_fileInfo.length, 1000);
    m_requestedTime = 0;
    // No drawn sample has this number, so after a restart the first position is decoded even if it
    // falls on the sample shown last.
    m_lastSample = -1;
    m_newFrame = false;
    DumbMoviePlayer::Start();
    return true;
}

void VFWMoviePlayer::Stop()
{
    DumbMoviePlayer::Stop();
    if (m_stream)
        m_stream->EndStreaming();
}

void VFWMoviePlayer::ShowFrameAt(double position)
{
    // Stored before anything can fail, so the reported time and the clock move on even when no
    // picture can be drawn.
    m_shownPosition.store(position);
    SetClockPosition(position);
    try {
        if (!m_stream || !m_decoder || !m_bitmap)
            return;
        // Seconds become whole milliseconds: 1.5 gives 1500.
        m_requestedTime = std::int32_t(position * 1000);
        const std::int32_t sample = m_stream->TimeToSample(m_requestedTime);
        if (sample == m_lastSample)
            return;
        const vfw::BitmapInfoHeader* picture = m_decoder->GetFrame(sample);
        if (!picture)
            return;
        // The decoded picture is a header with its data directly behind it, hence picture + 1.
        vfw::StretchBitmap(m_bitmap.get(), m_width, m_height, m_width * 4, *picture, picture + 1,
                           vfw::StretchMode::kColorOnColor);
        // Set only once the picture is drawn, so a sample that failed to decode is tried again at
        // the next call.
        m_lastSample = sample;
        m_newFrame = true;
        ++m_draws;
    } catch (...) {
        TraceDebug(L"Exception trapped in VFW SetPosition");
    }
}
