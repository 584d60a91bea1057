#include "sources/ffmpeg/FFMPEGMoviePlayer.h"

#include "core/pixels/PixelConversion.h"
#include "core/files/SysFileSystem.h"
#include "core/text/TextConversions.h"
#include "core/Trace.h"
#include "sources/MovieFileWatch.h"
#include "sources/PictureLimits.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::int64_t kMicroseconds = 1000000;
// Forward reading is cheaper than a seek up to this far ahead.
constexpr std::int64_t kForwardReach = 2000000;
// Targets closer than this to the last one show the same picture.
constexpr std::int64_t kSameTarget = 10000;
// A seek that lands after its target is made again this much further back,
// doubled each time, up to the limit; a landing this little late is on time.
constexpr std::int64_t kSeekBackStep = 1000000;
constexpr std::int64_t kSeekBackLimit = 16000000;
constexpr std::int64_t kLandingSlack = 1000;
// Far past the end of any movie: the seek lands on its last key frame.
constexpr std::int64_t kPastTheEnd = 10000000000;
// The end of the file only corrects the duration of a movie longer than this.
constexpr std::int64_t kShortestCorrected = 100000;
constexpr std::int64_t kFrameLength = 40000;
constexpr std::int32_t kRowAlignment = 32;
// The converter's vector code writes whole vectors of pixels, up to 16
// pixels past the end of a row and so past the end of the last row: the
// output picture is followed by one spare row and this much more.
constexpr int kOutputSlack = 128;
constexpr std::int32_t kBlackThumbnailSize = 16;
// Pictures passed over after a seek while none has a time: a program stream
// gives one at least every 0.7 s, so past this the file has none.
constexpr int kUnstampedLimit = 64;

// Intra-only codecs, whose every picture is a key frame, always seek.
bool AlwaysSeeks(AVCodecID id)
{
    return id == AV_CODEC_ID_NONE || id == AV_CODEC_ID_MJPEG || id == AV_CODEC_ID_MJPEGB ||
           id == AV_CODEC_ID_DVVIDEO;
}

bool IsMpegFamily(AVCodecID id)
{
    return id == AV_CODEC_ID_MPEG2VIDEO || id == AV_CODEC_ID_MPEG4 || id == AV_CODEC_ID_MSMPEG4V1 ||
           id == AV_CODEC_ID_MSMPEG4V2 || id == AV_CODEC_ID_MSMPEG4V3;
}

// The formats decoded to 32-bit pixels in one pass with the blitter's
// integer formula: video-range and JPEG 4:2:0, and JPEG 4:2:2.
bool ConvertsDirectly(AVPixelFormat format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P;
}

// What the picture's own tag says of its matrix.
PixelConversion::YuvColours ColoursOf(AVColorSpace space)
{
    switch (space) {
    case AVCOL_SPC_BT709:
        return PixelConversion::YuvColours::Bt709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return PixelConversion::YuvColours::Bt601;
    default:
        return PixelConversion::YuvColours::Unknown;
    }
}

bool HasAudioStream(const AVFormatContext* demuxer)
{
    for (unsigned i = 0; i < demuxer->nb_streams; ++i)
        if (demuxer->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return true;
    return false;
}

} // namespace

FFMPEGMoviePlayer::FFMPEGMoviePlayer(const std::wstring& mediaPath, bool mpegFamily)
    : DumbMoviePlayer(mediaPath), m_mpegFamily(mpegFamily)
{
}

FFMPEGMoviePlayer::~FFMPEGMoviePlayer()
{
    Close();
}

PixelBuffer* FFMPEGMoviePlayer::GetFrame()
{
    m_newFrame = false;
    return GetShownFrame();
}

PixelBuffer* FFMPEGMoviePlayer::GetShownFrame()
{
    return HasReachedEnd() || !m_frameValid ? nullptr : m_outputFrame.get();
}

bool FFMPEGMoviePlayer::Open()
{
    bool opened = false;
    {
        DecoderLock lock(m_decoderLock);
        try {
            opened = OpenLocked();
        } catch (...) {
            TraceDebug(L"FFMPEG: Exception trapped opening file %ls", GetMediaPath());
            opened = false;
        }
        if (!opened)
            CloseLocked();
    }
    return opened && DumbMoviePlayer::Open();
}

bool FFMPEGMoviePlayer::OpenLocked()
{
    CloseLocked();
    const std::wstring& path = GetMediaPath();
    return OpenDemuxer(path) && FindVideoStream(path) && OpenDecoder(path) && ReadFirstPicture();
}

bool FFMPEGMoviePlayer::OpenDemuxer(const std::wstring& path)
{
    // A name FFmpeg cannot be given exactly is not opened at all: an 8-bit
    // stand-in could name another file.
    std::string utf8;
    if (!WideToUtf8(path, utf8)) {
        const int error = AVERROR(EINVAL);
        TraceDebug(L"FFMPEG: Failed opening file %ls, error %d (%x)", path, error, error);
        return false;
    }
    if (!CheckMoviePictures(L"FFMPEG", path))
        return false;
    // Only ever a local file: a ':' in the name is no protocol, and what the
    // file contains (a playlist, a reference movie) cannot reach a network.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int result = avformat_open_input(&m_demuxer, ("file:" + utf8).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        TraceDebug(L"FFMPEG: Failed opening file %ls, error %d (%x)", path, result, result);
        return false;
    }
    result = avformat_find_stream_info(m_demuxer, nullptr);
    if (result < 0) {
        TraceDebug(L"FFMPEG: Could not find stream information, file %ls, error %d", path, result);
        return false;
    }
    // A program stream's packets carry a time only where a picture starts
    // one; the demuxer's estimates for the others go wrong by half a frame
    // after a seek. The player counts pictures from the last time given.
    m_countsPictures = std::strcmp(m_demuxer->iformat->name, "mpeg") == 0;
    if (m_countsPictures)
        m_demuxer->flags |= AVFMT_FLAG_NOFILLIN;
    return true;
}

bool FFMPEGMoviePlayer::FindVideoStream(const std::wstring& path)
{
    for (unsigned i = 0; i < m_demuxer->nb_streams && m_streamIndex < 0; ++i)
        if (m_demuxer->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            m_streamIndex = int(i);
    if (m_streamIndex < 0) {
        TraceDebug(L"FFMPEG: Could not find a video stream in file %ls", path);
        return false;
    }
    const AVCodecParameters* parameters = m_demuxer->streams[m_streamIndex]->codecpar;
    if (parameters->width <= 0 || parameters->height <= 0) {
        TraceDebug(L"FFMPEG: Movie width or hight is NULL (file %ls)", path);
        return false;
    }
    return CheckPictureSize(L"FFMPEG", path, parameters->width, parameters->height);
}

bool FFMPEGMoviePlayer::OpenDecoder(const std::wstring& path)
{
    const AVCodecParameters* parameters = m_demuxer->streams[m_streamIndex]->codecpar;
    m_codec = avcodec_find_decoder(parameters->codec_id);
    if (!m_codec) {
        TraceDebug(L"FFMPEG: Could not find Codec for file %ls, codec_id=%d", path, int(parameters->codec_id));
        return false;
    }
    m_decoder = avcodec_alloc_context3(m_codec);
    int result = m_decoder ? avcodec_parameters_to_context(m_decoder, parameters) : AVERROR(ENOMEM);
    if (result >= 0) {
        // One decoding thread: the worker is the player's thread.
        m_decoder->thread_count = 1;
        // A later picture that claims more than the largest is refused too.
        LimitDecoderPictures(m_decoder);
        result = avcodec_open2(m_decoder, m_codec, nullptr);
    }
    if (result < 0) {
        TraceDebug(L"FFMPEG: Could not open Codec for file %ls, error %d", path, result);
        return false;
    }
    if (!AcceptsCodec())
        return false;
    const char* name = m_codec->name && *m_codec->name ? m_codec->name : avcodec_get_name(parameters->codec_id);
    SetInfo(NarrowToWide(name));
    return true;
}

bool FFMPEGMoviePlayer::ReadFirstPicture()
{
    const AVCodecParameters* parameters = m_demuxer->streams[m_streamIndex]->codecpar;
    m_packet = av_packet_alloc();
    m_outputWidth.store(parameters->width);
    m_outputHeight.store(parameters->height);
    m_firstFrameTime = 0;
    if (!m_packet || !MakeBuffers()) {
        TraceDebug(L"FFMPEG: Could not open allocate frame buffer");
        return false;
    }
    SetClockPosition(0);
    DecodeAt(0, false);
    if (m_lastDecodedTime >= 0)
        m_firstFrameTime = m_lastDecodedTime;
    const double duration = ComputeDuration();
    if (duration < 0) {
        TraceDebug(L"FFMPEG: Failed getting movies duration");
        return false;
    }
    SetDuration(duration);
    FreeBuffers();
    RememberMovieFile(L"FFMPEG");
    return true;
}

bool FFMPEGMoviePlayer::AcceptsCodec() const
{
    const AVCodecID id = m_decoder->codec_id;
    if (id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_RAWVIDEO || id == AV_CODEC_ID_H264)
        return false;
    SysFileSystem* files = SysFileSystem::Get();
    const MediaKind kind = files ? files->GetMediaKind(GetMediaPath().c_str()) : MediaNone;
    if (kind == MediaQuickTime) {
        if (id != AV_CODEC_ID_MJPEG && id != AV_CODEC_ID_MJPEGB && id != AV_CODEC_ID_DVVIDEO)
            return false;
        if (!s_quickTimeAudio.load() && HasAudioStream(m_demuxer))
            return false;
    }
    return m_mpegFamily || !IsMpegFamily(id);
}

void FFMPEGMoviePlayer::Close()
{
    DecoderLock lock(m_decoderLock);
    CloseLocked();
}

void FFMPEGMoviePlayer::CloseLocked()
{
    av_packet_free(&m_packet);
    m_packetPending = false;
    m_draining = false;
    FreeBuffers();
    avcodec_free_context(&m_decoder);
    m_codec = nullptr;
    avformat_close_input(&m_demuxer);
    m_streamIndex = -1;
    m_firstFrameTime = 0;
    m_lastTarget = -1;
    m_lastStamp = -1;
    m_largestTime = 0;
}

bool FFMPEGMoviePlayer::Start()
{
    {
        DecoderLock lock(m_decoderLock);
        if (!m_decoder || !MakeBuffers()) {
            FreeBuffers();
            return false;
        }
    }
    return DumbMoviePlayer::Start();
}

void FFMPEGMoviePlayer::Stop()
{
    {
        DecoderLock lock(m_decoderLock);
        FreeBuffers();
    }
    DumbMoviePlayer::Stop();
}

bool FFMPEGMoviePlayer::MakeBuffers()
{
    FreeBuffers();
    m_decoded = av_frame_alloc();
    m_next = av_frame_alloc();
    if (!m_decoded || !m_next) {
        TraceLog(L"FFMPEG: Could not allocate frame for file %ls", GetMediaPath());
        return false;
    }
    const std::int32_t width = m_outputWidth.load();
    const std::int32_t height = m_outputHeight.load();
    const std::int64_t rowBytes = (std::int64_t(width) * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    if (rowBytes * height > std::int64_t(INT32_MAX) / 2)
        return false;
    auto* buffer = static_cast<std::uint8_t*>(
        av_mallocz(std::size_t(rowBytes) * std::size_t(height + 1) + kOutputSlack));
    if (!buffer)
        return false;
    std::unique_ptr<PixelBuffer> frame(PixelBuffer::CreateEmpty());
    if (!frame) {
        av_free(buffer);
        return false;
    }
    frame->Set(width, height, buffer, PixelKindBgra32, std::int32_t(rowBytes), false);
    // The render thread may be uploading from the buffer being replaced.
    std::lock_guard<std::mutex> lock(m_frameLock);
    m_outputBuffer = buffer;
    m_outputFrame = std::move(frame);
    return true;
}

void FFMPEGMoviePlayer::FreeBuffers()
{
    sws_freeContext(m_converter);
    m_converter = nullptr;
    m_converterWidth = m_converterHeight = 0;
    m_converterFormat = -1;
    av_frame_free(&m_decoded);
    av_frame_free(&m_next);
    av_frame_free(&m_scaled);
    {
        std::lock_guard<std::mutex> lock(m_frameLock);
        m_outputFrame.reset();
        av_freep(&m_outputBuffer);
        m_frameValid = false;
        m_newFrame = false;
    }
    m_lastDecodedTime = -1;
    m_pictureUnshown = false;
}

void FFMPEGMoviePlayer::ShowFrameAt(double position)
{
    SetClockPosition(position);
    DecoderLock lock(m_decoderLock);
    DecodeAt(position, false);
}

std::int64_t FFMPEGMoviePlayer::ToMicroseconds(std::int64_t stamp) const
{
    return av_rescale_q(stamp, m_demuxer->streams[m_streamIndex]->time_base, AVRational{1, int(kMicroseconds)});
}

int FFMPEGMoviePlayer::SeekDemuxer(std::int64_t time)
{
    if (time >= s_failSeeksFrom.load())
        return AVERROR(EIO);
    return av_seek_frame(m_demuxer, -1, time, AVSEEK_FLAG_BACKWARD);
}

int FFMPEGMoviePlayer::SeekTo(std::int64_t time)
{
    ++m_seeks;
    const int result = SeekDemuxer(time);
    if (result >= 0) {
        avcodec_flush_buffers(m_decoder);
        if (m_packetPending)
            av_packet_unref(m_packet);
        m_packetPending = false;
        m_draining = false;
        m_pictureUnshown = false;
        // Counted times start again from the next picture with its own.
        if (m_countsPictures)
            m_lastStamp = -1;
    }
    return result;
}

void FFMPEGMoviePlayer::DecodeAt(double position, bool oneMore)
{
    if (!m_decoder || !m_decoded)
        return;
    try {
        const std::int64_t target = m_firstFrameTime + std::llround(position * kMicroseconds);
        const std::int64_t lastPictureLimit =
            m_firstFrameTime + std::llround(GetDuration() * kMicroseconds) - m_frameLength;
        if (m_frameValid && (position == m_shownPosition.load() || std::llabs(target - m_lastTarget) < kSameTarget))
            return;
        const bool nearAhead = target > m_lastTarget && target - m_lastTarget <= kForwardReach;
        bool pending = false;  // the seek has read the first picture already
        if (!nearAhead || AlwaysSeeks(m_decoder->codec_id)) {
            pending = SeekToPictureBefore(position < 0.1 ? 0 : target, target);
            if (!pending) {
                TraceDebug(L"FFMPEG: No picture at %f s in file %ls", position, GetMediaPath());
                m_lastTarget = target;
                m_shownPosition.store(position);
                return;
            }
        }
        m_lastTarget = target;
        while (pending || m_lastDecodedTime < target) {
            const bool gotPicture = pending || GetNextPicture();
            pending = false;
            // At the end of the file the last picture read is the one to show.
            if (!gotPicture)
                break;
            if (oneMore) {
                GetNextPicture();
                break;
            }
            if (m_lastDecodedTime >= lastPictureLimit)
                break;
        }
        if (m_pictureUnshown) {
            std::lock_guard<std::mutex> lock(m_frameLock);
            if (m_outputFrame && m_decoded->data[0])
                ConvertPicture();
        }
        m_shownPosition.store(position);
    } catch (...) {
        TraceDebug(L"FFMPEG: Exception trapped decoding file %ls", GetMediaPath());
        m_shownPosition.store(position);
    }
}

bool FFMPEGMoviePlayer::SeekToPictureBefore(std::int64_t seekTime, std::int64_t target)
{
    for (std::int64_t back = 0;; back = back == 0 ? kSeekBackStep : back * 2) {
        const std::int64_t time = std::max<std::int64_t>(seekTime - back, 0);
        const int result = SeekTo(time);
        if (result != 0)
            TraceDebug(L"av_seek_frame returned %ld", result);
        m_lastDecodedTime = -1;
        // A failed seek leaves the demuxer where it was: read on from there.
        if (result < 0)
            return GetNextPicture();
        // A picture without a time of its own (the decoder's last one at the
        // end of the file) tells nothing of where the seek landed.
        const bool gotPicture = GetNextPicture();
        if (gotPicture && m_stampOwn && LandedInTime(target))
            return true;
        if (time <= m_firstFrameTime || back >= kSeekBackLimit)
            return gotPicture;
    }
}

bool FFMPEGMoviePlayer::LandedInTime(std::int64_t target) const
{
    if (m_lastDecodedTime <= target + kLandingSlack)
        return true;
    const AVRational base = m_demuxer->streams[m_streamIndex]->time_base;
    return m_lastStamp <= av_rescale_q(target, AVRational{1, int(kMicroseconds)}, base);
}

bool FFMPEGMoviePlayer::ReceivePicture()
{
    for (;;) {
        // Into the spare picture, so that the last one stays when none comes.
        const int received = avcodec_receive_frame(m_decoder, m_next);
        if (received == 0) {
            std::swap(m_decoded, m_next);
            return true;
        }
        if (received == AVERROR_EOF || m_draining) {
            // Also a decoder that fails while it gives back its last
            // pictures: nothing more will come.
            return false;
        }
        // It wants more input (or lost one damaged picture): feed it.
        if (!m_packetPending) {
            if (av_read_frame(m_demuxer, m_packet) < 0) {
                // The pictures the decoder still holds come out before the
                // end counts.
                avcodec_send_packet(m_decoder, nullptr);
                m_draining = true;
                continue;
            }
            if (m_packet->stream_index != m_streamIndex) {
                av_packet_unref(m_packet);
                continue;
            }
            m_packetPending = true;
        }
        const int sent = avcodec_send_packet(m_decoder, m_packet);
        if (sent == AVERROR(EAGAIN))
            continue; // it gives a picture first and takes the packet afterwards
        // Taken, or refused as damaged: either way it is done with.
        av_packet_unref(m_packet);
        m_packetPending = false;
    }
}

bool FFMPEGMoviePlayer::StampPicture()
{
    if (!m_countsPictures) {
        const std::int64_t stamp = m_decoded->best_effort_timestamp;
        m_stampOwn = stamp != AV_NOPTS_VALUE;
        m_lastStamp = m_stampOwn ? stamp : std::max<std::int64_t>(m_lastStamp, 0);
        return true;
    }
    // A program stream: the picture's own time when its packet carried one,
    // else one picture after the last picture's.
    m_stampOwn = m_decoded->pts != AV_NOPTS_VALUE;
    if (m_stampOwn)
        m_lastStamp = m_decoded->pts;
    else if (m_lastStamp >= 0)
        m_lastStamp += m_lastPictureTicks;
    else
        return false;
    // A repeated field shows the picture for half a frame more.
    const AVRational rate = m_decoder->framerate.num > 0 && m_decoder->framerate.den > 0
                                ? m_decoder->framerate
                                : m_demuxer->streams[m_streamIndex]->r_frame_rate;
    const AVRational base = m_demuxer->streams[m_streamIndex]->time_base;
    m_lastPictureTicks = rate.num > 0 && rate.den > 0
                             ? av_rescale_q(2 + m_decoded->repeat_pict, AVRational{rate.den, rate.num * 2}, base)
                             : 0;
    return true;
}

bool FFMPEGMoviePlayer::GetNextPicture()
{
    bool gotPicture = false;
    bool endMet = false;
    for (int unstamped = 0;; ++unstamped) {
        if (!ReceivePicture()) {
            endMet = true;
            break;
        }
        // Right after a seek in a program stream, pictures before the first
        // one with a time of its own have no place yet: they are passed over,
        // unless none ever comes.
        if (StampPicture() || unstamped >= kUnstampedLimit) {
            gotPicture = true;
            break;
        }
    }
    if (gotPicture) {
        ++m_pictures;
        m_pictureUnshown = true;
        m_lastDecodedTime = ToMicroseconds(std::max<std::int64_t>(m_lastStamp, 0));
    }
    if (endMet)
        OnEndOfFile();
    else
        m_largestTime = std::max(m_largestTime, m_lastDecodedTime);
    return gotPicture;
}

void FFMPEGMoviePlayer::OnEndOfFile()
{
    CheckMovieFile();
    if (m_lastDecodedTime < m_largestTime || m_lastDecodedTime - m_firstFrameTime <= kShortestCorrected)
        return;
    const double length = double(m_frameLength + m_lastDecodedTime - m_firstFrameTime) / kMicroseconds;
    if (length <= 0 || length >= GetDuration())
        return;
    SetDuration(length);
    m_durationMs = std::int32_t(std::llround(length * 1000));
    SetRange(std::min(GetIn(), length), std::min(GetOut(), length));
}

bool FFMPEGMoviePlayer::PrepareConverter(int width, int height, int format, int outputFormat)
{
    if (m_converter && width == m_converterWidth && height == m_converterHeight && format == m_converterFormat)
        return true;
    sws_freeContext(m_converter);
    m_converter = sws_getContext(width, height, AVPixelFormat(format), m_outputWidth.load(), m_outputHeight.load(),
                                 AVPixelFormat(outputFormat), SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    m_converterWidth = m_converter ? width : 0;
    m_converterHeight = m_converter ? height : 0;
    m_converterFormat = m_converter ? format : -1;
    return m_converter != nullptr;
}

void FFMPEGMoviePlayer::ConvertPicture()
{
    const AVFrame* picture = m_decoded;
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS && picture->data[plane]; ++plane)
        if (picture->linesize[plane] < 0)
            return;
    const std::int32_t width = m_outputWidth.load(), height = m_outputHeight.load();
    const AVPixelFormat format = AVPixelFormat(picture->format);
    if (!ConvertsDirectly(format)) {
        // Other formats go to 32-bit pixels through the converter, scaled
        // into the unchanged output when a stream changes size on the way.
        if (!PrepareConverter(picture->width, picture->height, format, AV_PIX_FMT_BGRA))
            return;
        std::uint8_t* const planes[4] = {m_outputFrame->GetData(), nullptr, nullptr, nullptr};
        const int strides[4] = {m_outputFrame->GetBytesPerRow(), 0, 0, 0};
        sws_scale(m_converter, picture->data, picture->linesize, 0, picture->height, planes, strides);
    } else {
        // A picture of another size than the output is first scaled, in its
        // own format, to the output's.
        if (picture->width != width || picture->height != height) {
            if (!m_scaled) {
                m_scaled = av_frame_alloc();
                if (m_scaled) {
                    m_scaled->width = width;
                    m_scaled->height = height;
                    m_scaled->format = format;
                    if (av_frame_get_buffer(m_scaled, 0) < 0)
                        av_frame_free(&m_scaled);
                }
            }
            if (!m_scaled || m_scaled->format != format ||
                !PrepareConverter(picture->width, picture->height, format, format))
                return;
            sws_scale(m_converter, picture->data, picture->linesize, 0, picture->height, m_scaled->data,
                      m_scaled->linesize);
            picture = m_scaled;
        }
        PixelConversion::PlanarYuv planar;
        for (int plane = 0; plane < 3; ++plane) {
            planar.planes[plane] = picture->data[plane];
            planar.strides[plane] = picture->linesize[plane];
        }
        planar.width = width;
        planar.height = height;
        planar.halfHeightChroma = format != AV_PIX_FMT_YUVJ422P;
        planar.fullRange = format != AV_PIX_FMT_YUV420P;
        PixelConversion::ConvertPlanarYuv(
            planar, *m_outputFrame,
            PixelConversion::ChooseYuvMatrix(ColoursOf(m_decoded->colorspace), height));
    }
    m_pictureUnshown = false;
    m_frameValid = true;
    m_newFrame = true;
}

double FFMPEGMoviePlayer::ComputeDuration()
{
    const AVStream* stream = m_demuxer->streams[m_streamIndex];
    std::int64_t length = std::int64_t(m_durationMs) * 1000;
    if (m_durationMs < 0)
        length = MeasureLength();
    m_lastDecodedTime = -1;
    m_lastTarget = -1;
    m_frameLength = kFrameLength;
    const int result = SeekTo(0);
    if (result < 0) {
        TraceLog(L"Error in FFMPEG Movie Player: 2nd av_seek_frame returned %ld, file %ls", result, GetMediaPath());
        return -1;
    }
    if (length < 0) {
        TraceDebug(L"FFMPEG: Error with file %ls: could not read duration", GetMediaPath());
        length = stream->duration != AV_NOPTS_VALUE ? ToMicroseconds(stream->duration) : 1000 * 1000;
    }
    m_durationMs = std::int32_t(std::clamp<std::int64_t>(length / 1000, 0, INT32_MAX));
    return m_durationMs / 1000.0;
}

std::int64_t FFMPEGMoviePlayer::MeasureLength()
{
    // A file that cannot seek past its end is read to it from where the
    // first picture left the reading; a made-up length would let the clock
    // run on for minutes past the last picture.
    const int result = SeekDemuxer(m_firstFrameTime + kPastTheEnd);
    if (result < 0)
        TraceDebug(L"av_seek_frame returned %ld", result);
    avcodec_flush_buffers(m_decoder);
    if (m_packetPending)
        av_packet_unref(m_packet);
    m_packetPending = false;
    m_draining = false;
    const AVRational base = m_demuxer->streams[m_streamIndex]->time_base;
    // In a program stream a packet without a time is one picture after the
    // one before it.
    const AVRational rate = m_demuxer->streams[m_streamIndex]->r_frame_rate;
    const std::int64_t pictureTicks = rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), base) : 0;
    std::int64_t lastStamp = 0;
    while (av_read_frame(m_demuxer, m_packet) >= 0) {
        if (m_packet->stream_index == m_streamIndex) {
            if (m_packet->dts != AV_NOPTS_VALUE)
                lastStamp = m_packet->dts;
            else if (m_countsPictures)
                lastStamp += pictureTicks;
            else
                lastStamp = std::max<std::int64_t>(m_lastStamp, 0);
        }
        av_packet_unref(m_packet);
    }
    // Whole seconds rounded up: a duration too long is shortened when the
    // end is met, one too short would cut the movie.
    const std::int64_t seconds = av_rescale_rnd(lastStamp, base.num, base.den, AV_ROUND_UP);
    return seconds * kMicroseconds - m_firstFrameTime + kFrameLength;
}

PixelBuffer* FFMPEGMoviePlayer::GetThumbnailFrame()
{
    if (PixelBuffer* kept = GetKeptThumbnailFrame())
        return kept;
    bool acquired = false;
    if (GetPlayState() == PlayStateStopped) {
        if (!Acquire(true))
            return nullptr;
        acquired = true;
        DecoderLock lock(m_decoderLock);
        DecodeAt(GetDuration() * 0.5, true);
    }
    // The new-frame flag stays as it is: a deck that shows this player has
    // still to take the frame.
    auto keepFrame = [this]() -> PixelBuffer* {
        std::lock_guard<std::mutex> lock(m_frameLock);
        PixelBuffer* frame = GetShownFrame();
        return frame ? KeepThumbnailOf(*frame) : nullptr;
    };
    PixelBuffer* thumbnail = keepFrame();
    if (!thumbnail) {
        {
            DecoderLock lock(m_decoderLock);
            DecodeAt(0, true);
        }
        thumbnail = keepFrame();
    }
    if (!thumbnail) {
        thumbnail = PixelBuffer::Create(kBlackThumbnailSize, kBlackThumbnailSize, PixelKindBgra32, true);
        if (thumbnail)
            std::memset(thumbnail->GetData(), 0, std::size_t(thumbnail->GetByteCount()));
        KeepThumbnailFrame(thumbnail);
    }
    if (acquired)
        Release();
    return thumbnail;
}
