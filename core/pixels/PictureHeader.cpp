/*
 * Finds the claimed width and height, and for TIFF also the bit depth and packing, in the leading
 * bytes of a picture file. ReadPictureHeader picks a reader by the caller's format; the readers
 * check the buffer length before they touch a field and return either a known size or a default
 * record with known false. The byte-order helpers assemble fields byte by byte, so the machine's
 * endianness and alignment do not matter. Sizes are passed on as claimed, even zero, and holding
 * them to a limit is left to the caller.
 */
#include "core/pixels/PictureHeader.h"

#include <algorithm>
#include <cstring>

namespace {

// The top byte is widened to unsigned before the shift, because 0x80 or more shifted left by 24
// does not fit a signed int.
std::uint32_t Be32(const std::uint8_t* p) { return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
std::uint32_t Le32(const std::uint8_t* p) { return std::uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]; }
std::uint16_t Be16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }
std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[1] << 8 | p[0]); }

PictureHeaderSize Known(std::int64_t width, std::int64_t height) { return {true, width, height}; }

PictureHeaderSize ReadBmp(const std::uint8_t* data, std::size_t size)
{
    // 26 bytes reach just past the 32-bit height at offset 22, the furthest field read here.
    if (size < 26 || data[0] != 'B' || data[1] != 'M')
        return {};
    if (Le32(data + 14) == 12)  // the old header's sides are 16 bits
        return Known(Le16(data + 18), Le16(data + 20));
    // Read as signed but kept in 64 bits, so that negating -2147483648 gives 2147483648 instead of
    // overflowing.
    const std::int64_t width = std::int32_t(Le32(data + 18));
    const std::int64_t height = std::int32_t(Le32(data + 22));  // negative: stored top row first
    return Known(width < 0 ? -width : width, height < 0 ? -height : height);
}

// TIFF compressions whose bilevel pictures are coded row by row against the
// row before, and those coded by each pixel's context.
bool IsFaxCoding(unsigned compression)
{
    return compression == 2 || compression == 3 || compression == 4 || compression == 32771;
}
bool IsContextCoding(unsigned compression)
{
    return compression == 9 || compression == 10 || compression == 34661;
}

PictureHeaderSize ReadTiff(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return {};
    const bool little = data[0] == 'I' && data[1] == 'I';
    if (!little && !(data[0] == 'M' && data[1] == 'M'))
        return {};
    const auto u16 = [little](const std::uint8_t* p) { return little ? Le16(p) : Be16(p); };
    const auto u32 = [little](const std::uint8_t* p) { return little ? Le32(p) : Be32(p); };
    // Kept in 64 bits so that the sums below cannot wrap when the offset is close to 4 GB.
    const std::uint64_t directory = u32(data + 4);
    if (directory + 2 > size)
        return {};
    const unsigned count = u16(data + directory);
    std::int64_t width = -1, height = -1;
    // A sample of one bit in one channel unless the header says otherwise.
    std::int64_t bits = 1, samples = 1, compression = 1;
    for (unsigned i = 0; i < count; ++i) {
        // A directory is a 2-byte count followed by 12-byte entries: with the directory at 8, the
        // entry of index 3 starts at 8 + 2 + 36 = 46. One that runs past the buffer makes the
        // whole size unknown.
        const std::uint64_t at = directory + 2 + 12ull * i;
        if (at + 12 > size)
            return {};
        const unsigned tag = u16(data + at), type = u16(data + at + 2);
        // A 16-bit value fills the first two bytes of the value field in either byte order. Types
        // other than 3 and 4 give -1, which makes a side, and so the size, unknown.
        const std::int64_t value = type == 3 ? u16(data + at + 8) : type == 4 ? u32(data + at + 8) : -1;
        switch (tag) {
        case 256: width = value; break;
        case 257: height = value; break;
        // Several samples' bits are held elsewhere: a byte or more a pixel.
        case 258: bits = u32(data + at + 4) == 1 ? value : 8; break;
        case 259: compression = value; break;
        case 277: samples = value; break;
        default: break;
        }
    }
    if (width < 0 || height < 0)
        return {};
    // The density waits until the loop has ended because it needs both bits and samples; three
    // samples whose bits are held elsewhere come to 8 * 3 = 24.
    PictureHeaderSize read = Known(width, height);
    if (bits > 0 && samples > 0)
        read.bitsPerPixel = std::int32_t(std::min<std::int64_t>(bits * samples, 64));
    // The denser packings are set for one bit a pixel only; the same compression at 8 bits stays
    // at Bytes.
    if (read.bitsPerPixel == 1 && IsFaxCoding(unsigned(compression)))
        read.packing = PicturePacking::RowCoded;
    else if (read.bitsPerPixel == 1 && IsContextCoding(unsigned(compression)))
        read.packing = PicturePacking::Unbounded;
    return read;
}

// The next decimal number of a portable pixmap's header, past blanks and
// comments; -1 without one.
std::int64_t NextPnmNumber(const std::uint8_t* data, std::size_t size, std::size_t& at)
{
    while (at < size) {
        if (data[at] == '#') {
            // Stops on the line break itself, which the next pass of the outer loop skips as a
            // blank.
            while (at < size && data[at] != '\n' && data[at] != '\r')
                ++at;
        } else if (data[at] == ' ' || (data[at] >= '\t' && data[at] <= '\r')) {
            ++at;
        } else {
            break;
        }
    }
    std::int64_t value = -1;
    for (; at < size && data[at] >= '0' && data[at] <= '9'; ++at) {
        // The first digit replaces the -1, so "12" goes from -1 to 1 to 12, and -1 is left to mean
        // that no digit was found.
        value = (value < 0 ? 0 : value) * 10 + (data[at] - '0');
        // Tested after each digit, so a long run of digits cannot overflow the 64-bit value.
        if (value > INT32_MAX)
            return INT32_MAX;  // past any limit already
    }
    return value;
}

PictureHeaderSize ReadPnm(const std::uint8_t* data, std::size_t size)
{
    if (size < 3 || data[0] != 'P')
        return {};
    // Skips the 'P' and the character after it, which is not checked here.
    std::size_t at = 2;
    const std::int64_t width = NextPnmNumber(data, size, at);
    const std::int64_t height = NextPnmNumber(data, size, at);
    return width < 0 || height < 0 ? PictureHeaderSize{} : Known(width, height);
}

PictureHeaderSize ReadIff(const std::uint8_t* data, std::size_t size)
{
    if (size < 12 || std::memcmp(data, "FORM", 4) != 0)
        return {};
    // The first 12 bytes are the FORM name, its length and the form type; chunks follow. A chunk
    // needs 12 bytes in the buffer: name, length and two 16-bit sides.
    for (std::uint64_t at = 12; at + 12 <= size;) {
        const std::uint32_t length = Be32(data + at + 4);
        if (std::memcmp(data + at, "BMHD", 4) == 0)
            return Known(Be16(data + at + 8), Be16(data + at + 10));
        // Chunk data is padded to an even length, so a length of 5 moves on by 8 + 5 + 1 = 14. The
        // sum is in 64 bits, as a length near 4 GB could otherwise wrap and send the loop
        // backwards.
        at += 8 + std::uint64_t(length) + (length & 1);
    }
    return {};
}

PictureHeaderSize ReadXpm(const std::uint8_t* data, std::size_t size)
{
    // The values line is the first string of the file: "width height colours chars".
    const void* quote = std::memchr(data, '"', size);
    if (!quote)
        return {};
    // Starts just after the quote, so "16 8 2 1" gives width 16 and height 8.
    std::size_t at = std::size_t(static_cast<const std::uint8_t*>(quote) - data) + 1;
    const std::int64_t width = NextPnmNumber(data, size, at);
    const std::int64_t height = NextPnmNumber(data, size, at);
    return width < 0 || height < 0 ? PictureHeaderSize{} : Known(width, height);
}

} // namespace

bool ReadJpegSize(const std::uint8_t* data, std::size_t size, std::int32_t& width, std::int32_t& height)
{
    std::size_t at = 2;
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) {
            ++at;  // not where a segment starts: look on
            continue;
        }
        const int marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        // These markers stand alone; reading a length after one would take the next marker's bytes
        // for it.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        // Scan data or the end of the image has come before a frame header, and compressed data is
        // not searched for one.
        if (marker == 0xDA || marker == 0xD9)
            return false;
        const std::size_t length = std::size_t(data[at + 2]) << 8 | data[at + 3];
        // C4, C8 and CC fall inside the range of frame headers but are not ones: Huffman tables, a
        // reserved marker and arithmetic-coding conditions.
        const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            // The length counts its own two bytes, one of precision, four of sides and one of
            // component count, so 8 is the least. The sides end 9 bytes after the marker's start.
            if (length < 8 || at + 9 > size)
                return false;
            height = data[at + 5] << 8 | data[at + 6];
            width = data[at + 7] << 8 | data[at + 8];
            return true;
        }
        // The length leaves out the two marker bytes, so a segment of length 16 takes 18 bytes.
        at += 2 + length;
    }
    return false;
}

PictureHeaderSize ReadPictureHeader(PictureFormat format, const std::uint8_t* data, std::size_t size)
{
    switch (format) {
    case PictureFormat::Png:
        // The signature, then the header chunk's length and name.
        if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0)
            return {};
        return Known(Be32(data + 16), Be32(data + 20));
    case PictureFormat::Jpeg: {
        std::int32_t width = 0, height = 0;
        return ReadJpegSize(data, size, width, height) ? Known(width, height) : PictureHeaderSize{};
    }
    case PictureFormat::Gif:
        // The logical screen; a picture in it larger than that is held to its
        // own limit as the file is rewritten (core/files/GifRewrite.h).
        if (size < 10 || std::memcmp(data, "GIF", 3) != 0)
            return {};
        return Known(Le16(data + 6), Le16(data + 8));
    case PictureFormat::Bmp: return ReadBmp(data, size);
    case PictureFormat::Tiff: return ReadTiff(data, size);
    case PictureFormat::Pnm: return ReadPnm(data, size);
    case PictureFormat::Pcx:
        if (size < 12 || data[0] != 0x0A)
            return {};
        // The corners are inclusive: 0 to 639 is 639 - 0 + 1 = 640 pixels. Signed arithmetic lets
        // reversed corners come out as zero or less instead of wrapping to a huge size.
        return Known(std::int64_t(Le16(data + 8)) - Le16(data + 4) + 1, std::int64_t(Le16(data + 10)) - Le16(data + 6) + 1);
    case PictureFormat::Tga:
        if (size < 18)
            return {};
        // No signature is tested for this format, so any 18 bytes yield a size and the caller's
        // choice of format must be right.
        return Known(Le16(data + 12), Le16(data + 14));
    case PictureFormat::Iff: return ReadIff(data, size);
    case PictureFormat::Xpm: return ReadXpm(data, size);
    case PictureFormat::Other: break;
    }
    return {};
}

std::wstring LargestSideText(std::int32_t measured)
{
    if (measured > 0)
        return L"the " + std::to_wstring(measured) + L" a side the graphics card takes";
    return L"the " + std::to_wstring(kLargestUnmeasuredSide) + L" a side taken until a graphics card is measured";
}
