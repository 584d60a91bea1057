// A shader's parameter slots, which what draws every frame writes through:
// a name keeps its slot whatever is stored in it again, a write of the wrong
// kind or to a slot that was never given changes nothing, and a constant the
// compiled shader lacks gets no slot. The device side is a stand-in that
// knows a fixed set of constant names.
#include "gpu/shaders/Shader.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

class NamedConstants : public GPU::ShaderImpl {
public:
    NamedConstants(GPU::Shader* shader, std::set<std::wstring> names)
        : ShaderImpl(shader, nullptr), m_names(std::move(names))
    {
    }
    bool HasConstant(const GPU::ShaderParameter& parameter) const override
    {
        return m_names.count(parameter.GetName()) != 0;
    }
    GPU::ErrorCode Bind() override { return GPU::kSuccess; }
    GPU::ErrorCode Unbind() override { return GPU::kSuccess; }
    GPU::ErrorCode Compile(const std::wstring&) override { return GPU::kSuccess; }
    GPU::ErrorCode Create() override { return GPU::kSuccess; }
    GPU::ErrorCode Release() override { return GPU::kSuccess; }
    GPU::ErrorCode UploadParameters(const GPU::ShaderParameterList&) override { return GPU::kSuccess; }
    std::string GetCompilerErrors() const override { return std::string(); }

private:
    std::set<std::wstring> m_names;
};

class StandInShader : public GPU::PixelShader {
public:
    StandInShader() : PixelShader(nullptr, L"")
    {
        SetImplementation(std::make_unique<NamedConstants>(
            this, std::set<std::wstring>{L"gain", L"offset", L"weights", L"view"}));
    }
};

const float* VectorIn(const GPU::Shader& shader, GPU::ShaderSlot slot)
{
    return static_cast<const GPU::ShaderVectorParameter*>(shader.GetSlot(slot))->GetValues();
}

} // namespace

TEST(ShaderSlotsTest, ANameKeepsItsSlotAndAWriteOfTheWrongKindChangesNothing)
{
    const float weights[3] = {0.25f, 0.5f, 0.75f};
    const Matrix4x4 identity;
    struct Case {
        const char* what;
        // Writes through the slots of "gain" (a float), "weights" (an
        // array of 3) and "view" (a matrix); the expected result.
        std::function<GPU::ErrorCode(GPU::Shader&, GPU::ShaderSlot gain, GPU::ShaderSlot weights,
                                     GPU::ShaderSlot view)>
            write;
        GPU::ErrorCode expected;
    };
    const Case cases[] = {
        {"a float to the float", [](GPU::Shader& s, auto gain, auto, auto) { return s.SetFloat(gain, 2); },
         GPU::kSuccess},
        {"a vector to the float",
         [](GPU::Shader& s, auto gain, auto, auto) { return s.SetVector(gain, Vector3(1, 2, 3)); }, GPU::kSuccess},
        {"an array to the float",
         [&](GPU::Shader& s, auto gain, auto, auto) { return s.SetArray(gain, weights, 3); }, GPU::kErrNoConstant},
        {"a matrix to the float",
         [&](GPU::Shader& s, auto gain, auto, auto) { return s.SetMatrix(gain, identity); }, GPU::kErrNoConstant},
        {"a float to the array", [](GPU::Shader& s, auto, auto w, auto) { return s.SetFloat(w, 2); },
         GPU::kErrNoConstant},
        {"a matrix to the array",
         [&](GPU::Shader& s, auto, auto w, auto) { return s.SetMatrix(w, identity); }, GPU::kErrNoConstant},
        {"a float to the matrix", [](GPU::Shader& s, auto, auto, auto view) { return s.SetFloat(view, 2); },
         GPU::kErrNoConstant},
        {"an array to the matrix",
         [&](GPU::Shader& s, auto, auto, auto view) { return s.SetArray(view, weights, 3); }, GPU::kErrNoConstant},
        {"kNoSlot", [](GPU::Shader& s, auto, auto, auto) { return s.SetFloat(GPU::kNoSlot, 2); },
         GPU::kErrNoConstant},
        {"a slot beyond the table", [](GPU::Shader& s, auto, auto, auto) { return s.SetFloat(3, 2); },
         GPU::kErrNoConstant},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInShader shader;
        const GPU::ShaderSlot gain = shader.AddParameter(GPU::ShaderFloat(L"gain", 1));
        const float zeros[3] = {};
        const GPU::ShaderSlot w = shader.AddParameter(GPU::ShaderFloatArray(L"weights", zeros, 3));
        const GPU::ShaderSlot view = shader.AddParameter(GPU::ShaderMatrix4x4(L"view", identity));
        ASSERT_EQ(gain, 0);
        ASSERT_EQ(w, 1);
        ASSERT_EQ(view, 2);
        EXPECT_EQ(c.write(shader, gain, w, view), c.expected);
        // A refused write leaves every value as it was.
        if (c.expected != GPU::kSuccess) {
            EXPECT_EQ(VectorIn(shader, gain)[0], 1.0f);
            EXPECT_EQ(static_cast<const GPU::ShaderArrayParameter*>(shader.GetSlot(w))->GetData()[0], 0.0f);
        }
        EXPECT_EQ(shader.GetParameters().size(), 3u);
    }
}

TEST(ShaderSlotsTest, AddingANameAgainKeepsItsSlotAndARefusedConstantGetsNone)
{
    StandInShader shader;
    const GPU::ShaderSlot gain = shader.AddParameter(GPU::ShaderFloat(L"gain", 1));
    const GPU::ShaderSlot offset = shader.AddParameter(GPU::ShaderFloat2(L"offset", Vector2(1, 2)));
    ASSERT_NE(gain, offset);

    // The same kind: the value is copied into the stored parameter.
    const GPU::ShaderParameter* stored = shader.GetSlot(gain);
    EXPECT_EQ(shader.AddParameter(GPU::ShaderFloat(L"gain", 5)), gain);
    EXPECT_EQ(shader.GetSlot(gain), stored);
    EXPECT_EQ(VectorIn(shader, gain)[0], 5.0f);
    // Another kind: the stored parameter is replaced, in the same slot.
    EXPECT_EQ(shader.AddParameter(GPU::ShaderFloat4(L"gain", Vector4(1, 2, 3, 4))), gain);
    EXPECT_EQ(shader.GetSlot(gain)->GetKind(), GPU::kParameterFloat4);
    EXPECT_EQ(VectorIn(shader, gain)[3], 4.0f);
    EXPECT_EQ(shader.SetParameter(GPU::ShaderFloat(L"gain", 7)), GPU::kSuccess);
    EXPECT_EQ(VectorIn(shader, gain)[0], 7.0f);
    EXPECT_EQ(shader.GetParameters().size(), 2u);

    // Names the compiled shader lacks, the case of a letter included.
    EXPECT_EQ(shader.AddParameter(GPU::ShaderFloat(L"missing", 1)), GPU::kNoSlot);
    EXPECT_EQ(shader.AddParameter(GPU::ShaderFloat(L"Gain", 1)), GPU::kNoSlot);
    EXPECT_EQ(shader.SetParameter(GPU::ShaderFloat(L"missing", 1)), GPU::kErrNoConstant);
    EXPECT_EQ(shader.GetParameters().size(), 2u);
    EXPECT_EQ(shader.GetSlot(GPU::kNoSlot), nullptr);
    // The slots stay where they were.
    EXPECT_EQ(VectorIn(shader, offset)[1], 2.0f);
}
