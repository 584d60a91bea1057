/*
 * Opens AVI files through libavformat, describes their video streams and turns single frames into
 * bitmaps in memory. File hands out Stream objects, and a FrameDecoder is opened from a Stream;
 * all of them hold the same Demuxer by shared pointer, so a decoder keeps working after its File
 * and Stream are gone. GetFrame seeks or decodes forward, converts the pixels and returns a
 * bottom-up bitmap, which StretchBitmap can scale into a 32-bit picture.
 */
#include "platform/vfw/AviFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace vfw {

// Owns the open container and closes it when the last holder lets go. A null context, as after a
// failed open, is accepted by the close call.
struct Demuxer {
    ~Demuxer() { avformat_close_input(&context); }
    AVFormatContext* context = nullptr;
};

namespace {

// Decoding forward is cheaper than a seek up to this many frames ahead.
constexpr std::int32_t kForwardFrames = 30;

// The index is the container's own stream number, not the position among the video streams, and
// must be in range.
AVStream* StreamOf(const Demuxer& demuxer, int index)
{
    return demuxer.context->streams[index];
}

} // namespace

// Nothing is set up for the process as a whole; what an open file needs lives in its Demuxer.
void FileInit() {}
void FileExit() {}

File::~File() = default;

Result File::Open(const std::string& utf8Path, std::unique_ptr<File>& file)
{
    file.reset();
    const AVInputFormat* avi = av_find_input_format("avi");
    auto demuxer = std::make_shared<Demuxer>();
    AVDictionary* options = nullptr;
    // Together with the "file:" prefix this makes the path a plain file name, even if it begins
    // like a URL or another libavformat protocol.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avi ? avformat_open_input(&demuxer->context, ("file:" + utf8Path).c_str(), avi, &options) : -1;
    // The open call leaves the options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (opened < 0 || avformat_find_stream_info(demuxer->context, nullptr) < 0)
        return kFileOpenError;
    file.reset(new File);
    file->m_demuxer = std::move(demuxer);
    return kOk;
}

Result File::GetStream(std::unique_ptr<Stream>& stream, std::uint32_t type, std::int32_t index)
{
    stream.reset();
    if (type != kStreamTypeVideo)
        return kNoData;
    // Counts video streams only. With audio, video, video in the container, index 1 passes the
    // first video stream and yields container stream 2. A negative index matches nothing.
    std::int32_t seen = 0;
    for (unsigned i = 0; i < m_demuxer->context->nb_streams; ++i) {
        if (m_demuxer->context->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        if (seen++ == index) {
            stream.reset(new Stream);
            stream->m_demuxer = m_demuxer;
            stream->m_index = int(i);
            return kOk;
        }
    }
    return kNoData;
}

Result File::GetInfo(FileInfo& info)
{
    info = FileInfo();
    info.streams = m_demuxer->context->nb_streams;
    std::unique_ptr<Stream> video;
    // A file without video still succeeds; its size and length keep the defaults.
    if (GetStream(video, kStreamTypeVideo, 0) == kOk) {
        const AVCodecParameters* parameters = StreamOf(*m_demuxer, video->m_index)->codecpar;
        info.width = parameters->width;
        info.height = parameters->height;
        info.length = video->Length();
    }
    return kOk;
}

Stream::~Stream() = default;

std::int32_t Stream::Length() const
{
    const AVStream* stream = StreamOf(*m_demuxer, m_index);
    // The frame count is taken from the first source that has one: the container's count, the
    // duration, then the number of index entries. The duration serves as a count because one tick
    // of the time base stands for one frame.
    if (stream->nb_frames > 0)
        return std::int32_t(std::min<std::int64_t>(stream->nb_frames, INT32_MAX));
    if (stream->duration > 0)
        return std::int32_t(std::min<std::int64_t>(stream->duration, INT32_MAX));
    return std::max(avformat_index_get_entries_count(stream), 0);
}

Result Stream::ReadFormatSize(std::int32_t, std::int32_t& size)
{
    size = std::int32_t(sizeof(BitmapInfoHeader));
    return kOk;
}

Result Stream::ReadFormat(std::int32_t, void* format, std::int32_t& size)
{
    // The caller learns the needed size from the failed call and can try again with a larger
    // buffer.
    if (size < std::int32_t(sizeof(BitmapInfoHeader))) {
        size = std::int32_t(sizeof(BitmapInfoHeader));
        return kBufferTooSmall;
    }
    const AVCodecParameters* parameters = StreamOf(*m_demuxer, m_index)->codecpar;
    BitmapInfoHeader header;
    header.width = parameters->width;
    header.height = parameters->height;
    header.bitCount = std::uint16_t(parameters->bits_per_coded_sample > 0 ? parameters->bits_per_coded_sample : 24);
    // The codec's tag describes the stored data; the bitmaps from GetFrame carry kCompressionRgb
    // instead.
    header.compression = parameters->codec_tag;
    std::memcpy(format, &header, sizeof header);
    size = std::int32_t(sizeof header);
    return kOk;
}

Result Stream::Info(StreamInfo& info)
{
    const AVStream* stream = StreamOf(*m_demuxer, m_index);
    info = StreamInfo();
    info.type = kStreamTypeVideo;
    info.handler = stream->codecpar->codec_tag;
    // Rate over scale is frames per second, the time base turned over: 1/25 gives scale 1 and rate
    // 25.
    info.scale = std::uint32_t(stream->time_base.num);
    info.rate = std::uint32_t(stream->time_base.den);
    info.length = Length();
    return kOk;
}

std::int32_t Stream::TimeToSample(std::int32_t milliseconds) const
{
    const AVRational base = StreamOf(*m_demuxer, m_index)->time_base;
    if (base.num <= 0 || base.den <= 0)
        return 0;
    // Rounds down in 64 bits: with a time base of 1/25, 1000 ms is 1000 * 25 / 1000 = sample 25.
    // The clamp then keeps the result on an existing frame, or at 0 for an empty stream.
    const std::int64_t sample = std::int64_t(std::max(milliseconds, 0)) * base.den / (std::int64_t(base.num) * 1000);
    return std::int32_t(std::clamp<std::int64_t>(sample, 0, std::max(Length() - 1, 0)));
}

std::int32_t Stream::SampleToTime(std::int32_t sample) const
{
    const AVRational base = StreamOf(*m_demuxer, m_index)->time_base;
    if (base.num <= 0 || base.den <= 0)
        return 0;
    // Not clamped to the stream's length, unlike TimeToSample.
    return std::int32_t(std::int64_t(sample) * base.num * 1000 / base.den);
}

Result Stream::BeginStreaming(std::int32_t, std::int32_t, std::int32_t)
{
    m_streaming = true;
    return kOk;
}

Result Stream::EndStreaming()
{
    m_streaming = false;
    return kOk;
}

// What one decoder keeps between frames. The destructor's body runs before the members go, so the
// codec is freed while the demuxer is still held. The free calls accept null, which lets Open drop
// a half-built State at any step.
struct FrameDecoder::State {
    ~State()
    {
        avcodec_free_context(&decoder);
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
    }
    std::shared_ptr<Demuxer> demuxer;
    int index = -1;
    std::int32_t length = 0;
    AVCodecContext* decoder = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int scalerFormat = -1;
    bool draining = false;
    std::int32_t lastSample = -1;  // the frame the decoder gave last
    int bitCount = 24;
    std::vector<std::uint8_t> bitmap;   // header, then bottom-up rows
    std::vector<std::uint8_t> scratch;  // top-down rows from the scaler
};

FrameDecoder::~FrameDecoder() = default;

std::unique_ptr<FrameDecoder> FrameDecoder::Open(Stream& stream)
{
    const AVCodecParameters* parameters = StreamOf(*stream.m_demuxer, stream.m_index)->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec || parameters->width <= 0 || parameters->height <= 0)
        return nullptr;
    auto state = std::make_unique<State>();
    state->demuxer = stream.m_demuxer;
    state->index = stream.m_index;
    state->length = stream.Length();
    state->decoder = avcodec_alloc_context3(codec);
    state->frame = av_frame_alloc();
    state->packet = av_packet_alloc();
    if (!state->decoder || !state->frame || !state->packet ||
        avcodec_parameters_to_context(state->decoder, parameters) < 0)
        return nullptr;
    // Frame threading would hold back extra frames before the first one comes out, which costs
    // time after each seek.
    state->decoder->thread_count = 1;
    if (avcodec_open2(state->decoder, codec, nullptr) < 0)
        return nullptr;
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(parameters->format));
    // Formats with alpha become 32-bit bitmaps; others, and unknown ones, become 24-bit.
    state->bitCount = format && (format->flags & AV_PIX_FMT_FLAG_ALPHA) ? 32 : 24;
    std::unique_ptr<FrameDecoder> decoder(new FrameDecoder);
    decoder->m_state = std::move(state);
    return decoder;
}

const BitmapInfoHeader* FrameDecoder::GetFrame(std::int32_t sample)
{
    State& s = *m_state;
    if (sample < 0 || sample >= s.length)
        return nullptr;
    AVFormatContext* context = s.demuxer->context;
    const AVStream* stream = context->streams[s.index];
    // Timestamps may not begin at zero, so frame numbers are counted from the stream's start.
    const std::int64_t first = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    // The decoder only moves forward. After frame 100, frames 101 to 130 are reached by decoding
    // on, while 131, or 100 again, needs a seek.
    if (s.lastSample < 0 || sample <= s.lastSample || sample > s.lastSample + kForwardFrames) {
        // Lands on a key frame at or before the sample, since later frames depend on it; if that
        // fails, decoding restarts from the beginning.
        if (av_seek_frame(context, s.index, first + sample, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(context, s.index, first, AVSEEK_FLAG_BACKWARD);
        // Drops frames and references from the old position, and lets a drained decoder take
        // packets again.
        avcodec_flush_buffers(s.decoder);
        s.draining = false;
        s.lastSample = -1;
    }
    for (;;) {
        // Output is asked for before input, because the decoder may still hold finished frames.
        const int received = avcodec_receive_frame(s.decoder, s.frame);
        if (received >= 0) {
            std::int64_t stamp = s.frame->best_effort_timestamp;
            if (stamp == AV_NOPTS_VALUE)
                stamp = s.frame->pts;
            s.lastSample = stamp == AV_NOPTS_VALUE ? s.lastSample + 1 : std::int32_t(stamp - first);
            // Frames before the target are decoded and passed over. A later one is accepted, so a
            // sample without a frame of its own shows the next.
            if (s.lastSample >= sample)
                break;
            continue;
        }
        if (received != AVERROR(EAGAIN) || s.draining)
            return nullptr;
        // At the end of the file a null packet makes the decoder release the frames it held back;
        // draining makes sure this is sent once.
        if (av_read_frame(context, s.packet) < 0) {
            s.draining = true;
            avcodec_send_packet(s.decoder, nullptr);
            continue;
        }
        if (s.packet->stream_index == s.index)
            avcodec_send_packet(s.decoder, s.packet);
        av_packet_unref(s.packet);
    }
    const AVFrame* frame = s.frame;
    if (!frame->data[0] || frame->width <= 0 || frame->height <= 0)
        return nullptr;
    const AVPixelFormat out = s.bitCount == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    if (!s.scaler || s.scalerFormat != frame->format) {
        sws_freeContext(s.scaler);
        s.scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                  frame->height, out, SWS_POINT, nullptr, nullptr, nullptr);
        s.scalerFormat = frame->format;
    }
    if (!s.scaler)
        return nullptr;
    // Bitmap rows are padded to 4 bytes and scaler rows to 32: a 24-bit row 5 pixels wide has 15
    // bytes, so 16 in the bitmap and 32 in scratch.
    const std::int32_t rowBytes = (frame->width * (s.bitCount / 8) + 3) / 4 * 4;
    const std::int32_t scratchStride = (rowBytes + 31) / 32 * 32;
    // The scaler's vector code may write past its last row.
    s.scratch.resize(std::size_t(scratchStride) * std::size_t(frame->height + 1) + 128);
    std::uint8_t* planes[4] = {s.scratch.data(), nullptr, nullptr, nullptr};
    int strides[4] = {scratchStride, 0, 0, 0};
    sws_scale(s.scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);

    BitmapInfoHeader header;
    header.width = frame->width;
    header.height = frame->height;
    header.bitCount = std::uint16_t(s.bitCount);
    header.compression = kCompressionRgb;
    header.sizeImage = std::uint32_t(rowBytes) * std::uint32_t(frame->height);
    // Zero-filled, so the row padding is defined. This reuses the storage behind the pointer
    // returned last time, which is therefore good only until the next call.
    s.bitmap.assign(sizeof header + header.sizeImage, 0);
    std::memcpy(s.bitmap.data(), &header, sizeof header);
    std::uint8_t* bits = s.bitmap.data() + sizeof header;
    // Turns the picture over: of 3 rows, scaler row 0 goes to bitmap row 2.
    for (int row = 0; row < frame->height; ++row)
        std::memcpy(bits + std::size_t(frame->height - 1 - row) * rowBytes,
                    s.scratch.data() + std::size_t(row) * scratchStride, std::size_t(frame->width * (s.bitCount / 8)));
    ++m_decoded;
    return reinterpret_cast<const BitmapInfoHeader*>(s.bitmap.data());
}

// Picks the nearest source pixel by rounding down, whatever mode is passed, and writes top-down
// rows of four bytes per pixel. Other depths than 24 and 32 bits, or empty sizes, leave the
// destination untouched.
void StretchBitmap(std::uint8_t* destination, std::int32_t width, std::int32_t height, std::int32_t rowBytes,
                   const BitmapInfoHeader& source, const void* bits, StretchMode)
{
    const std::int32_t sourceWidth = source.width;
    // A negative height marks a source stored top-down; its size is the absolute value.
    const std::int32_t sourceHeight = source.height < 0 ? -source.height : source.height;
    const bool bottomUp = source.height > 0;
    const int bytesPerPixel = source.bitCount / 8;
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 ||
        height <= 0)
        return;
    const std::int64_t sourceRowBytes = (std::int64_t(sourceWidth) * bytesPerPixel + 3) / 4 * 4;
    const auto* base = static_cast<const std::uint8_t*>(bits);
    for (std::int32_t y = 0; y < height; ++y) {
        // From 2 rows to 4, y = 0, 1, 2, 3 reads source rows 0, 0, 1, 1; in a bottom-up source,
        // row 1 lies first in memory.
        const std::int64_t sy = std::int64_t(y) * sourceHeight / height;
        const std::uint8_t* sourceRow = base + (bottomUp ? sourceHeight - 1 - sy : sy) * sourceRowBytes;
        std::uint8_t* out = destination + std::int64_t(y) * rowBytes;
        for (std::int32_t x = 0; x < width; ++x) {
            // The division comes before the multiplication by bytesPerPixel, so the offset falls
            // on a whole pixel.
            const std::uint8_t* pixel = sourceRow + std::int64_t(x) * sourceWidth / width * bytesPerPixel;
            out[4 * x] = pixel[0];
            out[4 * x + 1] = pixel[1];
            out[4 * x + 2] = pixel[2];
            // Opaque even for 32-bit sources, whose own alpha is not copied.
            out[4 * x + 3] = 255;
        }
    }
}

} // namespace vfw
