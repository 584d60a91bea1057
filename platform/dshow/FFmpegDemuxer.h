// What one reading of a movie through FFmpeg holds: the container, the
// video decoder, one packet and one picture, freed in the reverse order of
// their making. Used where a movie is read ahead of its player (its times,
// its claimed picture size).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace dshow {

struct FFmpegDemuxer {
    AVFormatContext* context = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();

    FFmpegDemuxer() = default;
    FFmpegDemuxer(const FFmpegDemuxer&) = delete;
    FFmpegDemuxer& operator=(const FFmpegDemuxer&) = delete;
    ~FFmpegDemuxer()
    {
        av_frame_free(&picture);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&context);
    }
};

} // namespace dshow
