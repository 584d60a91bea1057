// Movies of the kinds a performer brings along, made by the ffmpeg command
// as broadcast and DVD captures, graded exports and phone recordings are
// made: interlaced H.264 and MPEG-2, 10-bit 4:2:0 and 8-bit 4:4:4 H.264 at
// an odd width, and MP4 files whose pictures last 100, 33 and 17 ms; each
// with the start of every picture. The program gives every one of them to
// the playback graph. The reference is ffmpeg's decoding of a frame in its
// own format, brought to 32-bit pixels with the players' formula at full
// precision, each pixel with the chroma sample that covers it.
#pragma once

#include "core/pixels/PixelConversion.h"
#include "tests/support/TestMedia.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace MovieKinds {

using Args = std::vector<std::string>;

// Neighbouring frames of these movies lie 15-25 dB apart; a picture
// converted at 8 bits, or the wrong frame, falls well below this.
constexpr double kLeastPsnr = 40;

// The decoder's format as ffmpeg names it, and how its planes lie.
struct Layout {
    const char* format;
    bool halfWidth, halfHeight;  // the chroma planes'
    int depth;                   // bits a sample; above 8, 16-bit little-endian words
};
inline const Layout kYuv420{"yuv420p", true, true, 8};
inline const Layout kYuv420p10{"yuv420p10le", true, true, 10};
inline const Layout kYuv444{"yuv444p", false, false, 8};

struct Kind {
    const char* name;  // its extension chooses the container
    int width, height;
    Layout layout;
    Args recipe;                // ffmpeg's arguments before the output's name
    std::vector<double> times;  // each picture's start, in seconds
};

inline std::vector<double> EvenTimes(int frames, double rate)
{
    std::vector<double> times;
    for (int n = 0; n < frames; ++n)
        times.push_back(n / rate);
    return times;
}

// The frame shown at t: the last that starts at or before it, the first
// before the first one starts.
inline int FrameAt(const std::vector<double>& times, double t)
{
    const auto after = std::upper_bound(times.begin(), times.end(), t + 1e-6);
    return after == times.begin() ? 0 : int(after - times.begin()) - 1;
}

// ffmpeg's decoding of the frames, in the decoder's own format, as 32-bit
// pixels' blue, green and red through the players' BT.601 formula without
// rounding. The kinds are no taller than 576 lines, whose matrix that is.
class Reference {
public:
    Reference(const Kind& kind, const std::string& movie, std::vector<int> frames) : m_kind(kind)
    {
        std::sort(frames.begin(), frames.end());
        frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
        m_frames = frames;
        std::string select = "select='";
        for (std::size_t i = 0; i < frames.size(); ++i)
            select += (i ? "+eq(n\\," : "eq(n\\,") + std::to_string(frames[i]) + ")";
        select += "'";
        const std::string path = TestMedia::Make(std::string(kind.name) + "." + kind.layout.format,
                                                 {"-i", movie, "-vf", select, "-fps_mode", "passthrough", "-pix_fmt",
                                                  kind.layout.format, "-f", "rawvideo"});
        std::ifstream in(path, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool IsWhole() const { return !m_bytes.empty() && m_bytes.size() == FrameBytes() * m_frames.size(); }

    std::vector<double> Colours(int frame) const
    {
        const Layout& layout = m_kind.layout;
        const auto at = std::find(m_frames.begin(), m_frames.end(), frame);
        const std::uint8_t* base = m_bytes.data() + FrameBytes() * std::size_t(at - m_frames.begin());
        const int sampleBytes = layout.depth > 8 ? 2 : 1;
        const int chromaWidth = ChromaWidth(), chromaHeight = ChromaHeight();
        const std::size_t lumaBytes = std::size_t(m_kind.width) * std::size_t(m_kind.height) * std::size_t(sampleBytes);
        const std::size_t chromaBytes = std::size_t(chromaWidth) * std::size_t(chromaHeight) * std::size_t(sampleBytes);
        // A code as an 8-bit one, its fraction kept.
        const auto code = [&](const std::uint8_t* plane, std::size_t index) {
            if (sampleBytes == 1)
                return double(plane[index]);
            std::uint16_t word;
            std::memcpy(&word, plane + 2 * index, 2);
            return double(word) / double(1 << (layout.depth - 8));
        };
        const PixelConversion::YuvMatrix& m = PixelConversion::kBt601;
        const auto channel = [](double scaled) { return std::clamp(scaled, 0.0, 65535.0) / 256; };
        std::vector<double> colours;
        colours.reserve(std::size_t(m_kind.width) * std::size_t(m_kind.height) * 3);
        for (int y = 0; y < m_kind.height; ++y)
            for (int x = 0; x < m_kind.width; ++x) {
                const std::size_t chroma = std::size_t(layout.halfHeight ? y / 2 : y) * std::size_t(chromaWidth) +
                                           std::size_t(layout.halfWidth ? x / 2 : x);
                const double t =
                    m.luma * code(base, std::size_t(y) * std::size_t(m_kind.width) + std::size_t(x)) - m.black;
                const double u = code(base + lumaBytes, chroma) - 128;
                const double v = code(base + lumaBytes + chromaBytes, chroma) - 128;
                colours.insert(colours.end(), {channel(t + m.blueU * u), channel(t + m.greenU * u + m.greenV * v),
                                               channel(t + m.redV * v)});
            }
        return colours;
    }

private:
    int ChromaWidth() const { return m_kind.layout.halfWidth ? (m_kind.width + 1) / 2 : m_kind.width; }
    int ChromaHeight() const { return m_kind.layout.halfHeight ? (m_kind.height + 1) / 2 : m_kind.height; }
    std::size_t FrameBytes() const
    {
        const std::size_t samples = std::size_t(m_kind.width) * std::size_t(m_kind.height) +
                                    2 * std::size_t(ChromaWidth()) * std::size_t(ChromaHeight());
        return samples * (m_kind.layout.depth > 8 ? 2 : 1);
    }

    Kind m_kind;
    std::vector<int> m_frames;
    std::vector<std::uint8_t> m_bytes;
};

// The peak signal-to-noise ratio of a picture against the reference, in dB.
inline double Psnr(const std::vector<double>& shown, const std::vector<double>& expected)
{
    if (shown.size() != expected.size() || shown.empty())
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
        sum += (shown[i] - expected[i]) * (shown[i] - expected[i]);
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(shown.size()) / sum);
}

inline Args Encoded(const std::string& pictures, int frames, const Args& codec)
{
    Args args{"-f", "lavfi", "-i", pictures, "-frames:v", std::to_string(frames)};
    args.insert(args.end(), codec.begin(), codec.end());
    return args;
}

inline std::string Pictures(int width, int height, int rate)
{
    return "testsrc2=s=" + std::to_string(width + width % 2) + "x" + std::to_string(height) + ":r=" +
           std::to_string(rate) + (width % 2 ? ",scale=" + std::to_string(width) + ":" + std::to_string(height) : "");
}

inline const Args kH264{"-c:v", "libx264", "-preset", "ultrafast", "-qp", "10"};

inline Args With(Args args, const Args& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// 3 s of pictures 100 ms apart, then 1 s of pictures 33 ms apart, then 1 s
// of pictures 17 ms apart.
inline std::vector<double> VariableTimes()
{
    std::vector<double> times;
    for (int n = 0; n < 30; ++n)
        times.push_back(n / 10.0);
    for (int n = 0; n < 30; ++n)
        times.push_back(3 + n / 30.0);
    for (int n = 0; n < 60; ++n)
        times.push_back(4 + n / 60.0);
    return times;
}

// Two seconds of interlaced pictures at 25 a second, 720 by 576.
inline std::vector<Kind> InterlacedKinds()
{
    return {
        {"kinds-interlaced-h264.mkv", 720, 576, kYuv420,
         Encoded(Pictures(720, 576, 25), 50,
                 With(kH264, {"-pix_fmt", "yuv420p", "-flags", "+ilme+ildct", "-field_order", "tt"})),
         EvenTimes(50, 25)},
        {"kinds-interlaced-mpeg2.mpg", 720, 576, kYuv420,
         Encoded(Pictures(720, 576, 25), 50,
                 {"-c:v", "mpeg2video", "-q:v", "2", "-flags", "+ilme+ildct", "-top", "1", "-f", "vob"}),
         EvenTimes(50, 25)},
    };
}

// Two seconds of 10-bit 4:2:0 and of 4:4:4 pictures at 25 a second.
inline std::vector<Kind> DeepKinds()
{
    return {
        {"kinds-10bit.mkv", 320, 240, kYuv420p10,
         Encoded(Pictures(320, 240, 25), 50, With(kH264, {"-pix_fmt", "yuv420p10le"})), EvenTimes(50, 25)},
        {"kinds-444.mp4", 721, 240, kYuv444, Encoded(Pictures(721, 240, 25), 50, With(kH264, {"-pix_fmt", "yuv444p"})),
         EvenTimes(50, 25)},
    };
}

// The pictures of VariableTimes, made in one piece, their times set on 60
// pictures a second (GStreamer's stream rate is then 60), in MP4 and in
// Matroska (which indexes only some pictures), and as three MP4 movies of
// 10, 30 and 60 pictures a second joined (its rate is then the first
// part's); none when ffmpeg cannot make the parts.
inline std::vector<Kind> VariableKinds()
{
    const std::string times = "setpts='if(lt(N\\,30)\\,N*6\\,if(lt(N\\,60)\\,180+(N-30)*2\\,240+N-60))/(60*TB)'";
    std::vector<Kind> kinds = {{"kinds-vfr-setpts.mp4", 320, 240, kYuv420,
                                Encoded(Pictures(320, 240, 60) + "," + times, 120,
                                        With(kH264, {"-pix_fmt", "yuv420p", "-fps_mode", "passthrough"})),
                                VariableTimes()}};
    // Matroska keeps its times in milliseconds.
    std::vector<double> milliseconds = VariableTimes();
    for (double& t : milliseconds)
        t = std::round(t * 1000) / 1000;
    kinds.push_back({"kinds-vfr-setpts.mkv", 320, 240, kYuv420, kinds[0].recipe, milliseconds});
    const Args codec = With(kH264, {"-pix_fmt", "yuv420p", "-video_track_timescale", "15360"});
    const struct {
        const char* name;
        int rate;
        int from;
        int frames;
    } parts[] = {{"kinds-vfr-part10.mp4", 10, 0, 30}, {"kinds-vfr-part30.mp4", 30, 3, 30},
                 {"kinds-vfr-part60.mp4", 60, 4, 60}};
    std::string lines;
    for (const auto& part : parts) {
        const std::string made = TestMedia::Make(
            part.name,
            Encoded(Pictures(320, 240, part.rate) + ",trim=start=" + std::to_string(part.from) + ",setpts=PTS-STARTPTS",
                    part.frames, codec));
        if (made.empty())
            return {};
        lines += "file '" + made + "'\n";
    }
    // The list beside the parts, so that the joined movie's recipe stays the same.
    const std::string list = TestMedia::Folder() + "/kinds-vfr-parts.txt";
    std::ofstream(list) << lines;
    kinds.push_back({"kinds-vfr-joined.mp4", 320, 240, kYuv420,
                     {"-f", "concat", "-safe", "0", "-i", list, "-c", "copy"}, VariableTimes()});
    return kinds;
}

} // namespace MovieKinds
