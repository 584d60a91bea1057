#include "platform/dshow/ProgramStreamTimes.h"

#include "platform/dshow/FFmpegDemuxer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dshow {

namespace {

// The fastest rate taken from a probe, pictures a second.
constexpr double kFastestRate = 1000;
// Distances between pictures, in the container's time units, that differ
// by no more than this (or a hundredth of the shortest) are the same rate's:
// containers round their times.
constexpr std::int64_t kEvenSlack = 2;
// A container that indexes only some pictures has the times of this many
// of its first pictures read, from no more than this many bytes.
constexpr std::size_t kSampledPictures = 300;
constexpr std::int64_t kSampledBytes = 16 * 1024 * 1024;

// Far past the end of any movie, in microseconds: the seek lands on the
// last time stamps, so that only the file's end is read.
constexpr std::int64_t kPastTheEnd = 10000000000;
// The last pictures are decoded from this far before the last time stamp,
// in microseconds: a group of pictures is rarely longer.
constexpr std::int64_t kDecodedTail = 3000000;


// The latest time stamp among the video packets from the end's last stamps
// on, in stream units; AV_NOPTS_VALUE without one.
std::int64_t LastPacketStamp(FFmpegDemuxer& demuxer, int video)
{
    if (av_seek_frame(demuxer.context, -1, kPastTheEnd, AVSEEK_FLAG_BACKWARD) < 0)
        return AV_NOPTS_VALUE;
    std::int64_t last = AV_NOPTS_VALUE;
    while (av_read_frame(demuxer.context, demuxer.packet) >= 0) {
        const AVPacket* p = demuxer.packet;
        if (p->stream_index == video)
            for (const std::int64_t stamp : {p->pts, p->dts})
                if (stamp != AV_NOPTS_VALUE)
                    last = std::max(last, stamp);
        av_packet_unref(demuxer.packet);
    }
    return last;
}

// Decodes the pictures from `from` (stream units) to the end and gives the
// time of the last one shown: a picture without a time of its own is shown
// one frame (and half one per repeated field) after the picture before it.
// AV_NOPTS_VALUE when no picture with a time came.
std::int64_t LastPictureStamp(FFmpegDemuxer& demuxer, int video, std::int64_t from, std::int64_t frame)
{
    const AVStream* stream = demuxer.context->streams[video];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    demuxer.decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!demuxer.decoder || !demuxer.picture || avcodec_parameters_to_context(demuxer.decoder, stream->codecpar) < 0 ||
        avcodec_open2(demuxer.decoder, codec, nullptr) < 0)
        return AV_NOPTS_VALUE;
    if (av_seek_frame(demuxer.context, video, from, AVSEEK_FLAG_BACKWARD) < 0)
        return AV_NOPTS_VALUE;
    std::int64_t shown = AV_NOPTS_VALUE, next = AV_NOPTS_VALUE, last = AV_NOPTS_VALUE;
    const auto take = [&] {
        while (avcodec_receive_frame(demuxer.decoder, demuxer.picture) == 0) {
            const AVFrame* p = demuxer.picture;
            shown = p->pts != AV_NOPTS_VALUE ? p->pts : next;
            if (shown != AV_NOPTS_VALUE) {
                last = std::max(last, shown);
                next = shown + frame + frame * p->repeat_pict / 2;
            }
        }
    };
    while (av_read_frame(demuxer.context, demuxer.packet) >= 0) {
        if (demuxer.packet->stream_index == video)
            avcodec_send_packet(demuxer.decoder, demuxer.packet);
        av_packet_unref(demuxer.packet);
        take();
    }
    avcodec_send_packet(demuxer.decoder, nullptr);
    take();
    return last;
}

// Opens the file (through no other protocol) and, when the container's
// name is one to read on, its streams' information: the best video stream,
// -1 when there is none or the file cannot be read.
template <class Accept> int ProbeVideoStream(FFmpegDemuxer& demuxer, const std::string& path, Accept accept)
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&demuxer.context, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0 || !accept(demuxer.context->iformat->name) || avformat_find_stream_info(demuxer.context, nullptr) < 0)
        return -1;
    return av_find_best_stream(demuxer.context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
}

// The stream's average rate, or else the rate FFmpeg guessed from its times.
AVRational RateOf(const AVStream& stream)
{
    return stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
}

} // namespace

bool ReadProgramStreamTimes(const std::string& path, ProgramStreamTimes& times)
{
    FFmpegDemuxer demuxer;
    const int video =
        ProbeVideoStream(demuxer, path, [](const char* format) { return std::strcmp(format, "mpeg") == 0; });
    if (video < 0 || !demuxer.packet)
        return false;
    const AVStream* stream = demuxer.context->streams[video];
    const AVRational rate = RateOf(*stream);
    if (stream->start_time == AV_NOPTS_VALUE || rate.num <= 0 || rate.den <= 0)
        return false;
    // Only the times the packets carry: the demuxer's own estimates for the
    // others run half a frame wrong after a seek. The last picture is found
    // by decoding the end, since a packet's times say nothing of the
    // pictures without one that follow it.
    demuxer.context->flags |= AVFMT_FLAG_NOFILLIN;
    const std::int64_t frame = av_rescale_q(1, av_inv_q(rate), stream->time_base);
    const std::int64_t stamped = LastPacketStamp(demuxer, video);
    if (stamped == AV_NOPTS_VALUE)
        return false;
    std::int64_t last = LastPictureStamp(
        demuxer, video, stamped - av_rescale_q(kDecodedTail, AV_TIME_BASE_Q, stream->time_base), frame);
    // Without a decodable end, the last time a packet carries.
    if (last == AV_NOPTS_VALUE)
        last = stamped;
    if (last < stream->start_time)
        return false;
    times.firstPicture = double(stream->start_time) * av_q2d(stream->time_base);
    times.length = double(last - stream->start_time) * av_q2d(stream->time_base) + 1.0 / av_q2d(rate);
    return true;
}

bool ReadProbedFrameRate(const std::string& path, bool declared, int& numerator, int& denominator)
{
    FFmpegDemuxer demuxer;
    const int video = ProbeVideoStream(
        demuxer, path, [declared](const char* format) { return !declared || std::strcmp(format, "asf") == 0; });
    if (video < 0)
        return false;
    const AVRational rate = RateOf(*demuxer.context->streams[video]);
    if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > kFastestRate)
        return false;
    numerator = rate.num;
    denominator = rate.den;
    return true;
}

bool ReadVariablePictureTimes(const std::string& path)
{
    FFmpegDemuxer demuxer;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&demuxer.context, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0 || !demuxer.packet)
        return false;
    const int video = av_find_best_stream(demuxer.context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        return false;
    AVStream* stream = demuxer.context->streams[video];
    std::vector<std::int64_t> times;
    const int entries = avformat_index_get_entries_count(stream);
    if (entries >= 3 && stream->nb_frames > 0 && entries >= stream->nb_frames) {
        // The container's own index of every picture, as its header gives it.
        times.reserve(std::size_t(entries));
        for (int i = 0; i < entries; ++i)
            if (const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
                entry && !(entry->flags & AVINDEX_DISCARD_FRAME))
                times.push_back(entry->timestamp);
    } else {
        // Without one, the times of the first pictures' packets, read but
        // not decoded.
        while (times.size() < kSampledPictures && av_read_frame(demuxer.context, demuxer.packet) >= 0) {
            const AVPacket* p = demuxer.packet;
            if (p->stream_index == video && p->pts != AV_NOPTS_VALUE)
                times.push_back(p->pts);
            av_packet_unref(demuxer.packet);
            if (avio_tell(demuxer.context->pb) > kSampledBytes)
                break;
        }
    }
    if (times.size() < 3)
        return false;
    std::sort(times.begin(), times.end());
    std::int64_t shortest = INT64_MAX, longest = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const std::int64_t distance = times[i] - times[i - 1];
        if (distance <= 0)
            continue;
        shortest = std::min(shortest, distance);
        longest = std::max(longest, distance);
    }
    return longest > 0 && longest - shortest > std::max(kEvenSlack, shortest / 100);
}

} // namespace dshow
