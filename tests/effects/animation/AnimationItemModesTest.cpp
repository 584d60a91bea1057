// The mode texts of the quad items read into blending and stage operations,
// or refused so that the item is not drawn.
#include "effects/animation/AnimationItemModes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Codes in the order of the record's fields; empty for a refused text.
using Codes = std::vector<int>;

// A blending that was read gives three codes, so even one with every code 0 differs from a refused
// text, which gives none.
Codes Of(const std::optional<GPU::Blending>& b)
{
    return b ? Codes{b->operation, b->sourceFactor, b->destinationFactor} : Codes{};
}
// Serves the colour and the alpha operations, whose records both have three argument fields. For a
// blending the overload above wins, as it is no template.
template <class Operation> Codes Of(const std::optional<Operation>& o)
{
    return o ? Codes{o->operation, o->argument1, o->argument2, o->argument3} : Codes{};
}

struct Case {
    std::wstring text;
    Codes codes;
};

// The type `parse` returns picks the Of overload, so one loop serves all three parsers. EXPECT_EQ
// lets the later cases run after a mismatch, and the text tells which case failed.
template <class Parse> void ExpectAll(Parse parse, const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(Of(parse(c.text)), c.codes) << testing::Message() << c.text;
}

// Blanks around a token are dropped and empty tokens skipped, so the spaced text with the double
// comma still gives 0, 4, 5. Names are case-sensitive, and tokens after the third are ignored.
// Code 2 is DST_COLOR as a source but SRC_COLOR as a destination.
TEST(AnimationItemModesTest, BlendingNeedsAnOperationAndBothFactors)
{
    ExpectAll(ParseBlendingMode, {
                                     {L"ADD,ONE,ZERO", {0, 1, 0}},
                                     {L"ADD,ONE", {}},
                                     {L"add,one,zero", {}},
                                     {L"", {}},
                                     {L" ADD , SRC_ALPHA ,, ONE_MINUS_SRC_ALPHA ", {0, 4, 5}},
                                     {L"REVERSE_SUBTRACT,DST_COLOR,SRC_COLOR", {2, 2, 2}},
                                     {L"MAXIMUM,ONE_MINUS_DST_ALPHA,ONE_MINUS_SRC_COLOR,MORE", {4, 7, 3}},
                                     {L"MINIMUM,DST_ALPHA,DST_ALPHA", {3, 6, 6}},
                                     {L"SUBTRACT,ONE_MINUS_DST_COLOR,ONE", {1, 3, 1}},
                                     // Each side names the other side's colour.
                                     {L"ADD,SRC_COLOR,ZERO", {}},
                                     {L"ADD,ONE,DST_COLOR", {}},
                                     {L"MULTIPLY,ONE,ZERO", {}},
                                 });
}

// An argument left out reads as 0, which is also the code of TEXTURE_COLOR, so REPLACE with one
// argument gives 0, 0, 0, 0. A second or third argument that is present must be a known name,
// while a fifth token is ignored.
TEST(AnimationItemModesTest, ColourOperationsTakeOneToThreeArguments)
{
    ExpectAll(ParseColorCombinationMode, {
                                             {L"REPLACE,TEXTURE_COLOR", {0, 0, 0, 0}},
                                             {L"REPLACE,TEXTURE_COLOR,PREVIOUS_COLOR", {0, 0, 2, 0}},
                                             {L"MULTIPLY,TEXTURE_COLOR,PREVIOUS_COLOR", {2, 0, 2, 0}},
                                             {L"SUBTRACT,PREVIOUS_ALPHA,TEXTURE_ALPHA,PREVIOUS_COLOR", {3, 3, 1, 2}},
                                             {L"ADD,TEXTURE_ALPHA,PREVIOUS_COLOR,TEXTURE_COLOR,MORE", {1, 1, 2, 0}},
                                             {L"MODULATE,TEXTURE_COLOR", {}},
                                             {L"REPLACE", {}},
                                             {L"REPLACE,TEXTURE_COLOR,BOGUS", {}},
                                             {L"REPLACE,TEXTURE_COLOR,PREVIOUS_COLOR,BOGUS", {}},
                                             {L"replace,texture_color", {}},
                                         });
}

// Arguments are numbered apart from the colour ones: TEXTURE_ALPHA is 0 and PREVIOUS_ALPHA 1 here,
// against 1 and 3 there. A fourth token is ignored and the last code stays 0. Empty tokens do not
// count as arguments, so "REPLACE,," is refused.
TEST(AnimationItemModesTest, AlphaOperationsTakeOneOrTwoArguments)
{
    ExpectAll(ParseAlphaCombinationMode, {
                                             {L"REPLACE,TEXTURE_ALPHA", {0, 0, 0, 0}},
                                             {L"MULTIPLY,PREVIOUS_ALPHA,TEXTURE_ALPHA", {2, 1, 0, 0}},
                                             {L"ADD,TEXTURE_ALPHA,PREVIOUS_ALPHA,ANYTHING", {1, 0, 1, 0}},
                                             {L"REPLACE,TEXTURE_COLOR", {}},
                                             {L"SUBTRACT,TEXTURE_ALPHA", {}},
                                             {L"REPLACE,,", {}},
                                         });
}

} // namespace
