// Movies whose every frame differs, made by the ffmpeg command in the forms
// the movie back ends take, and the frames the ffmpeg command decodes from
// them, for tests that check which picture a player shows and how it
// converted it. The movies last 10 s at 25 frames a second.
#pragma once

#include "core/pixels/PixelBuffer.h"
#include "core/pixels/PixelConversion.h"
#include "tests/support/TestMedia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace MovieFrames {

using Args = std::vector<std::string>;

constexpr int kRate = 25;
constexpr int kFrames = 250;
// Frame numbers: the first picture at or after the time, or the one shown
// at the time; the last past the end.
inline int FirstAtOrAfter(double t)
{
    return std::min(int(std::ceil(t * kRate - 1e-6)), kFrames - 1);
}
inline int ShownAt(double t)
{
    return std::min(int(std::floor(t * kRate + 1e-6)), kFrames - 1);
}

// Moving colour bars at the size, or for pictures too small to tell them
// apart a pattern that every frame shifts.
inline std::string Pictures(int width, int height)
{
    const std::string size = std::to_string(width) + ":" + std::to_string(height);
    if (width < 64)
        return "color=c=black:s=" + std::to_string(width) + "x" + std::to_string(height) +
               ":r=25,format=yuv420p,geq=lum='16+mod(N*37+X*11+Y*5\\,220)':cb='128+100*sin(N/5+X/3)':"
               "cr='128+100*cos(N/7+Y/3)'";
    return "testsrc2=s=" + std::to_string(width + width % 2) + "x" + std::to_string(height + height % 2) +
           ":r=25,scale=" + size;
}

struct Form {
    const char* name;  // its extension chooses the container
    int width, height;
    Args codec;
};

inline const Args kMpeg4{"-c:v", "mpeg4", "-q:v", "3"};
inline const Args kMpeg1{"-c:v", "mpeg1video", "-q:v", "3", "-f", "mpeg"};
inline const Args kMpeg2{"-c:v", "mpeg2video", "-q:v", "3", "-f", "vob"};
inline const Args kH264{"-c:v", "libx264", "-preset", "ultrafast", "-qp", "10", "-pix_fmt", "yuv420p"};
inline const Args kWmv{"-c:v", "wmv2", "-q:v", "3"};
inline const Args kMjpeg{"-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p"};

inline std::string MakeMovie(const Form& form)
{
    Args args{"-f", "lavfi", "-i", Pictures(form.width, form.height), "-frames:v", std::to_string(kFrames)};
    args.insert(args.end(), form.codec.begin(), form.codec.end());
    return TestMedia::Make(form.name, args);
}

// Blue, green and red of every pixel, row after row.
using Pixels = std::vector<int>;

inline Pixels ColoursOf(const PixelBuffer& frame)
{
    Pixels pixels;
    for (std::int32_t y = 0; y < frame.GetHeight(); ++y)
        for (std::int32_t x = 0; x < frame.GetWidth(); ++x)
            pixels.insert(pixels.end(), frame.GetRow(y) + 4 * x, frame.GetRow(y) + 4 * x + 3);
    return pixels;
}

// The frames that the ffmpeg command decodes, in the decoder's own format,
// or converted to 24-bit BGR as the Video for Windows layer converts.
class Reference {
public:
    Reference(const Form& form, const std::string& movie, const std::vector<int>& frames, bool bgr)
        : m_width(form.width), m_height(form.height), m_bgr(bgr), m_frames(frames)
    {
        std::sort(m_frames.begin(), m_frames.end());
        m_frames.erase(std::unique(m_frames.begin(), m_frames.end()), m_frames.end());
        std::string select = "select='";
        for (std::size_t i = 0; i < m_frames.size(); ++i)
            select += (i ? "+eq(n\\," : "eq(n\\,") + std::to_string(m_frames[i]) + ")";
        select += "'";
        m_fullRange = std::string(form.codec[1]) == "mjpeg";
        const std::string format = bgr ? "bgr24" : m_fullRange ? "yuvj420p" : "yuv420p";
        Args args{"-i", movie, "-vf", select, "-fps_mode", "passthrough"};
        if (bgr)
            args.insert(args.end(), {"-sws_flags", "neighbor"});
        args.insert(args.end(), {"-pix_fmt", format, "-f", "rawvideo"});
        const std::string path = TestMedia::Make(std::string(form.name) + "." + format, args);
        std::ifstream in(path, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool IsWhole() const { return m_bytes.size() == FrameBytes() * m_frames.size(); }

    // The frame through the players' integer formula (BT.601, each pixel
    // with the chroma sample that covers it, JPEG codes rounded into video
    // range first), or as the ffmpeg command converted it to BGR.
    Pixels Colours(int frame) const
    {
        const auto at = std::find(m_frames.begin(), m_frames.end(), frame);
        const std::uint8_t* base = m_bytes.data() + FrameBytes() * std::size_t(at - m_frames.begin());
        const std::size_t pixels = std::size_t(m_width) * std::size_t(m_height);
        if (m_bgr)
            return Pixels(base, base + pixels * 3);
        const int chromaWidth = (m_width + 1) / 2;
        const std::uint8_t* lumaPlane = base;
        const std::uint8_t* uPlane = base + pixels;
        const std::uint8_t* vPlane = uPlane + std::size_t(chromaWidth) * std::size_t((m_height + 1) / 2);
        const auto video = [&](int code, bool luma) {
            if (!m_fullRange)
                return code;
            return luma ? int(std::lround(16 + code * 219.0 / 255)) : int(std::lround(128 + (code - 128) * 224.0 / 255));
        };
        const PixelConversion::YuvMatrix& m = PixelConversion::kBt601;
        const auto clamp = [](int x) { return std::clamp(x, 0, 65535) >> 8; };
        Pixels out;
        out.reserve(pixels * 3);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const std::size_t chroma = std::size_t(y / 2) * std::size_t(chromaWidth) + std::size_t(x / 2);
                const int t = m.luma * video(lumaPlane[std::size_t(y) * std::size_t(m_width) + std::size_t(x)], true) -
                              m.black;
                const int u = video(uPlane[chroma], false) - 128, v = video(vPlane[chroma], false) - 128;
                out.insert(out.end(), {clamp(t + m.blueU * u), clamp(t + m.greenU * u + m.greenV * v),
                                       clamp(t + m.redV * v)});
            }
        return out;
    }

private:
    std::size_t FrameBytes() const
    {
        const std::size_t pixels = std::size_t(m_width) * std::size_t(m_height);
        return m_bgr ? pixels * 3
                     : pixels + 2 * std::size_t((m_width + 1) / 2) * std::size_t((m_height + 1) / 2);
    }

    int m_width, m_height;
    bool m_bgr;
    bool m_fullRange = false;
    std::vector<int> m_frames;
    std::vector<std::uint8_t> m_bytes;
};

// Whether the picture is the reference frame, every channel of every pixel
// within the tolerance; the failure names the worst pixel and the mean.
inline ::testing::AssertionResult Matches(const Pixels& shown, const Pixels& expected, int width, int tolerance)
{
    if (shown.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes " << shown.size() / 3 << " and " << expected.size() / 3;
    int largest = 0;
    std::size_t at = 0;
    double sum = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int difference = std::abs(shown[i] - expected[i]);
        sum += difference;
        if (difference > largest) {
            largest = difference;
            at = i;
        }
    }
    if (largest <= tolerance)
        return ::testing::AssertionSuccess();
    const std::size_t pixel = at / 3;
    return ::testing::AssertionFailure() << "pixel (" << pixel % std::size_t(width) << ", "
                                         << pixel / std::size_t(width) << ") channel " << at % 3 << " is "
                                         << shown[at] << ", not " << expected[at] << "; mean difference "
                                         << sum / double(shown.size());
}

} // namespace MovieFrames
