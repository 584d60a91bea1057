/*
 * Reads a movie file with FFmpeg and turns times in seconds into scaled pictures. Open comes
 * first: it picks the first video stream, sets up its decoder and fills in what the tracks report.
 * PictureAt then leaves the due picture in m_current, seeking when needed and decoding through
 * ReadPicture, and DrawPicture scales that picture into the caller's buffer. All of them share one
 * demuxer, one decoder and one packet, so Seek moves the file, flushes the decoder and clears the
 * picture and end flags together. A demuxer that cannot be reopened stays null, and PictureAt then
 * answers false.
 */
#include "platform/quicktime/MovieMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace quicktime {

namespace {

// Forward decoding is cheaper than a seek up to this far ahead (seconds).
constexpr double kForwardReach = 2.0;
// Stamps become seconds in floating point, so two equal times can differ by rounding. Without this
// margin a request for exactly a picture's time could yield the picture before it.
constexpr double kSameTime = 1e-6;
// The scaler's vector code writes past the end of its rows.
constexpr std::size_t kScratchSlack = 128;

// The containers the toolbox opens.
bool IsKnownContainer(const char* names)
{
    // FFmpeg may give one demuxer several names, as in "mov,mp4,m4a,3gp,3g2,mj2". Each name is
    // compared whole, so "dv" does not match a longer name that merely starts with it. A null or
    // empty list matches nothing.
    static const char* const known[] = {"mov", "mp4", "mpeg", "mpegts", "mpegvideo", "m4v", "gif", "avi", "dv"};
    const std::string list = names ? names : "";
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, comma - start);
        for (const char* k : known)
            if (name == k)
                return true;
        // After the last name comma is the list's size, so start passes the size and the loop
        // ends.
        start = comma + 1;
    }
    return false;
}

// type is four characters, padded with a space where needed, because Describe copies exactly four
// bytes of it.
struct CodecName {
    AVCodecID id;
    const char* name;
    const char* type;
};

// The toolbox's names for the codecs it knows, and their types.
const CodecName kCodecNames[] = {
    {AV_CODEC_ID_PNG, "PNG", "png "},
    {AV_CODEC_ID_GIF, "GIF", "gif "},
    {AV_CODEC_ID_BMP, "BMP", "WRLE"},
    {AV_CODEC_ID_RAWVIDEO, "None", "raw "},
    {AV_CODEC_ID_QTRLE, "Animation", "rle "},
    {AV_CODEC_ID_H264, "H.264", "avc1"},
    {AV_CODEC_ID_MJPEG, "Photo - JPEG", "jpeg"},
    {AV_CODEC_ID_MJPEGB, "Motion JPEG B", "mjpb"},
    {AV_CODEC_ID_MPEG4, "MPEG-4 Video", "mp4v"},
    {AV_CODEC_ID_MPEG1VIDEO, "MPEG-1 Video", "mpeg"},
    {AV_CODEC_ID_MPEG2VIDEO, "MPEG-2 Video", "mpeg"},
    {AV_CODEC_ID_DVVIDEO, "DV - PAL", "dvcp"},
    {AV_CODEC_ID_SVQ1, "Sorenson Video", "SVQ1"},
    {AV_CODEC_ID_SVQ3, "Sorenson Video 3", "SVQ3"},
    {AV_CODEC_ID_CINEPAK, "Cinepak", "cvid"},
    {AV_CODEC_ID_RPZA, "Video", "rpza"},
    {AV_CODEC_ID_SMC, "Graphics", "smc "},
    {AV_CODEC_ID_TIFF, "TIFF", "tiff"},
    {AV_CODEC_ID_TARGA, "TGA", "tga "},
    {AV_CODEC_ID_PRORES, "Apple ProRes 422", "apcn"},
};

// Turns the bytes round so that the first character is the highest: the tag of "avc1", 0x31637661,
// becomes 0x61766331.
OSType TypeOfTag(std::uint32_t tag)
{
    // FFmpeg keeps the first character in the lowest byte.
    return (tag & 0xff) << 24 | (tag >> 8 & 0xff) << 16 | (tag >> 16 & 0xff) << 8 | tag >> 24;
}

} // namespace

// Also cleans up after an Open that failed halfway: each of these calls accepts a pointer that is
// still null.
MovieMedia::~MovieMedia()
{
    CloseDemuxer();
    avcodec_free_context(&m_decoder);
    av_frame_free(&m_current);
    av_frame_free(&m_next);
    av_packet_free(&m_packet);
    sws_freeContext(m_scaler);
}

bool MovieMedia::IsReadableFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

Error MovieMedia::OpenDemuxer()
{
    // Only ever the local file: nothing in it may reach another protocol.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // The "file:" prefix keeps a colon in the path from being read as the end of a protocol name.
    // On failure FFmpeg frees the context and leaves m_demuxer null.
    const int result = avformat_open_input(&m_demuxer, ("file:" + m_path).c_str(), nullptr, &options);
    // Opening leaves the options it did not use in the dictionary, which still has to be freed.
    av_dict_free(&options);
    return result < 0 ? kInvalidMovie : kNoError;
}

void MovieMedia::CloseDemuxer()
{
    avformat_close_input(&m_demuxer);
}

// Expects a new object, since streams are added to m_streams without clearing it. After an error,
// what was already opened stays until the destructor.
Error MovieMedia::Open(const std::string& path)
{
    m_path = path;
    if (OpenDemuxer() != kNoError)
        return kInvalidMovie;
    if (!IsKnownContainer(m_demuxer->iformat->name) || avformat_find_stream_info(m_demuxer, nullptr) < 0)
        return kInvalidMovie;
    for (unsigned i = 0; i < m_demuxer->nb_streams; ++i) {
        const AVMediaType type = m_demuxer->streams[i]->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
            continue;
        StreamInfo info;
        info.index = int(i);
        info.visual = type == AVMEDIA_TYPE_VIDEO;
        // Further video streams are listed too, but only the first is decoded.
        if (info.visual && m_video < 0)
            m_video = int(i);
        m_streams.push_back(info);
    }
    m_packet = av_packet_alloc();
    m_current = av_frame_alloc();
    m_next = av_frame_alloc();
    if (!m_packet || !m_current || !m_next)
        return kMemoryFull;
    const double formatDuration =
        m_demuxer->duration == AV_NOPTS_VALUE ? 0 : double(m_demuxer->duration) / AV_TIME_BASE;
    m_duration = std::max(formatDuration, 0.0);
    if (m_video >= 0) {
        const AVStream* stream = m_demuxer->streams[m_video];
        const AVCodecParameters* parameters = stream->codecpar;
        if (parameters->width <= 0 || parameters->height <= 0)
            return kInvalidMovie;
        m_width = parameters->width;
        m_height = parameters->height;
        m_timeBase = av_q2d(stream->time_base);
        m_firstStamp = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        m_decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!m_decoder || avcodec_parameters_to_context(m_decoder, parameters) < 0)
            return kInvalidMovie;
        // Set before the decoder is opened, where it takes effect: decoding starts no threads and
        // adds no frame delay for them.
        m_decoder->thread_count = 1;
        if (avcodec_open2(m_decoder, codec, nullptr) < 0)
            return kInvalidMovie;
        // The video stream's own length, when known, replaces the container's: 15000 stamps of
        // 1/600 s give 25 s.
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            m_duration = double(stream->duration) * m_timeBase;
    }
    // Describe may estimate a picture count from m_duration, so it runs once the duration is
    // settled.
    for (StreamInfo& info : m_streams)
        Describe(info, info.index);
    // GIF files keep no index: their pictures are counted in one pass, which
    // also gives their true length.
    if (m_video >= 0 && std::strcmp(m_demuxer->iformat->name, "gif") == 0) {
        for (StreamInfo& info : m_streams)
            if (info.index == m_video)
                CountPictures(info.sampleCount, m_duration);
    }
    return kNoError;
}

void MovieMedia::Describe(StreamInfo& info, int index)
{
    const AVStream* stream = m_demuxer->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    // The count comes from the best source at hand: the stream's stated number, then its index,
    // then length times average rate for video. 10 s at 29.97 pictures a second give 300. With
    // none of these it stays 0.
    if (stream->nb_frames > 0)
        info.sampleCount = std::int32_t(std::min<std::int64_t>(stream->nb_frames, INT32_MAX));
    else if (const int entries = avformat_index_get_entries_count(stream); entries > 0)
        info.sampleCount = entries;
    else if (info.visual && stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
        info.sampleCount = std::int32_t(std::lround(m_duration * av_q2d(stream->avg_frame_rate)));
    if (!info.visual)
        return;
    SampleDescription& d = info.description;
    d.size = kFullImageDescriptionSize;
    d.width = std::int16_t(parameters->width);
    d.height = std::int16_t(parameters->height);
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(parameters->format));
    if (parameters->bits_per_coded_sample > 0)
        d.depth = std::int16_t(parameters->bits_per_coded_sample);
    else
        d.depth = format && (format->flags & AV_PIX_FMT_FLAG_ALPHA) ? 32 : 24;
    d.type = parameters->codec_tag ? TypeOfTag(parameters->codec_tag) : 0;
    // The name stored in a file is what wrote it ("Lavc... png"), so the
    // codec's own name comes first.
    for (const CodecName& known : kCodecNames) {
        if (known.id == parameters->codec_id) {
            d.name = known.name;
            if (!d.type) {
                char type[5] = {};
                std::memcpy(type, known.type, 4);
                d.type = MakeType(type);
            }
            return;
        }
    }
    const AVDictionaryEntry* stored = av_dict_get(stream->metadata, "encoder", nullptr, 0);
    d.name = stored && *stored->value ? stored->value : avcodec_get_name(parameters->codec_id);
    if (d.name.size() > 31)
        d.name.resize(31);
}

void MovieMedia::CountPictures(std::int32_t& count, double& end)
{
    count = 0;
    std::int64_t last = AV_NOPTS_VALUE;
    while (av_read_frame(m_demuxer, m_packet) >= 0) {
        if (m_packet->stream_index == m_video) {
            ++count;
            const std::int64_t stamp = m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts;
            // The furthest end is kept, since packets come in decoding order. AV_NOPTS_VALUE is
            // the lowest 64-bit number, so the first real stamp replaces it. Stamps 0, 10 and 20
            // lasting 10 each, at 1/100 s, end at 0.3 s.
            if (stamp != AV_NOPTS_VALUE)
                last = std::max(last, stamp + std::max<std::int64_t>(m_packet->duration, 0));
        }
        av_packet_unref(m_packet);
    }
    if (last != AV_NOPTS_VALUE)
        end = double(last - m_firstStamp) * m_timeBase;
    // The pass used up the file, so reading goes back to the start for PictureAt.
    Seek(0);
}

double MovieMedia::PictureTime(const AVFrame* frame) const
{
    std::int64_t stamp = frame->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE)
        stamp = frame->pts;
    return stamp == AV_NOPTS_VALUE ? 0 : double(stamp - m_firstStamp) * m_timeBase;
}

bool MovieMedia::ReadPicture(AVFrame* into)
{
    for (;;) {
        // Finished pictures are taken out before more is fed, so the decoder has room for the
        // packet sent below.
        const int received = avcodec_receive_frame(m_decoder, into);
        if (received >= 0)
            return true;
        if (received != AVERROR(EAGAIN) || m_draining)
            return false;
        const int read = av_read_frame(m_demuxer, m_packet);
        if (read < 0) {
            m_draining = true;
            // A null packet makes the decoder hand out the pictures it still holds for reordering.
            // m_draining then stops further reads from the file.
            avcodec_send_packet(m_decoder, nullptr);
            continue;
        }
        if (m_packet->stream_index == m_video)
            avcodec_send_packet(m_decoder, m_packet);
        av_packet_unref(m_packet);
    }
}

void MovieMedia::Seek(double seconds)
{
    // Converts to the video stream's units: 2.5 s at 1/600 s per stamp is 1500 past m_firstStamp.
    // The backward flag lands on a key picture at or before it, from which PictureAt decodes
    // forward.
    const std::int64_t stamp = m_firstStamp + std::int64_t(std::max(seconds, 0.0) / (m_timeBase > 0 ? m_timeBase : 1));
    if (av_seek_frame(m_demuxer, m_video, stamp, AVSEEK_FLAG_BACKWARD) < 0) {
        // Files that cannot seek start again from the beginning.
        CloseDemuxer();
        if (OpenDemuxer() != kNoError || avformat_find_stream_info(m_demuxer, nullptr) < 0)
            CloseDemuxer();
    }
    if (m_decoder)
        avcodec_flush_buffers(m_decoder);
    m_draining = false;
    m_ended = false;
    m_hasCurrent = false;
    m_hasNext = false;
}

bool MovieMedia::PictureAt(double seconds, std::int64_t& picture)
{
    if (m_video < 0 || !m_decoder)
        return false;
    if (!m_demuxer) {
        // A failed reopening: nothing more can be read.
        if (!m_hasCurrent)
            return false;
    } else {
        const double current = m_hasCurrent ? PictureTime(m_current) : 0;
        // Going back, or more than kForwardReach ahead, costs a seek; otherwise decoding carries
        // on from m_current.
        if (!m_hasCurrent || seconds < current - kSameTime || seconds > current + kForwardReach)
            Seek(seconds);
        while (!m_ended && m_demuxer) {
            if (!m_hasNext) {
                m_hasNext = ReadPicture(m_next);
                if (!m_hasNext) {
                    m_ended = true;
                    break;
                }
            }
            // With pictures at 0, 0.04 and 0.08 s, a request for 0.05 stops once 0.08 is in m_next
            // and answers 0.04; m_next waits for a later call. The first picture after a seek is
            // taken whatever its time, and at the end of the file the last one stays due.
            if (m_hasCurrent && PictureTime(m_next) > seconds + kSameTime)
                break;
            std::swap(m_current, m_next);
            m_hasCurrent = true;
            m_hasNext = false;
        }
    }
    if (!m_hasCurrent)
        return false;
    picture = m_current->best_effort_timestamp != AV_NOPTS_VALUE ? m_current->best_effort_timestamp
                                                                 : m_current->pts;
    return true;
}

bool MovieMedia::DrawPicture(std::uint8_t* origin, std::int32_t rowBytes, std::int32_t width, std::int32_t height,
                             bool uyvy)
{
    if (!m_hasCurrent || !m_current->data[0] || m_current->linesize[0] < 0 || width <= 0 || height <= 0)
        return false;
    const AVPixelFormat out = uyvy ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_BGRA;
    // Width and output format share one number: 320 wide gives 640 for BGRA and 641 for UYVY. The
    // source's size and format come from the picture itself, so a change within the stream makes a
    // new scaler.
    const int key[5] = {m_current->width, m_current->height, m_current->format, width * 2 + (uyvy ? 1 : 0), height};
    if (!m_scaler || !std::equal(key, key + 5, m_scalerKey)) {
        sws_freeContext(m_scaler);
        m_scaler = sws_getContext(m_current->width, m_current->height, AVPixelFormat(m_current->format), width,
                                  height, out, SWS_POINT, nullptr, nullptr, nullptr);
        std::copy(key, key + 5, m_scalerKey);
    }
    if (!m_scaler)
        return false;
    // UYVY stores pixels in pairs of four bytes, so an odd width rounds up: 5 pixels take 12
    // bytes. Rows in the scratch buffer are padded to a multiple of 32, 400 bytes becoming 416.
    const std::int32_t bytes = uyvy ? (width + 1) / 2 * 4 : width * 4;
    const std::int32_t stride = (bytes + 31) / 32 * 32;
    m_scratch.resize(std::size_t(stride) * std::size_t(height + 1) + kScratchSlack);
    std::uint8_t* planes[4] = {m_scratch.data(), nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    sws_scale(m_scaler, m_current->data, m_current->linesize, 0, m_current->height, planes, strides);
    // The scaler writes to the scratch buffer, and only what fits the caller's row is copied, so
    // its overrun never reaches the caller's pixels.
    const std::int32_t copied = std::min(bytes, rowBytes);
    for (std::int32_t row = 0; row < height; ++row)
        std::memcpy(origin + std::int64_t(row) * rowBytes, m_scratch.data() + std::size_t(row) * stride,
                    std::size_t(copied));
    return true;
}

} // namespace quicktime
