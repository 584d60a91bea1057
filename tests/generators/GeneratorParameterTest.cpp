/*
 * Checks how generator parameters take their values from text and how animated colours turn time
 * into a colour. The parsing tests are mostly tables that compare the returned result and the
 * stored values separately, because a parse that fails part way still keeps the components it has
 * read. The colour tests depend on two scripted inputs: the random numbers must be scripted before
 * a colour is constructed, and the fake system time must be set before a colour is read.
 */
#include "core/Rand15.h"
#include "generators/GeneratorColor.h"
#include "generators/GeneratorParameter.h"
#include "generators/NumberList.h"

#include "tests/support/DecimalCommaLocale.h"
#include "tests/support/FakeSysTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Each wide character is cut to one char, which is enough for the ASCII texts of the tables here;
// the result only labels failures.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

void ExpectColor(const Vector4& got, const Vector4& expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(got.x, expected.x, tolerance);
    EXPECT_NEAR(got.y, expected.y, tolerance);
    EXPECT_NEAR(got.z, expected.z, tolerance);
    EXPECT_NEAR(got.w, expected.w, tolerance);
}

// A colour whose animation starts at phase 0.
GeneratorColor ColorAtPhaseZero(const wchar_t* mode)
{
    // The phase is drawn in the constructor, so the script has to be in place before the colour is
    // made. Parse only picks the mode afterwards, with the script already emptied.
    ScriptRand15({0});
    GeneratorColor color(0.1f, 0.2f, 0.3f, 0.4f);
    ScriptRand15({});
    EXPECT_TRUE(color.Parse(mode));
    return color;
}

} // namespace

TEST(GeneratorParameterTest, NumbersMatchLikeTheCFormattedInput)
{
    struct Case {
        int components; // 1 value, 2 or 3 a vector
        const wchar_t* text;
        bool parsed;
        float x, y, z; // after parsing from (7, 8, 9)
    };
    // Reading stops at the first component that does not match, and the later ones keep their old
    // values: "1,nan,3" stores x = 1, then fails and leaves y = 8 and z = 9. A number outside the
    // float range counts as no match.
    const Case cases[] = {
        {1, L"2.5 times", true, 2.5f, 8, 9},
        {1, L"  -3", true, -3, 8, 9},
        {1, L"fast", false, 7, 8, 9},
        {1, L"", false, 7, 8, 9},
        {1, L"inf", false, 7, 8, 9},
        {1, L"nan", false, 7, 8, 9},
        {1, L"1e39", false, 7, 8, 9},   // beyond the float range
        {1, L"3e38", true, 3e38f, 8, 9},
        {1, L"0x10", true, 0, 8, 9},    // the reader stops after the "0"
        {2, L" 1, 2", true, 1, 2, 9},   // blanks before each number
        {2, L"1 ,2", false, 1, 8, 9},   // but a comma must follow at once
        {2, L"1,2,3", true, 1, 2, 9},   // text after the last number is ignored
        {2, L"1;2", false, 1, 8, 9},
        {3, L"1,2", false, 1, 2, 9},    // the components read are kept
        {3, L"1,2,3", true, 1, 2, 3},
        {3, L"1,nan,3", false, 1, 8, 9},
        {3, L"1,2,1e39", false, 1, 2, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.components << " of \"" << Narrow(c.text) << "\"");
        GeneratorValue value(7);
        GeneratorVector2D v2(7, 8);
        GeneratorVector3D v3(7, 8, 9);
        // A row with one component never touches y and z, so they start at the 8 and 9 that the
        // table expects for unread components.
        float x = 0, y = 8, z = 9;
        bool parsed = false;
        if (c.components == 1) {
            parsed = value.Parse(c.text);
            x = value.value;
        } else if (c.components == 2) {
            parsed = v2.Parse(c.text);
            x = v2.x, y = v2.y;
        } else {
            parsed = v3.Parse(c.text);
            x = v3.x, y = v3.y, z = v3.z;
        }
        EXPECT_EQ(parsed, c.parsed);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
        EXPECT_FLOAT_EQ(z, c.z);
    }
}

TEST(GeneratorParameterTest, KindsAndStrings)
{
    EXPECT_EQ(GeneratorValue(0).GetKind(), 0);
    EXPECT_EQ(GeneratorVector2D(0, 0).GetKind(), 1);
    EXPECT_EQ(GeneratorVector3D(0, 0, 0).GetKind(), 2);
    EXPECT_EQ(GeneratorColor(0, 0, 0, 1).GetKind(), 4);
    GeneratorString text(L"default");
    EXPECT_EQ(text.GetKind(), 5);
    // A string takes the whole text as it is, with the outer blanks and the equals sign.
    EXPECT_TRUE(text.Parse(L" any = text "));
    EXPECT_EQ(text.value, L" any = text ");
}

TEST(GeneratorParameterTest, IntegerPairsTakeAnOptionalLastSuffix)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* suffix;
        int read;
        int a, b; // from (-1, -1)
    };
    // The suffix is required after the first number and optional after the last. With "%", "50,25"
    // stops after 50 because a comma stands where the suffix should be, so one number is read and
    // b stays -1. A number too large for 32 bits is not stored at all, and "1,2.5" ends its second
    // number at the point.
    const Case cases[] = {
        {L"50%,25%", L"%", 2, 50, 25},  {L"50%,25", L"%", 2, 50, 25}, {L"50,25", L"%", 1, 50, -1},
        {L"640,480", L"", 2, 640, 480}, {L" 1, -2", L"", 2, 1, -2},   {L"1,2.5", L"", 2, 1, 2},
        {L"99999999999,1", L"", 0, -1, -1}, {L"0x10,4", L"", 1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        std::int32_t a = -1, b = -1;
        EXPECT_EQ(ReadInts(c.text, {&a, &b}, c.suffix), c.read);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
}

TEST(GeneratorParameterTest, ReadsThePointUnderADecimalCommaLocale)
{
    // Under this locale a reader that follows the locale would take "0,5" as one half and stop
    // "0.5" at the point. Both texts must read as they do elsewhere.
    DecimalCommaLocale comma;
    if (!comma.IsActive())
        GTEST_SKIP() << comma.Reason();
    GeneratorValue value(7);
    EXPECT_TRUE(value.Parse(L"0.5"));
    EXPECT_FLOAT_EQ(value.value, 0.5f);
    GeneratorVector2D v(7, 8);
    EXPECT_TRUE(v.Parse(L"0,5")) << "the comma separates the two numbers";
    EXPECT_FLOAT_EQ(v.x, 0);
    EXPECT_FLOAT_EQ(v.y, 5);
}

TEST(GeneratorColorTest, ParsesNumbersOrAnExactModeWord)
{
    GeneratorColor color(0.1f, 0.2f, 0.3f, 0.4f);
    // Three numbers make the colour opaque: the alpha of 0.4 from the constructor becomes 1.
    EXPECT_TRUE(color.Parse(L"1,0.5,0"));
    ExpectColor(color.GetColor(), {1, 0.5f, 0, 1});
    EXPECT_EQ(color.GetMode(), GeneratorColor::kFixed);

    EXPECT_TRUE(color.Parse(L"0.25,0.5,0.75,0.5"));
    ExpectColor(color.GetColor(), {0.25f, 0.5f, 0.75f, 0.5f});

    EXPECT_TRUE(color.Parse(L"Rainbow"));
    EXPECT_EQ(color.GetMode(), GeneratorColor::kRainbow);
    EXPECT_TRUE(color.IsAnimated());
    // The animation does not overwrite the numbers parsed last; they stay readable as the fixed
    // colour.
    ExpectColor(color.GetFixedColor(), {0.25f, 0.5f, 0.75f, 0.5f});

    EXPECT_TRUE(color.Parse(L"2,2,2")) << "numbers keep the mode";
    EXPECT_EQ(color.GetMode(), GeneratorColor::kRainbow);

    struct Word {
        const wchar_t* text;
        bool parsed;
        std::int32_t mode; // from kRainbow
    };
    // The word is compared with its case, after leading blanks and up to the next blank. The comma
    // in "Rainbow," therefore belongs to the word and spoils the match. A failed parse leaves the
    // mode as it was.
    const Word words[] = {
        {L"FastRainbow", true, GeneratorColor::kFastRainbow},
        {L"Blue", true, GeneratorColor::kBlue},
        {L"Red", true, GeneratorColor::kRed},
        {L"  Green and more", true, GeneratorColor::kGreen},
        {L"rainbow", false, GeneratorColor::kRainbow},
        {L"Rainbow,", false, GeneratorColor::kRainbow},
        {L"nan,nan,nan", false, GeneratorColor::kRainbow},
        {L"", false, GeneratorColor::kRainbow},
    };
    for (const Word& w : words) {
        SCOPED_TRACE(Narrow(w.text));
        GeneratorColor c(0, 0, 0, 1);
        ASSERT_TRUE(c.Parse(L"Rainbow"));
        EXPECT_EQ(c.Parse(w.text), w.parsed);
        EXPECT_EQ(c.GetMode(), w.mode);
    }

    GeneratorColor partial(0.1f, 0.2f, 0.3f, 0.4f);
    // Two numbers are too few, yet both are stored, while blue and alpha keep the values of the
    // constructor.
    EXPECT_FALSE(partial.Parse(L"1,0.5"));
    ExpectColor(partial.GetFixedColor(), {1, 0.5f, 0.3f, 0.4f});
    EXPECT_FALSE(partial.IsAnimated());
}

TEST(GeneratorColorTest, AnimatedColoursFollowTheSystemClock)
{
    ScopedFakeSysTime clock(3000);
    // The time of 3 s falls on key 3 and weighs 3 / 6 towards key 4, which gives the half green.
    ExpectColor(ColorAtPhaseZero(L"Rainbow").GetColor(), {0, 0.5f, 1, 1});
    clock->Set(0);
    ExpectColor(ColorAtPhaseZero(L"Rainbow").GetColor(), {1, 0, 0, 1});
    ExpectColor(ColorAtPhaseZero(L"FastRainbow").GetColor(), {1, 0.5f, 1, 1});

    // At t = 0 the cosines are 1; 2t and 1.5t reach π at about 1571 and 2094 ms.
    struct Range {
        const wchar_t* mode;
        std::uint32_t lowMs;
        Vector4 high, low;
    };
    const Range ranges[] = {
        {L"Blue", 1571, {0.4f, 0, 1, 1}, {0, 0, 1, 1}},
        {L"Red", 1571, {1, 0.3f, 0, 1}, {1, 0, 0, 1}},
        {L"Green", 2094, {0, 1, 0.5f, 1}, {0, 1, 0, 1}},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(Narrow(r.mode));
        const GeneratorColor color = ColorAtPhaseZero(r.mode);
        // From the second row on, the colour was made while the clock stood at the previous row's
        // lowMs. It still shows its high colour at 0, so the clock counts when the colour is read,
        // not when it is made.
        clock->Set(0);
        ExpectColor(color.GetColor(), r.high);
        clock->Set(r.lowMs);
        ExpectColor(color.GetColor(), r.low, 1e-5f);
    }
}

TEST(GeneratorColorTest, EachColourHasItsOwnPhase)
{
    ScopedFakeSysTime clock(0);
    // The numbers are used up in the order of construction: late gets 4096 and early gets 0.
    ScriptRand15({4096, 0});
    GeneratorColor late(0, 0, 0, 1), early(0, 0, 0, 1);
    ScriptRand15({});
    ASSERT_TRUE(late.Parse(L"Rainbow"));
    ASSERT_TRUE(early.Parse(L"Rainbow"));
    // A phase of 2.5 s lies between keys 2 and 3, weighted by 2.5 / 6.
    ExpectColor(late.GetColor(), {0, 1, 2.5f / 6.0f, 1}, 1e-5f);
    ExpectColor(early.GetColor(), {1, 0, 0, 1});
}
