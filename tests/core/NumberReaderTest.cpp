/*
 * Runs tables of texts through the number readers, each row giving whether a number is read, its
 * value and where it ends. Every row goes through both forms of a reader: the plain one answers a
 * failure with 0, the Try one with false and an untouched variable. A last test repeats the
 * decimal point rule under a locale that writes a comma, where a reader that follows the locale
 * would behave differently.
 */
#include "core/text/NumberReader.h"

#include "tests/support/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <cwchar>

namespace {

struct Case {
    const wchar_t* text;
    bool read;
    double value;
    int endOffset; // where the number ends; 0 when nothing was read
};

// Each wide character becomes a single char, which is enough for a failure label but does not
// preserve text outside ASCII.
std::string Describe(const wchar_t* text) { return "text \"" + std::string(text, text + std::wcslen(text)) + "\""; }

} // namespace

TEST(NumberReader, DoublesAreDecimalAndFinite)
{
    // Offsets count from the start of the text, blanks and sign included: three blanks, the minus
    // and one digit make 5 for the third row.
    const Case cases[] = {
        {L"0", true, 0.0, 1},
        {L"0.25x", true, 0.25, 4},
        {L" \t\n-3", true, -3.0, 5},
        {L"+.5", true, 0.5, 3},
        {L"5.", true, 5.0, 2},
        {L"1e3", true, 1000.0, 3},
        {L"2E-2,", true, 0.02, 4},
        {L"1e", true, 1.0, 1},      // an exponent without digits stays unread
        {L"1e+", true, 1.0, 1},
        {L"010", true, 10.0, 3},    // no octal
        {L"0x10", true, 0.0, 1},    // no hexadecimal: stops after the "0"
        {L"99999999999", true, 99999999999.0, 11},
        {L"1e-400", true, 0.0, 6},  // underflow is a tiny number, not an error
        {L"1e999", false, 0.0, 0},
        {L"-1e999", false, 0.0, 0},
        {L"nan", false, 0.0, 0},
        {L"inf", false, 0.0, 0},
        {L"-infinity", false, 0.0, 0},
        {L"abc", false, 0.0, 0},
        {L"", false, 0.0, 0},
        {L"-", false, 0.0, 0},
        {L".", false, 0.0, 0},
        {L"+-1", false, 0.0, 0},
        {L"\u00a01", false, 0.0, 0}, // only the C blanks are skipped
        {L"1,5", true, 1.0, 1},      // the point is the only decimal separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.text));
        // Starts as null, so the offset check also proves that a failed read sets it, namely to
        // the start of the text.
        const wchar_t* end = nullptr;
        EXPECT_DOUBLE_EQ(ReadFiniteDouble(c.text, &end), c.value);
        EXPECT_EQ(end - c.text, c.endOffset);

        // No row expects -7, so any write by a failed read would show.
        double value = -7.0;
        const wchar_t* tryEnd = nullptr;
        EXPECT_EQ(TryReadFiniteDouble(c.text, value, &tryEnd), c.read);
        EXPECT_DOUBLE_EQ(value, c.read ? c.value : -7.0) << "a failed read keeps the value";
        EXPECT_EQ(tryEnd, end);
    }
    EXPECT_EQ(ReadFiniteDouble(L"12"), 12.0) << "end is optional";
    EXPECT_EQ(ReadFiniteDouble(nullptr), 0.0);
}

TEST(NumberReader, IntegersAreDecimalAndThirtyTwoBits)
{
    // A number outside the 32-bit range is not clamped but refused: 2147483647 is read, while
    // 2147483648 gives 0 with the end at the start of the text.
    const Case cases[] = {
        {L"0", true, 0, 1},
        {L"  42abc", true, 42, 4},
        {L"-17", true, -17, 3},
        {L"+8", true, 8, 2},
        {L"010", true, 10, 3},
        {L"0x10", true, 0, 1},
        {L"12.9", true, 12, 2},
        {L"2147483647", true, 2147483647.0, 10},
        {L"-2147483648", true, -2147483648.0, 11},
        {L"000000000000002", true, 2, 15}, // leading zeros do not count towards the range
        {L"2147483648", false, 0, 0},
        {L"-2147483649", false, 0, 0},
        {L"99999999999", false, 0, 0},
        {L"99999999999999999999999", false, 0, 0},
        {L"nan", false, 0, 0},
        {L"-", false, 0, 0},
        {L"", false, 0, 0},
        {L"e5", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.text));
        const wchar_t* end = nullptr;
        // The cast loses nothing, because a double holds every 32-bit integer exactly.
        EXPECT_EQ(ReadDecimalInt(c.text, &end), static_cast<std::int32_t>(c.value));
        EXPECT_EQ(end - c.text, c.endOffset);

        std::int32_t value = -7;
        EXPECT_EQ(TryReadDecimalInt(c.text, value), c.read);
        EXPECT_EQ(value, c.read ? static_cast<std::int32_t>(c.value) : -7);
    }
}

TEST(NumberReader, ReadsThePointUnderADecimalCommaLocale)
{
    DecimalCommaLocale comma;
    if (!comma.IsActive())
        GTEST_SKIP() << comma.Reason();
    const wchar_t* end = nullptr;
    EXPECT_DOUBLE_EQ(ReadFiniteDouble(L"0.5", &end), 0.5);
    EXPECT_EQ(*end, L'\0');
    // A reader that obeyed the locale would return 0.5 here. This one must stop at the comma with
    // 0.
    EXPECT_DOUBLE_EQ(ReadFiniteDouble(L"0,5", &end), 0.0);
    EXPECT_EQ(*end, L',');
}
