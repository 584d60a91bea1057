// Trace front ends and the typed formatter behind them.
#include "core/Rand15.h"
#include "core/Trace.h"
#include "core/ValueTypes.h"
#include "core/text/WideFormat.h"
#include "tests/support/DecimalCommaLocale.h"
#include "tests/support/ScopedTrace.h"

#include <gtest/gtest.h>

#include <clocale>
#include <set>

namespace {

// The test framework builds a new fixture for each test, so the recorded lines start out empty.
class TraceFixture : public ::testing::Test {
protected:
    ScopedTrace<> trace;
};

// The return value is the length after the cut, not the 5000 characters asked for. In the narrow
// case the exclamation mark lies past the limit and is lost with the rest.
TEST_F(TraceFixture, MessagesAreCutAt4095Characters)
{
    const std::wstring big(5000, L'x');
    EXPECT_EQ(TraceLog(L"%ls", big), 4095);
    ASSERT_EQ(trace->LogLines().size(), 1u);
    EXPECT_EQ(trace->LogLines()[0], std::wstring(4095, L'x'));

    const std::string narrowBig(5000, 'y');
    EXPECT_EQ(TraceDebugNarrow("%s!", narrowBig), 4095);
    ASSERT_EQ(trace->DebugLines().size(), 1u);
    EXPECT_EQ(trace->DebugLines()[0], std::wstring(4095, L'y'));
}

TEST_F(TraceFixture, DebugAndLogGoToTheirOwnChannels)
{
    TraceDebug(L"debug %d", 1);
    TraceLog(L"log %ls", std::wstring(L"two"));
    TraceDebugNarrow("narrow %s %d", "three", 3);
    EXPECT_EQ(trace->DebugLines(), (std::vector<std::wstring>{L"debug 1", L"narrow three 3"}));
    EXPECT_EQ(trace->LogLines(), (std::vector<std::wstring>{L"log two"}));
}

TEST(TraceWithoutService, FrontEndsReturnZero)
{
    // Guards the precondition: with a service left installed by another test, the zeros below
    // would prove nothing.
    ASSERT_EQ(Trace::Get(), nullptr);
    EXPECT_EQ(TraceLog(L"nobody %d", 1), 0);
    EXPECT_EQ(TraceDebug(L"nobody"), 0);
    EXPECT_EQ(TraceDebugNarrow("nobody"), 0);
}

// The argument's own type decides how it is read, so %s takes wide and narrow text alike. A
// missing argument prints as nothing, and %n prints nothing but uses up its argument, so the 5 is
// skipped and %d shows 6. The value 0.125 is exact in binary, and its tie rounds to the even
// digit, 0.12.
TEST(WideFormat, ConversionsFollowTheArguments)
{
    int value = 0;
    const void* pointer = &value;
    wchar_t expectedPointer[32];
    // The address differs between runs, so the expected text is built here: sixteen upper-case hex
    // digits with leading zeros.
    std::swprintf(expectedPointer, 32, L"%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
    struct Case {
        std::wstring got;
        std::wstring expected;
    };
    const Case cases[] = {
        {FormatWideString(L"%ls|%s|%S", L"a", std::wstring(L"b"), wxString(L"c")), L"a|b|c"},
        {FormatWideString(L"%s %hs", "narrow\xE9", "x"), L"narrow\u00e9 x"},
        {FormatWideString(L"%08X", -1), L"FFFFFFFF"},
        {FormatWideString(L"%08X", 0x2A), L"0000002A"},
        {FormatWideString(L"%016X", pointer), expectedPointer},
        {FormatWideString(L"%d %ld %lld %u", 7, 8L, -9LL, 10u), L"7 8 -9 10"},
        {FormatWideString(L"%f %3.3f %.2f", 1.5, 2.0f, 0.125), L"1.500000 2.000 0.12"},
        {FormatWideString(L"%5d|%-4d|%03d", 42, 7, 5), L"   42|7   |005"},
        {FormatWideString(L"%-5ls|%5ls|%.2ls", L"ab", L"cd", L"efgh"), L"ab   |   cd|ef"},
        {FormatWideString(L"100%% %c", L'z'), L"100% z"},
        {FormatWideString(L"%ls", static_cast<const wchar_t*>(nullptr)), L"(null)"},
        {FormatWideString(L"%d and %d", 1), L"1 and "},
        {FormatWideString(L"%n%d", 5, 6), L"6"},
        {FormatWideString(L"%.2X", 0xAB), L"AB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(WideFormat, FixedBufferIsCutAndTerminated)
{
    // Room for five characters and the terminator, so abc-12345 is cut to abc-1 and the result is
    // 5 without the terminator.
    wchar_t buffer[6];
    EXPECT_EQ(FormatWide(buffer, 6, L"%ls-%d", L"abc", 12345), 5u);
    EXPECT_STREQ(buffer, L"abc-1");
}

TEST(WideFormat, NumbersUseThePointWhateverTheProcessLocale)
{
    DecimalCommaLocale comma;
    // If the locale could not be set, the check below would pass without testing anything.
    ASSERT_TRUE(comma.IsActive()) << comma.Reason();
    EXPECT_EQ(FormatWideString(L"%f", 0.5), L"0.500000");
}

TEST(Rand15, StaysInRangeAndRepeatsUnderASeed)
{
    SeedRand15(12345);
    std::vector<int> first;
    std::set<int> distinct;
    for (int i = 0; i < 5000; ++i) {
        const int v = Rand15();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kRand15Max);
        first.push_back(v);
        distinct.insert(v);
    }
    // Range checks alone would accept a generator stuck on a few values; this demands wide variety
    // among the 5000 draws.
    EXPECT_GT(distinct.size(), 3000u);
    SeedRand15(12345);
    for (int v : first)
        ASSERT_EQ(Rand15(), v);
    // The classic generator's first value for seed 1.
    SeedRand15(1);
    EXPECT_EQ(Rand15(), 41);
}

TEST(Rand15, ScriptedValuesWrapRound)
{
    ScriptRand15({5, 40000, 7});
    EXPECT_EQ(Rand15(), 5);
    // The maximum doubles as a bit mask here, so a scripted value too large for the range is
    // reduced and not rejected.
    EXPECT_EQ(Rand15(), 40000 & kRand15Max);
    EXPECT_EQ(Rand15(), 7);
    EXPECT_EQ(Rand15(), 5);
    // An empty script hands control back to the seeded generator. Left in place, the script would
    // feed later tests in the same process.
    ScriptRand15({});
    SeedRand15(1);
    EXPECT_EQ(Rand15(), 41);
}

TEST(ValueTypes, VectorArithmeticAndSizes)
{
    const Vector4 v(1, 2, 3, 4);
    // Division works component by component: 1/2, 2/2, 3/2 and 4/2.
    EXPECT_EQ(v / Vector4(2, 2, 2, 2), Vector4(0.5f, 1, 1.5f, 2));
    EXPECT_EQ(v * 2.0f, Vector4(2, 4, 6, 8));
    EXPECT_EQ(v - Vector4(4, 3, 2, 1), Vector4(-3, -1, 1, 3));
    EXPECT_EQ(v + 1.0f, Vector4(2, 3, 4, 5));
    Vector4 w;
    EXPECT_EQ(w.Set(9, 8, 7, 6), Vector4(9, 8, 7, 6));
    EXPECT_TRUE(IntSize(3, 4) != IntSize(4, 3));
    EXPECT_TRUE(IntSize3(1, 2, 3) == IntSize3(1, 2, 3));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((MonitorResolution{1920, 1080}.ToString()), L"1920x1080");
}

} // namespace
