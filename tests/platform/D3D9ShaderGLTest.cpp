// Compiled shaders on the device: constants reach the shader as Direct3D 9
// places them, and a program with one shader gets the fixed-function half.
#include "platform/d3d9/ConstantTable.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/Direct3D.h"
#include "platform/d3d9/MatrixMath.h"
#include "platform/d3d9/Shader.h"
#include "platform/d3d9/ShaderCompiler.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/TestControls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace d3d9;

// The member order has to match the FVF code in DrawAndRead: position, diffuse colour, then one
// pair of texture coordinates. That is 12 + 4 + 8 = 24 bytes, and sizeof(Vertex) is passed as the
// stride.
struct Vertex {
    float x, y, z;
    std::uint32_t diffuse;
    float u, v;
};

// Gives each test its own device with a one-pixel back buffer, so a whole draw can be judged by a
// single colour. The fixture owns the device and the latest constant table; tests release the code
// buffers and shaders they create.
struct ShaderFixture : ::testing::Test {
    void SetUp() override
    {
        test::ResetControls();
        d3d = Direct3D::Create(kSdkVersion);
        PresentParameters p;
        p.backBufferWidth = 1;
        p.backBufferHeight = 1;
        p.backBufferFormat = Format::X8R8G8B8;
        p.enableAutoDepthStencil = true;
        p.autoDepthStencilFormat = Format::D16;
        ASSERT_EQ(d3d->CreateDevice(0, DeviceType::Hardware, 0, kCreateHardwareVertexProcessing, &p, &device), kOk);
    }
    void TearDown() override
    {
        if (table)
            table->Release();
        if (device) {
            // Release returns the references that remain, so a test that leaves one on the device
            // fails here. The table goes first and the Direct3D object last.
            EXPECT_EQ(device->Release(), 0u);
        }
        d3d->Release();
    }

    // Compiles; the table is kept for the test.
    Buffer* Compile(const std::string& source, const char* profile)
    {
        // The returned buffer belongs to the caller, who releases it. It can be null when
        // compiling fails, so tests assert on it before use.
        Buffer* code = nullptr;
        Buffer* messages = nullptr;
        ConstantTable* constants = nullptr;
        const Result r = CompileShader(source.data(), source.size(), nullptr, nullptr, "main", profile, 0, &code,
                                       &messages, &constants);
        EXPECT_EQ(r, kOk) << (messages ? static_cast<const char*>(messages->GetBufferPointer()) : "");
        if (messages)
            messages->Release();
        // A second Compile in one test replaces the table, so handles fetched from the earlier one
        // must not be used afterwards.
        if (table)
            table->Release();
        table = constants;
        return code;
    }

    // Draws a triangle over the whole one-pixel back buffer and reads it.
    std::uint32_t DrawAndRead(std::uint32_t diffuse = 0xFFFFFFFFu)
    {
        // The corners lie outside the view on purpose. The long edge runs along x + y = 2 and just
        // touches the corner (1, 1), so the triangle covers the full -1 to 1 square.
        const Vertex triangle[3] = {{-1, -1, 0, diffuse, 0, 1}, {-1, 3, 0, diffuse, 0, -1}, {3, -1, 0, diffuse, 2, 1}};
        // Clearing to black first means that a draw that does nothing reads as black, not as
        // whatever the buffer held before.
        EXPECT_EQ(device->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0), kOk);
        EXPECT_EQ(device->BeginScene(), kOk);
        EXPECT_EQ(device->SetFVF(kFvfXyz | kFvfDiffuse | (1u << kFvfTexCountShift)), kOk);
        EXPECT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, triangle, sizeof(Vertex)), kOk);
        EXPECT_EQ(device->EndScene(), kOk);
        Surface* backBuffer = nullptr;
        device->GetBackBuffer(0, 0, &backBuffer);
        LockedRect locked;
        std::uint32_t pixel = 0;
        if (backBuffer->LockRect(&locked, nullptr, kLockReadOnly) == kOk) {
            const auto* b = static_cast<const std::uint8_t*>(locked.bits);
            // In memory an X8R8G8B8 pixel is blue, green, red, unused. The bytes are put together
            // as 0xXXRRGGBB, so callers mask off or ignore the top byte.
            pixel = static_cast<std::uint32_t>(b[3]) << 24 | static_cast<std::uint32_t>(b[2]) << 16 |
                    static_cast<std::uint32_t>(b[1]) << 8 | b[0];
            backBuffer->UnlockRect();
        }
        // GetBackBuffer hands out a reference, which has to be returned for the device count to
        // reach zero in TearDown.
        backBuffer->Release();
        return pixel;
    }

    ConstantHandle Handle(const char* name) { return table ? table->GetConstantByName(nullptr, name) : nullptr; }

    Direct3D* d3d = nullptr;
    Device* device = nullptr;
    ConstantTable* table = nullptr;
};

// Sets a scalar, a vector, an array and a matrix, and folds them into one colour so that each
// leaves a mark. The constants give (1, 0.5, 1) and the matrix product gives (0.5, 0, 0.5); half
// of each adds up to (0.75, 0.25, 0.75).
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
    Buffer* code = Compile(source, "ps_2_0");
    ASSERT_NE(code, nullptr);
    PixelShader* shader = nullptr;
    ASSERT_EQ(device->CreatePixelShader(code->GetBufferPointer(), &shader), kOk);
    code->Release();
    ASSERT_EQ(device->SetPixelShader(shader), kOk);
    // Only the component the shader reads is nonzero. If values[2] arrived as one of the other
    // elements, blue would fall from 191 to about 64.
    const float level[4] = {1, 0, 0, 0}, pair[4] = {0, 0.5f, 0, 0}, values[3] = {0, 0, 1};
    ASSERT_EQ(table->SetVector(device, Handle("level"), level), kOk);
    ASSERT_EQ(table->SetVector(device, Handle("pair"), pair), kOk);
    ASSERT_EQ(table->SetFloatArray(device, Handle("values"), values, 3), kOk);
    // mul(p, m) with m taking p.x to blue and p.y to red: row vector times matrix.
    Matrix m = {};
    m.m[0][2] = 2.0f;  // blue = 2 * 0.25
    m.m[1][0] = 1.0f;  // red  = 0.5
    m.m[3][3] = 1.0f;
    // The matrix is deliberately not symmetric. Were it to arrive transposed, red and blue would
    // drop to about 128 and green would rise to about 96.
    ASSERT_EQ(table->SetMatrix(device, Handle("m"), m), kOk);
    const std::uint32_t pixel = DrawAndRead();
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 191, 2);  // 0.5 + 0.25
    EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 64, 2);    // 0.25
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 191, 2);          // 0.5 + 0.25
    // The shader is unbound before its reference is given up, so that the device no longer uses it
    // when TearDown counts references.
    device->SetPixelShader(nullptr);
    shader->Release();
}

// The vertex shader passes the position through unchanged, so the triangle is already in clip
// space. With no pixel shader bound, the fixed-function stage has to carry the shader's colour to
// the target; the swapped channels prove that the vertex shader ran.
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
    Buffer* code = Compile(source, "vs_2_0");
    ASSERT_NE(code, nullptr);
    VertexShader* shader = nullptr;
    ASSERT_EQ(device->CreateVertexShader(code->GetBufferPointer(), &shader), kOk);
    code->Release();
    ASSERT_EQ(device->SetVertexShader(shader), kOk);
    EXPECT_EQ(DrawAndRead(0xFFFF0000u) & 0xFFFFFF, 0x0000FFu);  // red swizzled to blue
    device->SetVertexShader(nullptr);
    shader->Release();
}

// The pixel shader itself compiles, so the refusal can only concern the stage. The output pointer
// must stay null, which leaves the test no shader to release.
TEST_F(ShaderFixture, CodeOfTheOtherStageIsRefused)
{
    Buffer* code = Compile("float4 main() : COLOR { return 1; }", "ps_2_0");
    ASSERT_NE(code, nullptr);
    VertexShader* shader = nullptr;
    EXPECT_EQ(device->CreateVertexShader(code->GetBufferPointer(), &shader), kErrInvalidCall);
    EXPECT_EQ(shader, nullptr);
    code->Release();
}

} // namespace
