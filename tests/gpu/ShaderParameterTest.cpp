// Shader parameters without a device: clones keep their class and value,
// array parameters keep the caller's floats, and the profile table.
#include "gpu/d3d/ShaderHLSL.h"
#include "gpu/shaders/ShaderParameter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace GPU;

// Exercises parameters as plain objects in three steps: cloning through the base class, narrowing
// a name to one byte per character, and turning a profile string into a level. The clone test
// first compares each copy with its source through the ShaderParameter interface, then clones
// again and casts to the derived classes to read the stored values. The other two tests pair fixed
// inputs with expected results.
TEST(ShaderParameter, ClonesKeepKindValueAndNames)
{
    float floats[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Matrix4x4 matrix;
    // Off the diagonal, so a clone that dropped the value or swapped row and column would not read
    // 9 at (2, 1).
    matrix(2, 1) = 9;
    const ShaderFloat f(L"f", 0.5f);
    const ShaderFloat3 f3(L"f3", Vector3(1, 2, 3));
    const ShaderFloat4 f4(L"f4", Vector4(1, 2, 3, 4));
    const ShaderFloat2Array a2(L"a2", floats, 3);
    const ShaderMatrix4x4 m(L"m", matrix);
    const ShaderTransformationMatrix t(L"t", kSelectWorldProjectionTransposed);
    // Runs parallel to kinds below: entry i there is the kind expected of entry i here, so both
    // must keep the same order.
    const ShaderParameter* const all[] = {&f, &f3, &f4, &a2, &m, &t};
    const ShaderParameterKind kinds[] = {kParameterFloat,       kParameterFloat3,    kParameterFloat4,
                                         kParameterFloat2Array, kParameterMatrix4x4, kParameterTransformationMatrix};
    for (std::size_t i = 0; i < std::size(all); ++i) {
        const std::unique_ptr<ShaderParameter> clone(all[i]->Clone());
        EXPECT_EQ(clone->GetKind(), kinds[i]);
        EXPECT_EQ(clone->GetName(), all[i]->GetName());
        EXPECT_EQ(clone->GetNarrowName(), all[i]->GetNarrowName());
    }
    const std::unique_ptr<ShaderParameter> fc(f.Clone()), f3c(f3.Clone()), a2c(a2.Clone()), mc(m.Clone()),
        tc(t.Clone());
    const float* v = static_cast<ShaderVectorParameter&>(*fc).GetValues();
    // A vector parameter exposes four floats whatever its kind; the components a float or float3
    // does not set must read as zero.
    EXPECT_EQ((std::vector<float>(v, v + 4)), (std::vector<float>{0.5f, 0, 0, 0}));
    v = static_cast<ShaderVectorParameter&>(*f3c).GetValues();
    EXPECT_EQ((std::vector<float>(v, v + 4)), (std::vector<float>{1, 2, 3, 0}));
    // Arrays refer to the caller's floats, never a copy.
    EXPECT_EQ(static_cast<ShaderArrayParameter&>(*a2c).GetData(), floats);
    // Three elements of two floats each make 6, although the caller's array holds 8.
    EXPECT_EQ(static_cast<ShaderArrayParameter&>(*a2c).GetFloatCount(), 6u);
    EXPECT_EQ(static_cast<ShaderMatrix4x4&>(*mc).GetValue()(2, 1), 9);
    EXPECT_EQ(static_cast<ShaderTransformationMatrix&>(*tc).GetSelector(), kSelectWorldProjectionTransposed);
}

TEST(ShaderParameter, NarrowNameTurnsCharactersOutsideLatin1IntoQuestionMarks)
{
    // U+00FC fits in one byte and stays 0xFC, while U+03B1 lies above 0xFF and becomes a single
    // question mark.
    EXPECT_EQ(ShaderFloat(L"gr\u00fcn", 1).GetNarrowName(), "gr\xfcn");
    EXPECT_EQ(ShaderFloat(L"\u03b1lpha", 1).GetNarrowName(), "?lpha");
}

TEST(ShaderProfileLevel, ProfilesOfTheTableGiveTheirLevel)
{
    const struct {
        const wchar_t* profile;
        std::int32_t level;
    } table[] = {
        {L"vs_1_1", 1}, {L"vs_2_0", 2}, {L"vs_2_a", 2}, {L"vs_3_0", 4}, {L"ps_1_1", 0}, {L"ps_1_2", 0},
        {L"ps_1_3", 1}, {L"ps_1_4", 1}, {L"ps_2_0", 2}, {L"ps_2_b", 3}, {L"ps_2_a", 3}, {L"ps_3_0", 4},
    };
    for (const auto& row : table) {
        // No row expects -7, so a call that returned true without writing the level would still
        // fail.
        std::int32_t level = -7;
        EXPECT_TRUE(GetShaderProfileLevel(row.profile, level)) << row.profile;
        EXPECT_EQ(level, row.level) << row.profile;
    }
    for (const wchar_t* other : {L"ps_4_0", L"vs_4_0", L"PS_2_0", L"ps_2_0 ", L""}) {
        std::int32_t level = -7;
        EXPECT_FALSE(GetShaderProfileLevel(other, level)) << other;
        // A refused profile must leave the caller's variable untouched, not reset it to 0, which
        // is a valid level.
        EXPECT_EQ(level, -7) << other;
    }
}

} // namespace
