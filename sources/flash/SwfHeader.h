// The header of a Flash movie file, from which both Flash players learn the
// frame rate and the frame count. The file starts with "FWS" (uncompressed)
// or "CWS" (everything after the first 8 bytes zlib-compressed), a version
// byte and the declared length; then the stage rectangle as a bit field (5
// bits of n, four signed values of n bits, padded to a whole byte), the frame
// rate in 8.8 fixed point and the frame count, all little-endian.
#pragma once

#include <cstdint>
#include <string>

struct SwfHeader {
    std::uint8_t version = 0;
    std::int32_t fileLength = 0;
    // Whole frames per second: the integer part of the declared rate.
    std::uint16_t frameRate = 0;
    std::uint16_t frameCount = 0;
};

// 0 and the header on success, -1 on failure; opens the file through the
// installed file system. A compressed movie whose body does not inflate far
// enough still succeeds, with version 0, length 0, 24 frames per second and
// no frame count. A declared length below 21 fails with a line on the
// standard output. Nothing is logged. Any thread; no shared state.
int ReadSwfHeader(const std::wstring& path, SwfHeader& header);
