// The FFmpeg side of a movie: the demuxer and the decoder of its first video
// stream, what its tracks report, and the picture due at a time, decoded
// forward from where the last one was and sought otherwise.
#pragma once

#include "platform/quicktime/MovieToolbox.h"

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace quicktime {

class MovieMedia {
public:
    struct StreamInfo {
        int index = -1;
        bool visual = false;
        std::int32_t sampleCount = 0;
        SampleDescription description;
    };

    MovieMedia() = default;
    ~MovieMedia();
    MovieMedia(const MovieMedia&) = delete;
    MovieMedia& operator=(const MovieMedia&) = delete;

    static bool IsReadableFile(const std::string& path);

    // kInvalidMovie for a file of another kind, a damaged one, or a video
    // stream without a decoder.
    Error Open(const std::string& path);
    // Video and sound streams, in the file's order.
    const std::vector<StreamInfo>& GetStreams() const { return m_streams; }
    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    double GetDurationSeconds() const { return m_duration; }
    // The file time of the first picture, where the movie's time is 0.
    double GetStartSeconds() const { return double(m_firstStamp) * m_timeBase; }

    // Decodes up to the picture due at the time (seconds from the first
    // picture); false when there is none. picture: the due picture's time
    // stamp, which names it.
    bool PictureAt(double seconds, std::int64_t& picture);
    // The due picture scaled into width x height pixels from origin, whose
    // rows are rowBytes apart: BGRA, or UYVY.
    bool DrawPicture(std::uint8_t* origin, std::int32_t rowBytes, std::int32_t width, std::int32_t height, bool uyvy);

private:
    Error OpenDemuxer();
    void CloseDemuxer();
    // One pass over the packets: the video stream's picture count and the
    // end of its last picture, in seconds.
    void CountPictures(std::int32_t& count, double& end);
    void Describe(StreamInfo& info, int stream);
    bool ReadPicture(AVFrame* into);
    double PictureTime(const AVFrame* frame) const;
    void Seek(double seconds);

    std::string m_path;
    AVFormatContext* m_demuxer = nullptr;
    AVCodecContext* m_decoder = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_current = nullptr;  // the picture due at the last time asked
    AVFrame* m_next = nullptr;     // the one after it, once read
    bool m_hasCurrent = false;
    bool m_hasNext = false;
    bool m_draining = false;
    bool m_ended = false;
    int m_video = -1;
    std::int64_t m_firstStamp = 0;
    std::vector<StreamInfo> m_streams;
    std::int32_t m_width = 0, m_height = 0;
    double m_duration = 0;
    double m_timeBase = 0;  // seconds per stamp of the video stream

    // The scaler, the geometry it was made for, and its output rows.
    SwsContext* m_scaler = nullptr;
    int m_scalerKey[5] = {};
    std::vector<std::uint8_t> m_scratch;
};

} // namespace quicktime
