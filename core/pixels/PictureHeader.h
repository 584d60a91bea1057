// The size a picture file claims, read from its header before anything is
// decoded. A header of a few bytes can ask for a picture of gigabytes, and
// the decoders allocate what it asks before they find the data missing: the
// readers of pictures compare this with the largest side a texture takes
// (sources/PictureLimits.h) and decode only what fits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Until a renderer is measured (the tools, the tests), the largest side.
constexpr std::int32_t kLargestUnmeasuredSide = 8192;

// How a refusal names the largest side it held a picture to, so that the
// program's and the tools' limits say where each comes from: a measured
// side is the card's ("the 16384 a side the graphics card takes"), 0 the one
// taken before ("the 8192 a side taken until a graphics card is measured").
std::wstring LargestSideText(std::int32_t measured);

// The image types of the toolkit's handlers whose headers are read here.
enum class PictureFormat { Png, Jpeg, Gif, Bmp, Tiff, Pnm, Pcx, Tga, Iff, Xpm, Other };

// How tightly a file may hold its pixels, as far as its header tells.
enum class PicturePacking {
    Bytes,      // whatever the coding, no denser than its bits a pixel allow
    RowCoded,   // bilevel rows coded against the row before (fax codings): a blank row takes a bit
    Unbounded,  // bilevel pictures coded by their pixels' context (JBIG): a blank page takes a few bytes
};

struct PictureHeaderSize {
    bool known = false;  // false when the header holds no size that can be read
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int32_t bitsPerPixel = 0;  // 0 when the header does not say
    PicturePacking packing = PicturePacking::Bytes;
};

// Reads the picture size from the first bytes of a file of that format
// (a few hundred kilobytes are plenty; a JPEG's size follows its metadata).
PictureHeaderSize ReadPictureHeader(PictureFormat format, const std::uint8_t* data, std::size_t size);

// The size that a JPEG frame header claims, read as far as the first scan;
// false without one. Also used for the pictures of Motion JPEG movies.
bool ReadJpegSize(const std::uint8_t* data, std::size_t size, std::int32_t& width, std::int32_t& height);
