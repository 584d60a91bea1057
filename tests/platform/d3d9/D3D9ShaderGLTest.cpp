// Compiled shaders on the device: constants reach the shader as Direct3D 9
// places them, and a program with one shader gets the fixed-function half.
#include "platform/d3d9/MatrixMath.h"
#include "platform/d3d9/Surface.h"
#include "tests/support/D3D9DrawFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace d3d9;

struct ShaderFixture : D3D9DrawFixture {
    void SetUp() override
    {
        D3D9DrawFixture::SetUp();
        device = MakeTestDevice(d3d, 1, 1, true);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        if (table)
            table->Release();
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        D3D9DrawFixture::TearDown();
    }

    // Compiles; the table is kept for the test.
    Buffer* Compile(const std::string& source, const char* profile)
    {
        Buffer* code = TryCompile(source, profile);
        EXPECT_NE(code, nullptr) << messages;
        return code;
    }

    // Compiles, keeping the messages; null when the source is refused.
    Buffer* TryCompile(const std::string& source, const char* profile)
    {
        return CompileTestShader(source, profile, messages, &table);
    }

    // Compiles and makes the shader; the table is kept for the test.
    template <class Shader> Shader* Make(const std::string& source, const char* profile)
    {
        return MakeTestShader<Shader>(device, source, profile, &table);
    }

    // Draws a triangle over the whole one-pixel back buffer at depth z.
    void Draw(std::uint32_t diffuse, float z = 0)
    {
        const ColouredVertex triangle[3] = {
            {-1, -1, z, diffuse, 0, 1}, {-1, 3, z, diffuse, 0, -1}, {3, -1, z, diffuse, 2, 1}};
        EXPECT_EQ(device->BeginScene(), kOk);
        EXPECT_EQ(device->SetFVF(kColouredVertexFvf), kOk);
        EXPECT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, triangle, sizeof(ColouredVertex)), kOk);
        EXPECT_EQ(device->EndScene(), kOk);
    }

    std::uint32_t DrawAndRead(std::uint32_t diffuse = 0xFFFFFFFFu)
    {
        EXPECT_EQ(device->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0), kOk);
        Draw(diffuse);
        return Read();
    }

    std::uint32_t Read()
    {
        Surface* backBuffer = nullptr;
        device->GetBackBuffer(0, 0, &backBuffer);
        LockedRect locked;
        std::uint32_t pixel = 0;
        if (backBuffer->LockRect(&locked, nullptr, kLockReadOnly) == kOk) {
            const auto* b = static_cast<const std::uint8_t*>(locked.bits);
            pixel = static_cast<std::uint32_t>(b[3]) << 24 | static_cast<std::uint32_t>(b[2]) << 16 |
                    static_cast<std::uint32_t>(b[1]) << 8 | b[0];
            backBuffer->UnlockRect();
        }
        backBuffer->Release();
        return pixel;
    }

    ConstantHandle Handle(const char* name) { return table ? table->GetConstantByName(nullptr, name) : nullptr; }

    Device* device = nullptr;
    ConstantTable* table = nullptr;
    std::string messages;
};

TEST_F(ShaderFixture, ConstantsReachThePixelShaderAsSet)
{
    const char source[] = R"(
float level;
float2 pair;
float values[3];
float4x4 m;
float4 main() : COLOR
{
    float4 p = float4(0.25, 0.5, 0, 1);
    return float4(level, pair.y, values[2], 1) * 0.5 + mul(p, m) * 0.5;
}
)";
    PixelShader* shader = Make<PixelShader>(source, "ps_2_0");
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(device->SetPixelShader(shader), kOk);
    const float level[4] = {1, 0, 0, 0}, pair[4] = {0, 0.5f, 0, 0}, values[3] = {0, 0, 1};
    ASSERT_EQ(table->SetVector(device, Handle("level"), level), kOk);
    ASSERT_EQ(table->SetVector(device, Handle("pair"), pair), kOk);
    ASSERT_EQ(table->SetFloatArray(device, Handle("values"), values, 3), kOk);
    // mul(p, m) with m taking p.x to blue and p.y to red: row vector times matrix.
    Matrix m = {};
    m.m[0][2] = 2.0f;  // blue = 2 * 0.25
    m.m[1][0] = 1.0f;  // red  = 0.5
    m.m[3][3] = 1.0f;
    ASSERT_EQ(table->SetMatrix(device, Handle("m"), m), kOk);
    const std::uint32_t pixel = DrawAndRead();
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 191, 2);  // 0.5 + 0.25
    EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 64, 2);    // 0.25
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 191, 2);          // 0.5 + 0.25
    device->SetPixelShader(nullptr);
    shader->Release();
}

TEST_F(ShaderFixture, AVertexShaderAloneGetsTheFixedFunctionPixelStage)
{
    const char source[] = R"(
struct Out { float4 position : POSITION; float4 colour : COLOR0; };
Out main(float4 position : POSITION, float4 colour : COLOR0)
{
    Out o;
    o.position = position;
    o.colour = colour.bgra;
    return o;
}
)";
    VertexShader* shader = Make<VertexShader>(source, "vs_2_0");
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(device->SetVertexShader(shader), kOk);
    EXPECT_EQ(DrawAndRead(0xFFFF0000u) & 0xFFFFFF, 0x0000FFu);  // red swizzled to blue
    device->SetVertexShader(nullptr);
    shader->Release();
}

TEST_F(ShaderFixture, CodeOfTheOtherStageIsRefused)
{
    Buffer* code = Compile("float4 main() : COLOR { return 1; }", "ps_2_0");
    ASSERT_NE(code, nullptr);
    VertexShader* shader = nullptr;
    EXPECT_EQ(device->CreateVertexShader(code->GetBufferPointer(), &shader), kErrInvalidCall);
    EXPECT_EQ(shader, nullptr);
    code->Release();
}

// Vertex colours of the 1.x and 2.x vertex models are clamped to 0..1 at
// each vertex, before interpolation; 3.0 interpolates them as written. The
// one pixel's centre lies midway between the corners at y = -1 and y = 3,
// whose colours are -2 and 2: 0 interpolated as written, a half clamped.
TEST_F(ShaderFixture, VertexColoursOfTheOlderModelsAreClampedBeforeInterpolation)
{
    const char vertexSource[] = R"(
struct Out { float4 position : POSITION; float4 colour : COLOR0; float4 second : COLOR1; };
Out main(float4 position : POSITION)
{
    Out o;
    o.position = position;
    o.colour = float4(position.y - 1, 0, 0, 1);
    o.second = float4(0, 1 - position.y, 0, 1);
    return o;
}
)";
    const char pixelSource[] = R"(
float4 main(float4 colour : COLOR0, float4 second : COLOR1) : COLOR
{
    return float4(colour.r, second.g, 0, 1);
}
)";
    PixelShader* pixel = Make<PixelShader>(pixelSource, "ps_2_0");
    ASSERT_NE(pixel, nullptr);
    ASSERT_EQ(device->SetPixelShader(pixel), kOk);
    struct Case {
        const char* profile;
        int red, green;
    };
    for (const Case& c : {Case{"vs_1_1", 128, 128}, Case{"vs_2_0", 128, 128}, Case{"vs_2_a", 128, 128},
                          Case{"vs_3_0", 0, 0}}) {
        SCOPED_TRACE(c.profile);
        VertexShader* shader = Make<VertexShader>(vertexSource, c.profile);
        ASSERT_NE(shader, nullptr);
        ASSERT_EQ(device->SetVertexShader(shader), kOk);
        const std::uint32_t colour = DrawAndRead();
        EXPECT_NEAR(static_cast<int>((colour >> 16) & 0xFF), c.red, 1);
        EXPECT_NEAR(static_cast<int>((colour >> 8) & 0xFF), c.green, 1);
        device->SetVertexShader(nullptr);
        shader->Release();
    }
    device->SetPixelShader(nullptr);
    pixel->Release();
}

// A pixel shader of 2.0 or later may write the depth; the 1.x models have
// no such output. The shader puts 0.75 in the depth buffer over a triangle
// at z = 0, so a later triangle of the vertex colour at z = 0.5 passes the
// depth test and one at z = 0.9 does not.
TEST_F(ShaderFixture, PixelShadersFromModelTwoOnWriteTheDepth)
{
    const char source[] = R"(
struct Out { float4 colour : COLOR0; float depth : DEPTH; };
Out main()
{
    Out o;
    o.colour = float4(1, 0, 0, 1);
    o.depth = 0.75;
    return o;
}
)";
    EXPECT_EQ(TryCompile(source, "ps_1_4"), nullptr);
    EXPECT_NE(messages.find("DEPTH"), std::string::npos) << messages;
    for (const char* profile : {"ps_2_0", "ps_2_b", "ps_3_0"}) {
        SCOPED_TRACE(profile);
        PixelShader* shader = Make<PixelShader>(source, profile);
        ASSERT_NE(shader, nullptr);
        for (const float z : {0.5f, 0.9f}) {
            ASSERT_EQ(device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0), kOk);
            ASSERT_EQ(device->SetPixelShader(shader), kOk);
            Draw(0xFFFFFFFFu);
            ASSERT_EQ(device->SetPixelShader(nullptr), kOk);
            device->SetRenderState(RenderState::Lighting, 0);
            device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
            Draw(0xFF00FF00u, z);
            device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
            device->SetRenderState(RenderState::Lighting, 1);
            EXPECT_EQ(Read() & 0xFFFFFF, z < 0.75f ? 0x00FF00u : 0xFF0000u) << z;
        }
        shader->Release();
    }
}

// A second target takes the pixel shader's COLOR1 while it is set: it must
// have the first's size, and a first target of another size unsets it.
TEST_F(ShaderFixture, ASecondTargetReceivesTheSecondColourOutput)
{
    const char source[] = R"(
struct Out { float4 shown : COLOR0; float4 kept : COLOR1; };
Out main()
{
    Out o;
    o.shown = float4(1, 0, 0, 1);
    o.kept = float4(0, 0, 1, 1);
    return o;
}
)";
    PixelShader* shader = Make<PixelShader>(source, "ps_2_0");
    ASSERT_NE(shader, nullptr);
    Surface *second = nullptr, *larger = nullptr, *backBuffer = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(1, 1, Format::A8R8G8B8, 0, true, &second), kOk);
    ASSERT_EQ(device->CreateRenderTarget(2, 1, Format::A8R8G8B8, 0, true, &larger), kOk);
    ASSERT_EQ(device->GetBackBuffer(0, 0, &backBuffer), kOk);
    const auto readSecond = [&] {
        LockedRect locked;
        std::uint32_t pixel = 0;
        if (second->LockRect(&locked, nullptr, kLockReadOnly) == kOk) {
            std::memcpy(&pixel, locked.bits, sizeof pixel);
            second->UnlockRect();
        }
        return pixel;
    };

    EXPECT_EQ(device->SetRenderTarget(1, larger), kErrInvalidCall);
    EXPECT_EQ(device->SetRenderTarget(1, backBuffer), kErrInvalidCall);
    ASSERT_EQ(device->SetRenderTarget(1, second), kOk);
    Surface* got = nullptr;
    ASSERT_EQ(device->GetRenderTarget(1, &got), kOk);
    EXPECT_EQ(got, second);
    got->Release();
    ASSERT_EQ(device->SetPixelShader(shader), kOk);
    EXPECT_EQ(DrawAndRead() & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(readSecond(), 0xFF0000FFu);

    // Unset, the second target keeps its picture.
    ASSERT_EQ(device->Clear(0, nullptr, kClearTarget, 0xFF00FF00u, 1.0f, 0), kOk);
    ASSERT_EQ(device->SetRenderTarget(1, nullptr), kOk);
    ASSERT_EQ(device->GetRenderTarget(1, &got), kOk);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(DrawAndRead() & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(readSecond(), 0xFF00FF00u) << "cleared with the first while both were set";

    ASSERT_EQ(device->SetRenderTarget(1, second), kOk);
    ASSERT_EQ(device->SetRenderTarget(0, larger), kOk);
    ASSERT_EQ(device->GetRenderTarget(1, &got), kOk);
    EXPECT_EQ(got, nullptr);
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), kOk);
    ASSERT_EQ(device->SetPixelShader(nullptr), kOk);
    shader->Release();
    backBuffer->Release();
    larger->Release();
    second->Release();
}

} // namespace
