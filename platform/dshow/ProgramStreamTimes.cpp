#include "platform/dshow/ProgramStreamTimes.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace dshow {

namespace {

// Far past the end of any movie, in microseconds: the seek lands on the
// last time stamps, so that only the file's end is read.
constexpr std::int64_t kPastTheEnd = 10000000000;

struct Demuxer {
    AVFormatContext* context = nullptr;
    AVPacket* packet = av_packet_alloc();
    ~Demuxer()
    {
        av_packet_free(&packet);
        avformat_close_input(&context);
    }
};

} // namespace

bool ReadProgramStreamTimes(const std::string& path, ProgramStreamTimes& times)
{
    Demuxer demuxer;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&demuxer.context, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0 || !demuxer.packet || std::strcmp(demuxer.context->iformat->name, "mpeg") != 0 ||
        avformat_find_stream_info(demuxer.context, nullptr) < 0)
        return false;
    const int video = av_find_best_stream(demuxer.context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        return false;
    const AVStream* stream = demuxer.context->streams[video];
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (stream->start_time == AV_NOPTS_VALUE || rate.num <= 0 || rate.den <= 0)
        return false;
    if (av_seek_frame(demuxer.context, -1, kPastTheEnd, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Most packets carry only a decoding time, which comes at least one
    // frame before the picture is shown: the last shown picture is the
    // latest of the presentation times and the decoding times plus a frame.
    const std::int64_t frame = av_rescale_q(1, av_inv_q(rate), stream->time_base);
    std::int64_t last = AV_NOPTS_VALUE;
    while (av_read_frame(demuxer.context, demuxer.packet) >= 0) {
        const AVPacket* p = demuxer.packet;
        if (p->stream_index == video) {
            if (p->pts != AV_NOPTS_VALUE)
                last = std::max(last, p->pts);
            if (p->dts != AV_NOPTS_VALUE)
                last = std::max(last, p->dts + frame);
        }
        av_packet_unref(demuxer.packet);
    }
    if (last == AV_NOPTS_VALUE || last < stream->start_time)
        return false;
    times.firstPicture = double(stream->start_time) * av_q2d(stream->time_base);
    times.length = double(last - stream->start_time) * av_q2d(stream->time_base) + 1.0 / av_q2d(rate);
    return true;
}

} // namespace dshow
