/*
 * Checks the values that animation properties hold: reading them from text, blending them and
 * declaring them as defaults on the two quad items. Text can be read in two ways: the
 * PropertyValue constructor takes what converts and leaves the rest at zero, while
 * ParsePropertyValue gives nothing if a field is missing. One table runs through both readings, so
 * their difference shows row by row. The item tests use the strict reading to build the values
 * they expect.
 */
#include "effects/animation/AnimationItemCustomQuad.h"
#include "effects/animation/AnimationItemProcessor.h"
#include "effects/animation/AnimationItemQuad.h"
#include "effects/animation/PropertyValue.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The four numeric slots of a value as one array, whatever its type.
std::array<float, 4> Numbers(const PropertyValue& v)
{
    // Slots the type does not use come back as 0, so two arrays can be compared whole. Bool and
    // text values yield zeros throughout; their checks rest on flag and text.
    switch (v.type) {
    case PropertyFloat:
        return {v.number, 0, 0, 0};
    case PropertyVector2:
        return {v.vector2.x, v.vector2.y, 0, 0};
    case PropertyVector3:
        return {v.vector3.x, v.vector3.y, v.vector3.z, 0};
    case PropertyVector4:
        return {v.vector4.x, v.vector4.y, v.vector4.z, v.vector4.w};
    default:
        return {0, 0, 0, 0};
    }
}

struct ParseCase {
    PropertyType type;
    const wchar_t* text;
    bool strictAccepts;
    std::array<float, 4> numbers;  // what the lenient reading gives, and the strict one when it accepts
    bool flag;
};

// Fields left over are ignored and missing ones refuse the strict reading: "1,2,3" passes as a
// Vector2, "1,2" fails as a Vector3 but leniently gives 1, 2, 0. Only a comma separates fields, so
// "1;2;3" stops after the 1. Bools need the exact word; the other spellings listed read leniently
// as false.
const ParseCase kParseCases[] = {
    {PropertyFloat, L"1.5", true, {1.5f, 0, 0, 0}, false},
    {PropertyFloat, L"-0.25xyz", true, {-0.25f, 0, 0, 0}, false},  // text after the field is ignored
    {PropertyFloat, L"abc", false, {0, 0, 0, 0}, false},
    {PropertyFloat, L"", false, {0, 0, 0, 0}, false},
    {PropertyVector2, L"1,2", true, {1, 2, 0, 0}, false},
    {PropertyVector2, L"1,2,3", true, {1, 2, 0, 0}, false},
    {PropertyVector2, L"7", false, {7, 0, 0, 0}, false},
    {PropertyVector3, L"1,-2,3.5", true, {1, -2, 3.5f, 0}, false},
    {PropertyVector3, L"1,2", false, {1, 2, 0, 0}, false},
    {PropertyVector3, L",0,", false, {0, 0, 0, 0}, false},  // "0,0,0" without its quotation marks
    {PropertyVector3, L"1;2;3", false, {1, 0, 0, 0}, false},
    {PropertyVector4, L"0.1,0.2,0.3,0.4", true, {0.1f, 0.2f, 0.3f, 0.4f}, false},
    {PropertyVector4, L"1,1,1", false, {1, 1, 1, 0}, false},
    {PropertyBool, L"true", true, {}, true},
    {PropertyBool, L"false", true, {}, false},
    {PropertyBool, L"TRUE", false, {}, false},
    {PropertyBool, L"1", false, {}, false},
    {PropertyBool, L"true ", false, {}, false},
};

TEST(PropertyValueTest, StrictParseNeedsEveryFieldWhereTheLenientReadingTakesWhatConverts)
{
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " text \"" << std::wstring(c.text) << "\"");
        // The lenient reading keeps the requested type even when nothing converts, so "abc" is a
        // float of 0.
        const PropertyValue lenient(c.type, c.text);
        EXPECT_EQ(lenient.type, c.type);
        EXPECT_EQ(Numbers(lenient), c.numbers);
        EXPECT_EQ(lenient.flag, c.flag);

        const std::optional<PropertyValue> strict = ParsePropertyValue(c.type, c.text);
        // The result has to match before it is used, because the checks below read through the
        // optional.
        ASSERT_EQ(strict.has_value(), c.strictAccepts);
        if (strict) {
            EXPECT_EQ(strict->type, c.type);
            EXPECT_EQ(Numbers(*strict), c.numbers);
            EXPECT_EQ(strict->flag, c.flag);
        }
    }
}

TEST(PropertyValueTest, TextIsTakenWholeAndUnchecked)
{
    // Commas and outer spaces stay in the text, and an empty text is a valid value, whereas an
    // empty float is refused.
    for (const wchar_t* text : {L"ADD,ONE,ZERO", L"", L" spaced out ", L"1,2,3"}) {
        const std::optional<PropertyValue> strict = ParsePropertyValue(PropertyText, text);
        ASSERT_TRUE(strict);
        EXPECT_EQ(strict->text, text);
        EXPECT_EQ(PropertyValue(PropertyText, text).text, text);
    }
}

TEST(PropertyValueTest, UnknownTypeIsRefused)
{
    // The cast makes a value outside the known types. A null text is refused as well, which is a
    // different case from an empty one.
    EXPECT_FALSE(ParsePropertyValue(static_cast<PropertyType>(6), L"1"));
    EXPECT_FALSE(ParsePropertyValue(PropertyFloat, nullptr));
}

TEST(PropertyValueTest, NewValueIsAFloatWithEverySlotEmpty)
{
    const PropertyValue v;
    EXPECT_EQ(v.type, PropertyFloat);
    EXPECT_EQ(Numbers(v), (std::array<float, 4>{}));
    EXPECT_EQ(v.vector4.w, 0.0f);
    EXPECT_FALSE(v.flag);
    EXPECT_TRUE(v.text.empty());
}

TEST(PropertyValueTest, InterpolateBlendsNumbersInSinglePrecision)
{
    // Values whose blend rounds differently in double precision.
    const float a = 0.1f, b = 1.1f, t = 0.7f;
    // The results below are compared exactly, so this has to follow the same formula in single
    // precision, with 1 - t computed as a float.
    const float expected = a * (1.0f - t) + b * t;
    // Guards the choice of numbers: if both precisions gave the same float, the test could not
    // tell them apart.
    ASSERT_NE(expected, static_cast<float>(double(a) * (1.0 - double(t)) + double(b) * double(t)));

    // The texts parse to the same floats as a and b, so one expected number serves every field of
    // every type.
    const struct {
        PropertyType type;
        const wchar_t* from;
        const wchar_t* to;
    } cases[] = {
        {PropertyFloat, L"0.1", L"1.1"},
        {PropertyVector2, L"0.1,0.1", L"1.1,1.1"},
        {PropertyVector3, L"0.1,0.1,0.1", L"1.1,1.1,1.1"},
        {PropertyVector4, L"0.1,0.1,0.1,0.1", L"1.1,1.1,1.1,1.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const PropertyValue from(c.type, c.from);
        const PropertyValue result = from.Interpolate(PropertyValue(c.type, c.to), t);
        EXPECT_EQ(result.type, c.type);
        const std::array<float, 4> n = Numbers(result);
        // Relies on the numeric types being numbered from 0 in order of size: a float is 0 and has
        // one field, a Vector4 is 3 and has four. Slots beyond the fields must stay 0.
        const int fields = c.type + 1;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(n[i], i < fields ? expected : 0.0f) << "field " << i;
        // The ends must be exact, so that a blend at factor 0 or 1 does not drift from the value
        // of either side.
        EXPECT_EQ(Numbers(from.Interpolate(PropertyValue(c.type, c.to), 0.0f)), Numbers(from));
        EXPECT_EQ(Numbers(from.Interpolate(PropertyValue(c.type, c.to), 1.0f)), Numbers(PropertyValue(c.type, c.to)));
    }
}

TEST(PropertyValueTest, InterpolateGivesBoolAndTextTheTargetWhateverTheFactor)
{
    // Factor 0 is the telling case: the target already shows before any of the way has been
    // covered. This is why a bool or text in an interpolating span switches at its very start.
    for (float t : {0.0f, 0.25f, 1.0f}) {
        EXPECT_TRUE(PropertyValue(PropertyBool, L"false").Interpolate(PropertyValue(PropertyBool, L"true"), t).flag);
        EXPECT_FALSE(PropertyValue(PropertyBool, L"true").Interpolate(PropertyValue(PropertyBool, L"false"), t).flag);
        EXPECT_EQ(PropertyValue(PropertyText, L"a").Interpolate(PropertyValue(PropertyText, L"b"), t).text, L"b");
    }
}

struct Declaration {
    std::wstring name;
    PropertyType type;
    const wchar_t* defaultText;
};

void ExpectDeclarations(AnimationItem& item, const std::vector<Declaration>& expected)
{
    // The count is checked first, since the loop moves the iterator once for each expected entry
    // without testing for the end.
    ASSERT_EQ(item.properties.GetCount(), static_cast<int>(expected.size()));
    IteratorPtr<AnimationItemProperty> it(item.properties.CreateIterator());
    for (const Declaration& d : expected) {
        SCOPED_TRACE(testing::Message() << std::wstring(d.name));
        const AnimationItemProperty* p = it->Current();
        EXPECT_EQ(p->name, d.name);
        EXPECT_EQ(p->value.type, d.type);
        // Parsed strictly, so a default mistyped in the expected list fails here and does not
        // quietly read as zeros.
        const std::optional<PropertyValue> value = ParsePropertyValue(d.type, d.defaultText);
        ASSERT_TRUE(value);
        EXPECT_EQ(Numbers(p->value), Numbers(*value));
        EXPECT_EQ(p->value.flag, value->flag);
        EXPECT_EQ(p->value.text, value->text);
        // Compares addresses: looking up the name has to lead to this very property, which would
        // fail if another one of the same name were found in its place.
        EXPECT_EQ(item.FindProperty(d.name), p);
        it->Next();
    }
}

TEST(PropertyValueTest, SimpleQuadDeclaresItsPropertiesInOrder)
{
    AnimationItemQuad quad(L"q");
    // The kind tells the two item types apart: 0 here, 1 for the custom quad.
    EXPECT_EQ(quad.kind, 0);
    EXPECT_EQ(quad.name, L"q");
    ExpectDeclarations(quad, {
                                 {L"Visible", PropertyBool, L"true"},
                                 {L"Pos", PropertyVector3, L"0,0,0"},
                                 {L"Size", PropertyVector2, L"2,2"},
                                 {L"Rotation", PropertyVector3, L"0,0,0"},
                                 {L"RGBA", PropertyVector4, L"1,1,1,1"},
                                 {L"BlendingMode", PropertyText, L"ADD,ONE,ZERO"},
                                 {L"ColorCombinationMode", PropertyText, L"REPLACE,TEXTURE_COLOR"},
                                 {L"AlphaCombinationMode", PropertyText, L"REPLACE,TEXTURE_ALPHA"},
                             });
    EXPECT_FALSE(quad.FindProperty(L"pos"));  // names compare exactly
    // V1 is declared by the custom quad, so its absence here shows that each type has its own set.
    EXPECT_FALSE(quad.FindProperty(L"V1"));
}

TEST(PropertyValueTest, CustomQuadDeclaresItsPropertiesInOrder)
{
    AnimationItemCustomQuad quad(L"c");
    EXPECT_EQ(quad.kind, 1);
    // Unlike the simple quad, this one declares neither Pos nor Size but has a Translation; the
    // colour and mode defaults at the end are the same for both.
    ExpectDeclarations(quad, {
                                 {L"Visible", PropertyBool, L"true"},
                                 {L"V1", PropertyVector3, L"-1,1,0"},
                                 {L"V2", PropertyVector3, L"1,1,0"},
                                 {L"V3", PropertyVector3, L"-1,-1,0"},
                                 {L"V4", PropertyVector3, L"1,-1,0"},
                                 {L"T1", PropertyVector2, L"0,0"},
                                 {L"T2", PropertyVector2, L"1,0"},
                                 {L"T3", PropertyVector2, L"0,1"},
                                 {L"T4", PropertyVector2, L"1,1"},
                                 {L"Translation", PropertyVector3, L"0,0,0"},
                                 {L"Rotation", PropertyVector3, L"0,0,0"},
                                 {L"RGBA", PropertyVector4, L"1,1,1,1"},
                                 {L"BlendingMode", PropertyText, L"ADD,ONE,ZERO"},
                                 {L"ColorCombinationMode", PropertyText, L"REPLACE,TEXTURE_COLOR"},
                                 {L"AlphaCombinationMode", PropertyText, L"REPLACE,TEXTURE_ALPHA"},
                             });
}

} // namespace
