#include "sources/MovieDuration.h"

#include "core/text/TextConversions.h"
#include "core/Trace.h"
#include "platform/dshow/FFmpegDemuxer.h"
#include "sources/FFmpegLog.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace {

// Lengths kept, forgotten all at once when there are more.
constexpr std::size_t kKeptLengths = 256;
// A claim this little past the pictures' end is the container's rounding.
constexpr double kSlackSeconds = 0.5;

struct Measured {
    off_t size = 0;
    struct timespec changed = {};
    double end = -1;  // seconds; negative when unknown
};

std::mutex s_lock;
std::map<std::string, Measured> s_lengths;

// The end of the last video picture in seconds from the stream's start:
// the largest presentation time plus that packet's duration among the
// packets from the last key picture on. Negative when it cannot be told.
double ReadPicturesEnd(const std::string& utf8)
{
    InstallFFmpegLogHook();
    dshow::FFmpegDemuxer demuxer;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&demuxer.context, ("file:" + utf8).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0 || !demuxer.packet || avformat_find_stream_info(demuxer.context, nullptr) < 0)
        return -1;
    const int video = av_find_best_stream(demuxer.context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        return -1;
    const AVStream* stream = demuxer.context->streams[video];
    if (stream->time_base.num <= 0 || stream->time_base.den <= 0)
        return -1;
    // Only a container that can go to its end is measured: reading a whole
    // movie from its start would cost as much as playing it.
    if (av_seek_frame(demuxer.context, video, INT64_MAX / 2, AVSEEK_FLAG_BACKWARD) < 0)
        return -1;
    std::int64_t end = AV_NOPTS_VALUE;
    while (av_read_frame(demuxer.context, demuxer.packet) >= 0) {
        const AVPacket& packet = *demuxer.packet;
        const std::int64_t at = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
        if (packet.stream_index == video && at != AV_NOPTS_VALUE)
            end = std::max(end == AV_NOPTS_VALUE ? at : end, at + std::max<std::int64_t>(packet.duration, 0));
        av_packet_unref(demuxer.packet);
    }
    if (end == AV_NOPTS_VALUE)
        return -1;
    const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    return double(end - start) * av_q2d(stream->time_base);
}

} // namespace

double CheckMovieDuration(const wchar_t* player, const std::wstring& path, double claimed)
{
    std::string utf8;
    struct stat status = {};
    if (!WideToUtf8(path, utf8) || stat(utf8.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return claimed;
    double end = -1;
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        const auto found = s_lengths.find(utf8);
        known = found != s_lengths.end() && found->second.size == status.st_size &&
                found->second.changed.tv_sec == status.st_mtim.tv_sec &&
                found->second.changed.tv_nsec == status.st_mtim.tv_nsec;
        if (known)
            end = found->second.end;
    }
    if (!known) {
        end = ReadPicturesEnd(utf8);
        std::lock_guard<std::mutex> lock(s_lock);
        if (s_lengths.size() >= kKeptLengths)
            s_lengths.clear();
        s_lengths[utf8] = Measured{status.st_size, status.st_mtim, end};
    }
    if (end <= 0 || claimed <= end + kSlackSeconds)
        return claimed;
    if (!known)
        TraceLog(L"%ls: movie %ls claims a duration of %.3f s, but its pictures end at %.3f s: the shorter is kept",
                 player, path, claimed, end);
    return end;
}
