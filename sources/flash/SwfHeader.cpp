/*
 * Reads the first 8 bytes of a movie directly and what follows either straight from the file or
 * through an inflater, then finds the rate and count behind the variable-length rectangle. The
 * header is gathered in a local copy and handed over at the end, so a failure leaves the caller's
 * header as it was. A body too short to parse is a failure for an uncompressed movie only.
 */
#include "sources/flash/SwfHeader.h"

#include "core/ToolkitLog.h"
#include "core/files/SysFileSystem.h"
#include "core/files/VexFile.h"

#include <wx/log.h>
#include <wx/stream.h>
#include <wx/zstream.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t kFixedSize = 8;
// The longest rectangle (n = 31: 129 bits, 17 bytes) and the rate and count.
constexpr std::size_t kMaxBodySize = 17 + 4;
constexpr std::int32_t kShortestLength = 21;

// The rest of an open file as a wx stream, for the inflater.
class VexFileInputStream : public wxInputStream {
public:
    // Reading goes on from the file's current position, and the file must outlive the stream.
    explicit VexFileInputStream(VexFile& file) : m_file(file) {}

protected:
    size_t OnSysRead(void* buffer, size_t size) override
    {
        // With an item size of 1 the result is a byte count. Zero bytes, for whatever reason,
        // count as the end of the stream.
        const std::size_t got = m_file.Read(buffer, 1, size);
        if (got == 0)
            m_lasterror = wxSTREAM_EOF;
        return got;
    }

private:
    VexFile& m_file;
};

// Asks again after a short read until the buffer is full or a read brings nothing. A short total
// is not an error here; ReadBody judges whether it suffices.
std::size_t ReadUpTo(wxInputStream& stream, std::uint8_t* buffer, std::size_t size)
{
    std::size_t total = 0;
    while (total < size) {
        stream.Read(buffer + total, size - total);
        const std::size_t got = stream.LastRead();
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

// Finds the end of the rectangle and reads the rate and count behind it;
// false when the body is too short for them.
bool ReadBody(const std::uint8_t* body, std::size_t size, SwfHeader& header)
{
    if (size < 1)
        return false;
    const unsigned n = body[0] >> 3;
    // Rounds the bits up to whole bytes: n = 15 gives 5 + 60 = 65 bits, so 9 bytes, and the body
    // needs at least 13.
    const std::size_t rectBytes = (5 + 4 * n + 7) / 8;
    if (size < rectBytes + 4)
        return false;
    const std::uint8_t* rate = body + rectBytes;
    // The fraction in rate[0] is dropped: bytes 0x80 0x1D, 29.5 frames per second, give 29. Count
    // bytes 0x2C 0x01 give 300.
    header.frameRate = rate[1];
    header.frameCount = std::uint16_t(rate[2] | rate[3] << 8);
    return true;
}

std::int32_t ReadLength(const std::uint8_t* fixed)
{
    // The bytes are widened to unsigned before the shifts, as shifting a high byte by 24 could
    // overflow a signed int. A length with its top bit set comes out negative and so falls below
    // kShortestLength.
    return std::int32_t(std::uint32_t(fixed[4]) | std::uint32_t(fixed[5]) << 8 | std::uint32_t(fixed[6]) << 16 |
                        std::uint32_t(fixed[7]) << 24);
}

void ReadCompressed(VexFile& file, const std::uint8_t* fixed, SwfHeader& header)
{
    SwfHeader compressed;
    compressed.version = fixed[3];
    compressed.fileLength = ReadLength(fixed);
    std::uint8_t body[kMaxBodySize];
    std::size_t size = 0;
    {
        // A damaged body is the movie's fault, not something to pop up.
        QuietToolkitLog quiet;
        // The file stands just behind the 8 fixed bytes, where the zlib data starts. Both streams
        // end before the quiet log does, so their destructors are covered too.
        VexFileInputStream raw(file);
        wxZlibInputStream inflater(raw, wxZLIB_ZLIB);
        size = ReadUpTo(inflater, body, sizeof body);
    }
    if (ReadBody(body, size, compressed))
        header = compressed;
    else
        header = SwfHeader{0, 0, 24, 0};
}

} // namespace

int ReadSwfHeader(const std::wstring& path, SwfHeader& header)
{
    SysFileSystem* files = SysFileSystem::Get();
    if (!files)
        return -1;
    std::unique_ptr<VexFile> file(files->Open(path.c_str(), "rb"));
    if (!file)
        return -1;
    std::uint8_t fixed[kFixedSize];
    if (file->Read(fixed, 1, kFixedSize) != kFixedSize)
        return -1;
    if (std::memcmp(fixed + 1, "WS", 2) != 0 || (fixed[0] != 'F' && fixed[0] != 'C'))
        return -1;
    if (fixed[0] == 'C') {
        ReadCompressed(*file, fixed, header);
        return 0;
    }
    SwfHeader plain;
    plain.version = fixed[3];
    plain.fileLength = ReadLength(fixed);
    if (plain.fileLength < kShortestLength) {
        std::fputs("ERROR: file size is too short\n", stdout);
        std::fflush(stdout);
        return -1;
    }
    std::uint8_t body[kMaxBodySize];
    // Fewer than 21 bytes is no error in itself, since a small movie can end earlier; ReadBody
    // needs only the rectangle and 4 bytes.
    const std::size_t size = file->Read(body, 1, sizeof body);
    if (!ReadBody(body, size, plain))
        return -1;
    header = plain;
    return 0;
}
