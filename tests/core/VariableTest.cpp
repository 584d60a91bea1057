// Variables: storing by value type, the change hook, the container's lookup.
#include "core/Variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Sets the value type at construction and counts the calls of the change hook. The tests expect
// exactly one change after one SetValue, so SetType must not run the hook.
class TypedVariable : public Variable {
public:
    TypedVariable(std::int32_t type, FourCC id = MakeFourCC("TEST")) : Variable(L"test", id, 0.0f)
    {
        SetType(type);
    }
    int changes = 0;

protected:
    void OnChanged() override { ++changes; }
};

class CountedVariable : public Variable {
public:
    CountedVariable(FourCC id, int* deleted) : Variable(L"counted", id, 0.0f), m_deleted(deleted) {}
    ~CountedVariable() override { ++*m_deleted; }

private:
    // Written by the destructor, so the counter has to outlive the container that deletes the
    // variable.
    int* m_deleted;
};

TEST(Variable, StartsAsFloatWithItsInitialValue)
{
    Variable v(L"Crossfader", MakeFourCC("MXAB"), 0.5f);
    EXPECT_EQ(v.GetType(), Variable::kFloat);
    EXPECT_EQ(v.GetValue(), 0.5f);
    EXPECT_EQ(v.GetId(), MakeFourCC("MXAB"));
    EXPECT_STREQ(v.GetName(), L"Crossfader");
}

// Integers drop the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. A float cannot hold
// 2147483647: the expected constant and the stored maximum both round to 2147483648 when compared
// as floats.
TEST(Variable, StoresByValueType)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::int32_t type;
        float in;
        float out;
    };
    const Case cases[] = {
        {Variable::kInteger, 2.9f, 2.0f},
        {Variable::kInteger, -2.9f, -2.0f},
        {Variable::kInteger, 3e9f, 2147483647.0f}, // saturates instead of overflowing
        {Variable::kInteger, -3e9f, -2147483648.0f},
        {Variable::kInteger, nan, 0.0f},
        {Variable::kFloat, 0.3f, 0.3f},
        {Variable::kBoolean, 0.3f, 1.0f},
        {Variable::kBoolean, 0.0f, 0.0f},
        {Variable::kBoolean, nan, 1.0f}, // not-a-number is not equal to 0
        {Variable::kTrigger, 0.3f, 1.0f},
        {Variable::kTrigger, -7.0f, 1.0f},
        {Variable::kTrigger, 0.0f, 0.0f},
        {7, 5.0f, 0.0f}, // unknown type: nothing stored, reads 0
    };
    for (const Case& c : cases) {
        // A new variable per case keeps the hook count at exactly 1, even for the unknown type
        // that stores nothing.
        TypedVariable v(c.type);
        v.SetValue(c.in);
        EXPECT_EQ(v.GetValue(), c.out) << "type " << c.type << " in " << c.in;
        EXPECT_EQ(v.changes, 1) << "type " << c.type;
    }
}

// The hook signals that a set happened, not that the value differs: the second 1.0 counts as well,
// which makes three.
TEST(Variable, OnChangedRunsForEverySetEvenWhenTheValueStays)
{
    TypedVariable v(Variable::kFloat);
    v.SetValue(1.0f);
    v.SetValue(1.0f);
    v.SetValue(0.0f);
    EXPECT_EQ(v.changes, 3);
}

TEST(VariableContainer, FindsTheFirstOfAnIdAndNullForAnUnknownOne)
{
    VariableContainer container;
    auto* first = new Variable(L"a", MakeFourCC("SPDA"), 1.0f);
    // Shares its id with the first variable. A duplicate is accepted, but the lookup returns the
    // one appended earlier.
    auto* second = new Variable(L"b", MakeFourCC("SPDA"), 2.0f);
    auto* other = new Variable(L"c", MakeFourCC("SPDB"), 3.0f);
    container.Append(first);
    container.Append(second);
    container.Append(other);
    EXPECT_EQ(container.FindVariable(MakeFourCC("SPDA")), first);
    EXPECT_EQ(container.FindVariable(MakeFourCC("SPDB")), other);
    EXPECT_EQ(container.FindVariable(MakeFourCC("JOGA")), nullptr);
}

TEST(VariableContainer, DeletesItsVariables)
{
    // Declared outside the inner scope because the container's destructor still adds to it.
    int deleted = 0;
    {
        VariableContainer container;
        container.Append(new CountedVariable(MakeFourCC("FXM1"), &deleted));
        container.Append(new CountedVariable(MakeFourCC("FXM2"), &deleted));
        // Clear deletes the two variables and leaves the container usable. The one appended
        // afterwards is deleted by the destructor, which makes three.
        container.Clear(false);
        EXPECT_EQ(deleted, 2);
        container.Append(new CountedVariable(MakeFourCC("FXM1"), &deleted));
    }
    EXPECT_EQ(deleted, 3);
}

} // namespace
