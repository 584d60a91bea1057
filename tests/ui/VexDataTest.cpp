// The "VexData" record that drags carry: its bytes, its round trip, and the
// refusal or cutting of records that other programs may offer.
#include "core/text/StringService.h"
#include "ui/VexDragObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Pins down the bytes of the record a drag carries: four bytes of kind and four of token, both low
// byte first, then the text as UTF-16 with a zero unit at its end. Record() builds such bytes by
// hand, so the writer and the reader are each checked against an independent layout as well as
// against each other. The string service is installed around each test.
struct VexDataTest : ::testing::Test {
    void SetUp() override { StringService::Install(new W32StringService); }
    void TearDown() override { StringService::Uninstall(); }
};

// kind, token, then the text's units.
Bytes Record(std::int32_t kind, std::uint32_t token, const Bytes& text)
{
    Bytes bytes;
    // The cast keeps the bits of a negative kind, so -1 becomes four bytes of 0xFF, and the token
    // 0x01020304 becomes 04 03 02 01.
    for (std::uint32_t value : {std::uint32_t(kind), token})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(std::uint8_t(value >> (8 * i)));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

} // namespace

TEST_F(VexDataTest, AbcIsSixteenBytesOfKindTokenAndTerminatedUtf16)
{
    const Bytes bytes = WriteVexData({kVexDataEffect, 0x01020304u, L"abc"});
    EXPECT_EQ(bytes, Record(1, 0x01020304u, {0x61, 0, 0x62, 0, 0x63, 0, 0, 0}));
    VexDragObject object(0x01020304u, kVexDataEffect, L"abc");
    // Eight bytes of kind and token plus four units of two bytes, the terminator included, make
    // 16.
    ASSERT_EQ(object.GetDataSize(), 16u);
    Bytes written(16);
    ASSERT_TRUE(object.GetDataHere(written.data()));
    EXPECT_EQ(written, bytes);
}

TEST_F(VexDataTest, ACharacterBeyondTheBasicPlaneIsASurrogatePair)
{
    const Bytes bytes = WriteVexData({kVexDataVisual, 7, L"\U0001F600"});
    // 0x1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00, each stored low byte first.
    EXPECT_EQ(bytes, Record(0, 7, {0x3D, 0xD8, 0x00, 0xDE, 0, 0}));
}

TEST_F(VexDataTest, RecordsRoundTrip)
{
    for (const std::wstring& text : {std::wstring(), std::wstring(L"/media/clip é.avi"), std::wstring(L"x\U0001F600y")}) {
        const Bytes bytes = WriteVexData({kVexDataVisual, 42, text});
        // The 10 is the eight-byte head plus the terminator. The face is one wchar_t here but two
        // UTF-16 units, so "x", face, "y" takes 10 + 2 * (3 + 1) = 18 bytes.
        EXPECT_EQ(bytes.size(), 10 + 2 * (text.size() + (text.find(L'\U0001F600') != std::wstring::npos)));
        const auto read = ReadVexData(bytes.data(), bytes.size());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->kind, kVexDataVisual);
        EXPECT_EQ(read->token, 42u);
        EXPECT_EQ(read->text, text);
    }
    VexDragObject object(0, kVexDataVisual, L"");
    const Bytes effect = WriteVexData({kVexDataEffect, 9, L"Wobble"});
    // The object starts as an empty visual record, and the received data replaces both its kind
    // and its text.
    ASSERT_TRUE(object.SetData(effect.size(), effect.data()));
    EXPECT_EQ(object.GetRecord().text, L"Wobble");
    EXPECT_EQ(object.GetRecord().kind, kVexDataEffect);
}

TEST_F(VexDataTest, MalformedRecordsAreRefusedOrCut)
{
    struct Case {
        const char* what;
        Bytes bytes;
        bool accepted;
        std::wstring text;
    };
    const Bytes abc = {0x61, 0, 0x62, 0, 0x63, 0};
    std::vector<Case> cases = {
        {"kind 3 is the shell's, never a record's", Record(3, 0, {0x61, 0, 0, 0}), false, L""},
        {"kind -1", Record(-1, 0, {0x61, 0, 0, 0}), false, L""},
        {"kind 7", Record(7, 0, {0x61, 0, 0, 0}), false, L""},
        {"no terminator: the text ends with the data", Record(0, 0, abc), true, L"abc"},
        {"an odd length drops the half unit", [&] { Bytes b = Record(0, 0, abc); b.push_back(0x64); return b; }(), true, L"abc"},
        {"the text stops at its first terminator", Record(0, 0, {0x61, 0, 0, 0, 0x62, 0, 0, 0}), true, L"a"},
        {"an empty text of 10 bytes", Record(1, 0, {0, 0}), true, L""},
    };
    // A valid record of 12 bytes, so its prefixes of 0 to 9 bytes can be refused for their length
    // alone. Ten bytes, the head and one unit, is the least accepted.
    const Bytes whole = Record(0, 0, {0x61, 0, 0, 0});
    for (std::size_t size = 0; size < 10; ++size)
        cases.push_back({"under 10 bytes", Bytes(whole.begin(), whole.begin() + long(size)), false, L""});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.bytes.size()) + " bytes");
        const auto read = ReadVexData(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(bool(read), c.accepted);
        if (read) {
            EXPECT_EQ(read->text, c.text);
        }
    }
    // A null pointer is refused even with a size that would be long enough.
    EXPECT_FALSE(ReadVexData(nullptr, 16));
}
