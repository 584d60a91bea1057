/*
 * Checks the file object that SysFileSystem opens: decoding whole files to wide text, writing text
 * as UTF-16, seeking, and refusing work once closed. Most checks write a file in the test's
 * temporary folder through one side, raw bytes or the file object, and read it back through the
 * other. Where written bytes are compared, the file object lives in an inner block, so it is gone
 * before the bytes are read. Text output also needs the string service to be installed.
 */
#include "tests/support/FileTestSupport.h"

#include "core/files/VexFile.h"

#include <memory>

namespace {

// Opens through the installed SysFileSystem. The result is null when the open fails, and the
// unique_ptr owns it otherwise.
struct WXVexFileTest : FileServicesTest {
    std::unique_ptr<VexFile> Open(const char* mode, const std::string& name = "f")
    {
        return std::unique_ptr<VexFile>(SysFileSystem::Get()->Open(dir.WideFile(name).c_str(), mode));
    }
};

TEST_F(WXVexFileTest, ReadAllDecodesByTheByteOrderMark)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::wstring text;
    };
    // The mark picks the decoding; without one the bytes are Latin-1. In the surrogate case the
    // units D83D and DE00 combine to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, a single character.
    const Case cases[] = {
        {"empty file", {}, L""},
        {"UTF-16LE", {0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}, L"AB"},
        {"UTF-16BE", {0xFE, 0xFF, 0x00, 0x41}, L"A"},
        {"8-bit up to the first zero", {0x41, 0x00, 0x42}, L"A"},
        {"8-bit is Latin-1", {0x63, 0x61, 0x66, 0xE9}, L"caf\u00e9"},
        {"UTF-8 mark dropped", {0xEF, 0xBB, 0xBF, 0x61, 0xC3, 0xA9}, L"a\u00e9"},
        {"UTF-16LE surrogate pair", {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}, L"\U0001F600"},
        {"UTF-16LE up to the first zero unit", {0xFF, 0xFE, 0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, L"A"},
        {"UTF-16LE with an odd last byte", {0xFF, 0xFE, 0x41, 0x00, 0x42}, L"A"},
        {"the mark alone", {0xFF, 0xFE}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir.File("f"), c.bytes);
        auto file = Open("rb");
        ASSERT_NE(file, nullptr);
        // Old content must be replaced, even by the empty text of an empty file.
        std::wstring text = L"old";
        EXPECT_TRUE(file->ReadAll(text));
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(WXVexFileTest, PrintfWritesUtf16AndCutsAtItsBuffer)
{
    {
        auto file = Open("wb");
        // The result is 1 when something was written and 0 when the formatted text is empty; it is
        // not a count of characters.
        EXPECT_EQ(file->Printf(L"%d %ls %f", 7, L"\u00e9", 0.5), 1);
        EXPECT_EQ(file->Printf(L""), 0);
        EXPECT_EQ(file->Printf(L"%ls", L""), 0);
        EXPECT_EQ(file->Printf(L"%ls", L"%d"), 1) << "arguments are never formats";
    }
    const std::wstring expected = L"7 \u00e9 0.500000%d";
    Bytes bytes;
    // Two bytes per character, low byte first and with no mark in front: 14 characters make 28
    // bytes.
    for (wchar_t c : expected)
        bytes.insert(bytes.end(), {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8)});
    EXPECT_EQ(ReadBytes(dir.File("f")), bytes);

    // Longer than the buffer of Printf, which keeps one place for the closing zero. PutText has no
    // such limit: 20000 characters and the two of "%s" make 40004 bytes.
    const std::wstring longText(20000, L'x');
    {
        auto file = Open("wb");
        EXPECT_EQ(file->Printf(L"%ls", longText), 1);
    }
    EXPECT_EQ(ReadBytes(dir.File("f")).size(), 2u * (VexFile::kPrintfBufferSize - 1));
    {
        auto file = Open("wb");
        EXPECT_TRUE(file->PutText(longText));
        EXPECT_TRUE(file->PutText(L"%s"));
    }
    EXPECT_EQ(ReadBytes(dir.File("f")).size(), 2u * (longText.size() + 2)) << "PutText writes everything";
}

TEST_F(WXVexFileTest, SeekAndTellReachBeyondFourGigabytes)
{
    auto file = Open("wb");
    // 5368709120 does not fit in 32 bits. Only the position moves, so the disk need not hold that
    // much.
    const std::int64_t far = 5LL * 1024 * 1024 * 1024;
    EXPECT_EQ(file->Seek(far, VexFile::FromStart), 0);
    EXPECT_EQ(file->Tell(), far);
    EXPECT_EQ(file->Seek(-far, VexFile::FromCurrent), 0);
    EXPECT_EQ(file->Tell(), 0);
    EXPECT_NE(file->Seek(-1, VexFile::FromStart), 0);
    EXPECT_NE(file->Seek(0, 3), 0) << "no such origin";
}

TEST_F(WXVexFileTest, AClosedFileRefusesEverything)
{
    auto file = Open("wb");
    EXPECT_TRUE(file->Flush());
    EXPECT_TRUE(file->Close());
    EXPECT_FALSE(file->Close());
    EXPECT_FALSE(file->Flush());
    EXPECT_FALSE(file->PutText(L"x"));
    // A refused write counts as a failed one, so a caller that checks only at the end still learns
    // of it.
    EXPECT_TRUE(file->WriteFailed());
    EXPECT_EQ(file->Tell(), -1);
    std::wstring text;
    EXPECT_FALSE(file->ReadAll(text));
}

TEST_F(WXVexFileTest, TextNeedsTheStringService)
{
    auto file = Open("wb");
    // Removed after the open, so it is the writing of text that fails and not the opening.
    StringService::Uninstall();
    EXPECT_FALSE(file->PutText(L"x"));
    EXPECT_TRUE(file->WriteFailed());
}

} // namespace
