// The time line of an MPEG program stream as its video packets' time stamps
// give it. GStreamer's demuxer of those files estimates the length from the
// system clock references, a few tenths of a second short, and counts time
// from the clock's zero rather than from the first picture; the graph uses
// these times instead.
#pragma once

#include <string>

namespace dshow {

struct ProgramStreamTimes {
    double firstPicture = 0;  // stream time of the first picture, seconds
    double length = 0;        // from the first picture to the end of the last one
};

// False for a file that is not an MPEG program stream with a video stream
// of known frame rate, or that cannot be read.
bool ReadProgramStreamTimes(const std::string& path, ProgramStreamTimes& times);

// The frame rate of a movie whose stream, as GStreamer reads it, has none
// (declared false) or may have a made-up one: an ASF stream written without
// its frame time reads as 25 a second, whatever its pictures' times say.
// The rate is FFmpeg's, from those times. False for any other movie, or
// when the probe gives no plausible rate.
bool ReadProbedFrameRate(const std::string& path, bool declared, int& numerator, int& denominator);

// Whether a movie's pictures lie at uneven distances (a phone's or a
// screen's recording, parts of several rates joined), as the container's
// index of every picture gives their times, or for a container that
// indexes only some, the first few hundred pictures' packets; false for a
// movie that cannot be read.
bool ReadVariablePictureTimes(const std::string& path);

} // namespace dshow
