// One sound track of a movie file, read by a demuxer of its own (the
// pictures' demuxer seeks on its own), decoded and resampled into 16-bit
// interleaved frames at the output's rate. A movie rate other than 1 plays
// the track faster or slower, pitch and all, as a tape would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace quicktime {

class SoundDecoder {
public:
    SoundDecoder() = default;
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    // False, with the reason, when the stream cannot be decoded.
    bool Open(const std::string& path, int stream, unsigned outRate, unsigned outChannels, std::string& error);
    int GetStream() const { return m_stream; }

    // The next frame produced is the one at that file time (seconds on the
    // file's own timeline).
    void Seek(double seconds);
    // Up to count frames, the track playing at rate (above 0); fewer only
    // at the end of the track.
    long Produce(std::int16_t* frames, long count, double rate);
    // The file time of the next frame Produce gives.
    double GetNextTime() const;
    bool IsAtEnd() const { return m_ended; }
    // Stretches (ahead above 0) or shrinks what comes so that the track
    // gains or loses that many seconds of movie time over the next second.
    void Compensate(double ahead, double rate);

private:
    bool Decode();
    bool MakeResampler(double rate);

    int m_stream = -1;
    unsigned m_outRate = 0;
    unsigned m_outChannels = 0;
    AVFormatContext* m_demuxer = nullptr;
    AVCodecContext* m_decoder = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    SwrContext* m_resampler = nullptr;
    std::int64_t m_resamplerRate = 0;  // the rate the resampler takes the track at
    double m_timeBase = 0;
    int m_inRate = 0;
    double m_inputEnd = 0;  // file time just past the last sample fed in
    double m_trimTo = -1;   // after a seek: samples before it are skipped
    bool m_draining = false;
    bool m_ended = false;
};

} // namespace quicktime
