// The Flash movie header: the frame rate and count behind a stage rectangle
// of any field width, uncompressed and compressed, and the files refused.
#include "core/files/SysFileSystem.h"
#include "core/files/WXWSysFileSystem.h"
#include "sources/flash/SwfHeader.h"
#include "tests/support/SwfWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/zstream.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = SwfBytes;

// The inner block ends the compressor before the size is read. Its destructor writes what is still
// buffered, and without that the packed body would be cut short.
Bytes Deflate(const Bytes& body)
{
    wxMemoryOutputStream memory;
    {
        wxZlibOutputStream deflater(memory, -1, wxZLIB_ZLIB);
        deflater.Write(body.data(), body.size());
    }
    Bytes out(memory.GetSize());
    memory.CopyTo(out.data(), out.size());
    return out;
}

struct SwfHeaderTest : ::testing::Test {
    void SetUp() override { SysFileSystem::Install(new WXWSysFileSystem); }
    void TearDown() override { SysFileSystem::Uninstall(); }

    std::wstring Write(const std::string& name, const Bytes& bytes)
    {
        WriteSwf(folder.File(name), bytes);
        return folder.WideFile(name);
    }

    TempDir folder;
};

} // namespace

TEST_F(SwfHeaderTest, ReadsRateAndCountBehindTheRectangle)
{
    // A rectangle takes 5 bits plus four fields: 15-bit fields fill 9 bytes and 20-bit fields 11.
    // The rate and count therefore start at another offset here.
    const Bytes wide = SwfBody(20, 0x0C00, 7);
    // The body opens like a zlib stream, but what follows is no valid compressed data.
    Bytes damaged = SwfFile("CWS", 10, 900, Bytes{0x78, 0x9C, 0xFF, 0xFF, 0x00, 0x12});
    // The rate is 8.8 fixed point and loses its fraction: 0x0C80 is 12.5 and reads as 12, 0x0080
    // is 0.5 and reads as 0. The length is the declared one, not the size on disk. The damaged
    // file isn't refused but gives 0, 0, 24 and 0.
    const struct {
        const char* name;
        Bytes file;
        SwfHeader expected;
    } cases[] = {
        {"plain.swf", SwfFile("FWS", 8, 50000, SwfBody(15, 0x1E00, 300)), {8, 50000, 30, 300}},
        {"half.swf", SwfFile("FWS", 6, 1000, SwfBody(15, 0x0C80, 40)), {6, 1000, 12, 40}},
        {"slow.swf", SwfFile("FWS", 6, 1000, SwfBody(15, 0x0080, 40)), {6, 1000, 0, 40}},
        {"wide.swf", SwfFile("FWS", 9, 4000, wide), {9, 4000, 12, 7}},
        {"packed.swf", SwfFile("CWS", 10, 123456, Deflate(SwfBody(15, 0x0C00, 250))), {10, 123456, 12, 250}},
        {"damaged.swf", damaged, {0, 0, 24, 0}},
    };
    for (const auto& c : cases) {
        SwfHeader header;
        ASSERT_EQ(ReadSwfHeader(Write(c.name, c.file), header), 0) << c.name;
        EXPECT_EQ(header.version, c.expected.version) << c.name;
        EXPECT_EQ(header.fileLength, c.expected.fileLength) << c.name;
        EXPECT_EQ(header.frameRate, c.expected.frameRate) << c.name;
        EXPECT_EQ(header.frameCount, c.expected.frameCount) << c.name;
    }
}

TEST_F(SwfHeaderTest, RefusesWhatIsNoMovieHeader)
{
    // The cases start from a file that would be accepted, so each is refused for its own fault.
    // Cut to 12 bytes, it ends inside the rectangle, which runs from byte 8 to byte 16.
    const Bytes whole = SwfFile("FWS", 8, 50000, SwfBody(15, 0x1E00, 300));
    const struct {
        const char* name;
        Bytes file;
        const char* output;
    } cases[] = {
        {"picture.swf", SwfFile("GIF", 8, 50000, SwfBody(15, 0x1E00, 300)), ""},
        {"short.swf", SwfFile("FWS", 8, 20, SwfBody(15, 0x1E00, 300)), "ERROR: file size is too short\n"},
        {"cut.swf", Bytes(whole.begin(), whole.begin() + 12), ""},
        {"tiny.swf", Bytes{'F', 'W', 'S', 8}, ""},
    };
    for (const auto& c : cases) {
        const std::wstring path = Write(c.name, c.file);
        SwfHeader header;
        // The output is captured anew for each case, as only a declared length that is too short
        // prints a message.
        testing::internal::CaptureStdout();
        EXPECT_EQ(ReadSwfHeader(path, header), -1) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.name;
    }
    SwfHeader header;
    EXPECT_EQ(ReadSwfHeader(folder.WideFile("absent.swf"), header), -1);
}
