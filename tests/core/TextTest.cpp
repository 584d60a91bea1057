// The string service, text conversions and the tokenizer.
#include "core/text/StringService.h"
#include "core/text/StringTokenizer.h"
#include "core/text/TextConversions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Installs a new service for each test, since WideToUtf8 finds the service through the global slot
// and fails without one.
class TextFixture : public ::testing::Test {
protected:
    void SetUp() override { StringService::Install(new W32StringService); }
    void TearDown() override { StringService::Uninstall(); }
    StringService& service() { return *StringService::Get(); }
};

std::vector<unsigned char> Bytes(std::initializer_list<int> list)
{
    std::vector<unsigned char> out;
    for (int b : list)
        out.push_back(static_cast<unsigned char>(b));
    return out;
}

// Input units are little-endian: 3D D8 00 DE reads as D83D DE00, which joins to 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600. An unpaired surrogate becomes U+FFFD and the character after it is kept.
// The expected values need a wchar_t wide enough for 0x1F600.
TEST_F(TextFixture, Utf16ToWideJoinsSurrogatesAndIgnoresAnOddByte)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> utf16le;
        std::wstring expected;
    };
    const Case cases[] = {
        {"ascii", Bytes({'H', 0, 'i', 0}), L"Hi"},
        {"pair for U+1F600", Bytes({0x3D, 0xD8, 0x00, 0xDE}), std::wstring(1, static_cast<wchar_t>(0x1F600))},
        {"odd trailing byte", Bytes({'A', 0, 'B'}), L"A"},
        {"lone high surrogate", Bytes({0x3D, 0xD8, 'x', 0}), std::wstring{wchar_t(0xFFFD), L'x'}},
        {"lone low surrogate", Bytes({0x00, 0xDE}), std::wstring(1, wchar_t(0xFFFD))},
        {"empty", {}, L""},
    };
    for (const Case& c : cases) {
        wchar_t out[8] = {};
        // Goes in as the capacity in bytes and comes back as the bytes written, so it has to be
        // set again before each call.
        std::size_t outBytes = sizeof out;
        EXPECT_TRUE(service().Utf16ToWide(c.utf16le.data(), c.utf16le.size(), out, outBytes)) << c.what;
        EXPECT_EQ(std::wstring(out, outBytes / sizeof(wchar_t)), c.expected) << c.what;
    }
}

TEST_F(TextFixture, Utf16ToWideStopsAtCapacity)
{
    const auto in = Bytes({'a', 0, 'b', 0, 'c', 0});
    wchar_t out[2] = {};
    std::size_t outBytes = sizeof out;
    // False here still delivers a usable prefix: the two characters that fit are written and
    // counted. No terminator is added, hence the explicit length in the last comparison.
    EXPECT_FALSE(service().Utf16ToWide(in.data(), in.size(), out, outBytes));
    EXPECT_EQ(outBytes, 2 * sizeof(wchar_t));
    EXPECT_EQ(std::wstring(out, 2), L"ab");
}

TEST_F(TextFixture, WideToUtf16RoundTripsPairs)
{
    // U+10437 less 0x10000 is 0x437. Its upper bits give D801 and its lower ten bits DC37, stored
    // low byte first as 01 D8 37 DC.
    const std::wstring text = std::wstring(L"\u00e9") + wchar_t(0x10437) + L"z";
    unsigned char utf16[16] = {};
    std::size_t utf16Bytes = sizeof utf16;
    ASSERT_TRUE(service().WideToUtf16(text.data(), text.size() * sizeof(wchar_t), utf16, utf16Bytes));
    EXPECT_EQ(std::vector<unsigned char>(utf16, utf16 + utf16Bytes),
              Bytes({0xE9, 0x00, 0x01, 0xD8, 0x37, 0xDC, 'z', 0}));
    // Three bytes hold one unit and half of the next, so the conversion has to fail.
    unsigned char small[3];
    std::size_t smallBytes = sizeof small;
    EXPECT_FALSE(service().WideToUtf16(text.data(), text.size() * sizeof(wchar_t), small, smallBytes));
}

TEST_F(TextFixture, Utf8ToUtf16ZeroFillsAndReportsFailure)
{
    unsigned char out[8];
    // A non-zero pattern makes the zero fill visible; the bytes after the result must come back as
    // 0.
    std::memset(out, 0xAA, sizeof out);
    std::size_t outBytes = sizeof out;
    const unsigned char e_acute[] = {0xC3, 0xA9};
    ASSERT_TRUE(service().Utf8ToUtf16(e_acute, 2, out, outBytes));
    EXPECT_EQ(outBytes, 2u);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 8), Bytes({0xE9, 0, 0, 0, 0, 0, 0, 0}));

    // Too small a capacity: false, length unchanged, the zero fill stays.
    const char text[] = "abcde";
    std::memset(out, 0xAA, sizeof out);
    // The first call left 2 here. Five characters need ten bytes, so the full capacity of eight is
    // still too small.
    outBytes = sizeof out;
    EXPECT_FALSE(service().Utf8ToUtf16(text, 5, out, outBytes));
    EXPECT_EQ(outBytes, 8u);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 8), std::vector<unsigned char>(8, 0));

    // Nothing to convert produces no unit: false.
    outBytes = sizeof out;
    EXPECT_FALSE(service().Utf8ToUtf16(text, 0, out, outBytes));
}

// Empty input counts as success here, even with a null pointer, whereas Utf8ToUtf16 reports false
// for it.
TEST_F(TextFixture, Utf16ToUtf8EmptyFullAndTooSmall)
{
    unsigned char out[4];
    std::size_t outBytes = sizeof out;
    EXPECT_TRUE(service().Utf16ToUtf8(nullptr, 0, out, outBytes));
    EXPECT_EQ(outBytes, 0u);

    const auto pair = Bytes({0x3D, 0xD8, 0x00, 0xDE});
    outBytes = sizeof out;
    // U+1F600 takes four bytes in UTF-8 and fills the buffer exactly, so no room is needed for a
    // terminator.
    ASSERT_TRUE(service().Utf16ToUtf8(pair.data(), pair.size(), out, outBytes));
    EXPECT_EQ(std::vector<unsigned char>(out, out + outBytes), Bytes({0xF0, 0x9F, 0x98, 0x80}));

    unsigned char tiny[3];
    std::size_t tinyBytes = sizeof tiny;
    // A character that does not fit is not written in part: the length becomes 0 and the buffer is
    // zeroed.
    EXPECT_FALSE(service().Utf16ToUtf8(pair.data(), pair.size(), tiny, tinyBytes));
    EXPECT_EQ(tinyBytes, 0u);
    EXPECT_EQ(std::vector<unsigned char>(tiny, tiny + 3), std::vector<unsigned char>(3, 0));
}

TEST_F(TextFixture, WideToUtf8AndBack)
{
    const std::wstring text = std::wstring(L"caf\u00e9 \u20ac") + wchar_t(0x1F600);
    std::string utf8 = "untouched";
    ASSERT_TRUE(WideToUtf8(text, utf8));
    EXPECT_EQ(utf8, "caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWide(utf8), text);

    // With no service installed the conversion returns false and leaves the output string as it
    // was.
    StringService::Uninstall();
    std::string kept = "kept";
    EXPECT_FALSE(WideToUtf8(L"x", kept));
    EXPECT_EQ(kept, "kept");
    StringService::Install(new W32StringService);
}

// Long texts are converted a slice at a time: characters, broken sequences
// and runs without any ASCII byte that straddle a slice's end come out as
// they do in a short text.
TEST_F(TextFixture, LongUtf8TextsConvertAsShortOnesDo)
{
    // The second piece holds a three-byte sequence cut off by x, a stray continuation byte, the
    // invalid byte FF, and a lead byte with nothing after it.
    const std::string pieces[] = {
        "caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80 ", // whole characters
        "\xE2\x82x\x80\xFF\xC3",                       // broken sequences
        std::string(3000, '\xE2') + std::string(3000, '\x82'), // no ASCII byte for a long way
    };
    for (const std::string& piece : pieces) {
        // The short conversion serves as the reference, so this test checks consistency between
        // lengths and not the decoding itself.
        const std::wstring shortWide = Utf8ToWide(piece);
        ASSERT_FALSE(shortWide.empty());
        std::string longText;
        std::wstring expected;
        // Past two slices of a mebibyte, the pieces at shifting offsets.
        for (std::size_t i = 0; longText.size() < (5u << 19); ++i) {
            // The ASCII prefix also closes a sequence the previous piece left unfinished, so
            // pieces convert independently and their results can simply be joined.
            longText += std::string(1 + i % 7, 'a') + piece;
            expected += std::wstring(1 + i % 7, L'a') + shortWide;
        }
        // Compared as a bool, because EXPECT_EQ would print both huge texts on failure.
        EXPECT_TRUE(Utf8ToWide(longText) == expected);
    }
}

// The same surrogate pair as in the little-endian cases, but with the high byte of each unit
// first: D8 3D DE 00.
TEST_F(TextFixture, Utf16BeToWideSwapsUnits)
{
    const auto be = Bytes({0x00, 'O', 0x00, 'K', 0xD8, 0x3D, 0xDE, 0x00});
    wchar_t out[4] = {};
    std::size_t outBytes = sizeof out;
    ASSERT_TRUE(service().Utf16BeToWide(be.data(), be.size(), out, outBytes));
    EXPECT_EQ(std::wstring(out, outBytes / sizeof(wchar_t)), std::wstring(L"OK") + wchar_t(0x1F600));
}

// A character above 0xFF becomes a question mark, one byte per character, so the length stays the
// same: U+20AC turns into ? while U+00E9 stays the byte E9.
TEST(TextConversions, EightBitTextIsLatin1AndLoweringTouchesOnlyAtoZ)
{
    const std::wstring wide = std::wstring(L"A\u00e9") + wchar_t(0x20AC) + L"z";
    const std::string narrow = WideToNarrow(wide);
    EXPECT_EQ(narrow, std::string("A\xE9?z"));
    EXPECT_EQ(narrow.size(), wide.size());
    // The hex escape ends at x because that is no hex digit; a following letter from a to f would
    // be swallowed into it.
    EXPECT_EQ(NarrowToWide("\xE9x"), L"\u00e9x");

    // The bracket is the character right after Z, so a range check that goes one too far would
    // change it.
    std::wstring mixed = L"ABC xyz \u00c9\u0130[";
    ToLowerCase(mixed);
    EXPECT_EQ(mixed, L"abc xyz \u00c9\u0130[");
    wchar_t raw[] = L"MiXeD";
    ToLowerCase(raw);
    EXPECT_STREQ(raw, L"mixed");
}

// The two values are compared only when numeric is true; otherwise they are placeholders.
struct TokenExpectation {
    std::wstring text;
    bool numeric;
    float floatValue;
    int intValue;
};

// Follows the next links to the null end, so Count and the chain are checked against each other.
// An ASSERT in here leaves only this helper, and the calling test goes on.
void ExpectTokens(const StringTokenizer& tokens, const std::vector<TokenExpectation>& expected)
{
    ASSERT_EQ(tokens.Count(), static_cast<int>(expected.size()));
    const StringTokenizer::Token* t = tokens.First();
    for (const TokenExpectation& e : expected) {
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->isText);
        EXPECT_EQ(t->text, e.text);
        EXPECT_EQ(t->isFloat, e.numeric) << "token " << t->text.size();
        EXPECT_EQ(t->isInteger, e.numeric);
        if (e.numeric) {
            EXPECT_FLOAT_EQ(t->floatValue, e.floatValue);
            EXPECT_EQ(t->intValue, e.intValue);
        }
        t = t->next.get();
    }
    EXPECT_EQ(t, nullptr);
}

TEST(StringTokenizer, SplitsTrimsAndDropsBlankTokens)
{
    // The second argument is the number of delimiter characters in the third. The empty stretch
    // between the two commas yields no token, so three remain.
    ExpectTokens(StringTokenizer(L" 1.0 , 2 ,, x ", 1, L","),
                 {{L"1.0", true, 1.0f, 1}, {L"2", true, 2.0f, 2}, {L"x", false, 0, 0}});
    ExpectTokens(StringTokenizer(L"a,   ;b", 2, L",;"), {{L"a", false, 0, 0}, {L"b", false, 0, 0}});
    // Only U+0020 is a blank: a tab stays part of the token.
    ExpectTokens(StringTokenizer(L"\tq ", 1, L","), {{L"\tq", false, 0, 0}});
    // With no delimiters the whole text is one token, still trimmed at both ends but keeping its
    // inner blank.
    ExpectTokens(StringTokenizer(L"  whole text  ", 0, nullptr), {{L"whole text", false, 0, 0}});
    EXPECT_EQ(StringTokenizer(L"", 1, L",").Count(), 0);
    EXPECT_EQ(StringTokenizer(L" , ,", 1, L",").Count(), 0);
}

// A trailing f is accepted but a leading one is not, exponents are rejected, and a lone minus
// counts as the number 0. The integer value drops the fraction: 1.5 gives 1 and -.5f gives 0.
TEST(StringTokenizer, NumericTokenRule)
{
    struct Case {
        const wchar_t* text;
        bool numeric;
        float f;
        int i;
    };
    const Case cases[] = {
        {L"1f", true, 1.0f, 1},     {L"f1", false, 0, 0},  {L"1e5", false, 0, 0},
        {L"-.5f", true, -0.5f, 0},  {L"1.5", true, 1.5f, 1}, {L"-", true, 0.0f, 0},
        {L"-12", true, -12.0f, -12}, {L"0.25", true, 0.25f, 0},
    };
    for (const Case& c : cases)
        ExpectTokens(StringTokenizer(c.text, 1, L","), {{c.text, c.numeric, c.f, c.i}});
}

} // namespace
