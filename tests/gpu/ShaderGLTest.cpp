// HLSL shaders, programs and parameters on a renderer over Mesa's software
// GL: each case draws a triangle over a one-pixel back buffer and reads the
// colour back.
#include "core/Trace.h"
#include "gpu/d3d/RendererD3D.h"
#include "gpu/Service.h"
#include "gpu/d3d/ShaderHLSL.h"
#include "gpu/d3d/ShaderImplHLSL.h"
#include "gpu/d3d/ShaderProgramHLSL.h"
#include "gpu/drawing/TransformationMatrix.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/TestControls.h"
#include "platform/d3d9/Texture.h"
#include "tests/support/ScopedTrace.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Compiles small HLSL shaders, puts them into programs, and judges them by the colour of a single
// pixel. The fixture owns the shaders and programs in lists, and its Draw runs a whole scene:
// open, prepare, bind, draw, close and read back. Parameters are set on a shader and reach the
// device when its program is bound, so Draw binds late. Programs hold acquisitions on their
// shaders, and shaders belong to a renderer, so things are destroyed in the order programs,
// shaders, renderer. This trace stays silent, since these tests look at results and not at log
// lines.
class QuietTrace : public Trace {
public:
    void Debug(const wchar_t*) override {}
    void Log(const wchar_t*) override {}
};

// Laid out for the vertex format set in Draw: position, diffuse colour, one pair of texture
// coordinates. The order of the fields is fixed by that format, and the stride is the size of the
// struct, 24 bytes.
struct DrawVertex {
    float x, y, z;
    // Packed as alpha, red, green, blue from the top byte down, so 0xFF800000 is opaque with red
    // 128.
    std::uint32_t diffuse;
    float u, v;
};

// Signed, so that -1 can mark a pixel that could not be read.
struct Rgb {
    int red, green, blue;
};

// The vertex shader the programs with two shaders use: clip position and
// colour through, the texture coordinate as it comes.
const wchar_t kPassVertexShader[] = LR"(
struct Out { float4 position : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
Out main(float4 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0)
{
    Out o;
    o.position = position;
    o.colour = colour;
    o.uv = uv;
    return o;
}
)";

// Helpers that take a pointer from a factory store it in a list and return the same pointer. Tests
// therefore use plain pointers and leave the deleting to TearDown.
struct ShaderFixture : ::testing::Test {
    void SetUp() override
    {
        d3d9::test::ResetControls();
        service = std::make_unique<GPU::ServiceD3D>();
        ASSERT_FALSE(service->errorFlag);
        renderer.reset(MakeRenderer());
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override
    {
        // A program gives up its shaders when it is destroyed, so the shaders must still exist at
        // this point. The renderer goes last because both kinds of object refer to it.
        programs.clear();
        shaders.clear();
        renderer.reset();
    }

    // The caller owns the result. The back buffer is one pixel in size, so a single read gives the
    // whole picture.
    GPU::Renderer* MakeRenderer()
    {
        DisplayProperties display;
        display.width = display.height = 1;
        return service->CreateRenderer(display, IntSize(1, 1), {});
    }
    d3d9::Device* Device() const { return static_cast<GPU::RendererD3D*>(renderer.get())->GetDevice(); }

    // Also takes shaders that failed to compile, because the factories return an object with an
    // error flag in that case. Returning the original type lets the caller go on using the pixel
    // or vertex interface.
    template <class S> S* Keep(S* shader)
    {
        shaders.emplace_back(shader);
        return shader;
    }
    // For sources that must compile; a failure is reported with the compiler's text. Tests that
    // want a failure go through Keep directly.
    GPU::PixelShaderHLSL* Pixel(const std::wstring& source, const std::wstring& profile = L"ps_2_0",
                                GPU::Renderer* owner = nullptr)
    {
        // Without an owner the shader belongs to the fixture's renderer. A test passes another one
        // to get a foreign shader.
        GPU::PixelShaderHLSL* shader = Keep(GPU::CreatePixelShaderHLSL(owner ? owner : renderer.get(), source, profile));
        EXPECT_FALSE(shader->errorFlag) << shader->GetCompilerErrors();
        return shader;
    }
    GPU::VertexShaderHLSL* Vertex(const std::wstring& source, const std::wstring& profile = L"vs_2_0")
    {
        GPU::VertexShaderHLSL* shader = Keep(GPU::CreateVertexShaderHLSL(renderer.get(), source, profile));
        EXPECT_FALSE(shader->errorFlag) << shader->GetCompilerErrors();
        return shader;
    }
    GPU::ShaderProgram* Program(GPU::ShaderProgram* program)
    {
        programs.emplace_back(program);
        return program;
    }

    // One frame: the scene opens (identity matrices), `before` runs, the
    // program is bound and a triangle covering the pixel is drawn with the
    // given diffuse colour and texture coordinate (0.25, 0.75).
    Rgb Draw(GPU::ShaderProgram* program, const std::function<void()>& before = {},
             std::uint32_t diffuse = 0xFFFFFFFFu)
    {
        // The corners (-1, -1), (-1, 3) and (3, -1) cover the whole clip square, whose far corner
        // (1, 1) lies on the long edge. All three vertices carry the same colour and coordinate,
        // so interpolation cannot change them.
        const DrawVertex triangle[3] = {
            {-1, -1, 0, diffuse, 0.25f, 0.75f}, {-1, 3, 0, diffuse, 0.25f, 0.75f}, {3, -1, 0, diffuse, 0.25f, 0.75f}};
        EXPECT_EQ(renderer->BeginSceneOnBackBuffer(), GPU::kSuccess);
        // Black, so that a draw that leaves no mark does not show the colour of the previous case.
        EXPECT_EQ(renderer->ClearColor(GPU::Color(0, 0, 0, 1)), GPU::kSuccess);
        // Comes after the scene has opened, because opening resets matrices and states, and before
        // the program is bound, because binding uploads the parameters as they stand at that
        // moment.
        if (before)
            before();
        EXPECT_EQ(renderer->BindProgram(program), GPU::kSuccess);
        // The shifted 1 asks for one set of texture coordinates, to match DrawVertex.
        EXPECT_EQ(Device()->SetFVF(d3d9::kFvfXyz | d3d9::kFvfDiffuse | (1u << d3d9::kFvfTexCountShift)), d3d9::kOk);
        EXPECT_EQ(Device()->DrawPrimitiveUP(d3d9::PrimitiveType::TriangleList, 1, triangle, sizeof(DrawVertex)),
                  d3d9::kOk);
        EXPECT_EQ(renderer->EndScene(), GPU::kSuccess);
        d3d9::Surface* backBuffer = nullptr;
        Device()->GetBackBuffer(0, 0, &backBuffer);
        d3d9::LockedRect locked;
        // Keeps its -1 values if the surface cannot be had or locked; real channels run from 0 to
        // 255.
        Rgb rgb{-1, -1, -1};
        if (backBuffer && backBuffer->LockRect(&locked, nullptr, d3d9::kLockReadOnly) == d3d9::kOk) {
            const auto* b = static_cast<const std::uint8_t*>(locked.bits);
            // The pixel is a little-endian 32-bit value, so blue comes first in memory and red
            // third.
            rgb = Rgb{b[2], b[1], b[0]};
            backBuffer->UnlockRect();
        }
        // GetBackBuffer added a reference, which is given back whether or not the lock succeeded.
        if (backBuffer)
            backBuffer->Release();
        return rgb;
    }

    // Declared first and so destroyed last, which keeps the trace installed while the other
    // members are released.
    ScopedTrace<QuietTrace> quiet;
    std::unique_ptr<GPU::ServiceD3D> service;
    std::unique_ptr<GPU::Renderer> renderer;
    std::vector<std::unique_ptr<GPU::Shader>> shaders;
    std::vector<std::unique_ptr<GPU::ShaderProgram>> programs;  // cleared before the shaders
};

void ExpectColour(const Rgb& got, const Rgb& want, const std::string& what)
{
    EXPECT_NEAR(got.red, want.red, 2) << what;
    EXPECT_NEAR(got.green, want.green, 2) << what;
    EXPECT_NEAR(got.blue, want.blue, 2) << what;
}

// Fills the matrix row by row from 16 values, so a call reads like the matrix written out, with
// the translation in the last four values.
Matrix4x4 Rows(std::initializer_list<float> values)
{
    Matrix4x4 m;
    std::size_t i = 0;
    for (float v : values)
        m.m[i++] = v;
    return m;
}

// Not symmetric, so that the two orders of mul differ: row 0 sends x to
// blue, row 1 sends y to red.
const Matrix4x4 kMixing = Rows({0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});

struct ConstantCase {
    const char* what;
    const wchar_t* source;
    // Runs on the compiled shader after its program is made and before the draw.
    std::function<void(GPU::Shader*)> set;
    Rgb expected;  // 0..255
};

// Each case sends one kind of parameter and shows its components as colours. In the matrix cases
// the point is (0.25, 0.5, 0.125). As a row vector it gives red 0.5 * 1 and blue 0.25 * 2, so
// (128, 0, 128). As a column vector it gives red 0.125 * 2 and green 0.25 * 1, so (64, 64, 0). A
// transposed upload would swap the two results.
TEST_F(ShaderFixture, ParametersReachTheShaderAsDirect3DPlacesThem)
{
    // Static, because an array parameter refers to the caller's memory and reads it at binding,
    // long after the lambda that set it has returned.
    static float triple[3];
    static const float pairs[4] = {0.1f, 0.25f, 0.5f, 0.75f};
    // The first four values are 0, so reading q[0] in place of q[1] would give black.
    static const float quads[8] = {0, 0, 0, 0, 0.75f, 0.5f, 0.25f, 1};
    const std::vector<ConstantCase> cases = {
        {"a float into a float4 is (f, 0, 0, 0)", L"float4 v; float4 main() : COLOR { return float4(v.xyz, 1) + float4(0, v.w, v.w, 0); }",
         [](GPU::Shader* s) { EXPECT_EQ(s->SetParameter(GPU::ShaderFloat(L"v", 0.5f)), GPU::kSuccess); },
         {128, 0, 0}},
        {"a float2", L"float2 pair; float4 main() : COLOR { return float4(pair, 0, 1); }",
         [](GPU::Shader* s) { EXPECT_EQ(s->SetParameter(GPU::ShaderFloat2(L"pair", Vector2(0.25f, 0.75f))), 0); },
         {64, 191, 0}},
        {"a float3 and a float4", L"float3 a; float4 b; float4 main() : COLOR { return float4(a.x, b.y, a.z + b.w, 1); }",
         [](GPU::Shader* s) {
             // The third channel adds a.z and b.w, 0.25 + 0.25 = 0.5, so it takes both uploads to
             // be right.
             EXPECT_EQ(s->SetParameter(GPU::ShaderFloat3(L"a", Vector3(0.25f, 1, 0.25f))), 0);
             EXPECT_EQ(s->SetParameter(GPU::ShaderFloat4(L"b", Vector4(1, 0.5f, 1, 0.25f))), 0);
         },
         {64, 128, 128}},
        {"a float array, one value per register, as the array holds it at binding",
         L"float values[3]; float4 main() : COLOR { return float4(values[0], values[1], values[2], 1); }",
         [](GPU::Shader* s) {
             // The array holds zeros when the parameter is set and gets its values afterwards. The
             // expected colour appears only if the array is read at binding; a copy taken here
             // would draw black.
             triple[0] = triple[1] = triple[2] = 0;
             EXPECT_EQ(s->SetParameter(GPU::ShaderFloatArray(L"values", triple, 3)), 0);
             triple[0] = 0.25f;
             triple[1] = 0.5f;
             triple[2] = 0.75f;
         },
         {64, 128, 191}},
        {"a float2 array", L"float2 p[2]; float4 main() : COLOR { return float4(p[0].y, p[1].x, p[1].y, 1); }",
         [](GPU::Shader* s) { EXPECT_EQ(s->SetParameter(GPU::ShaderFloat2Array(L"p", pairs, 2)), 0); },
         {64, 128, 191}},
        {"a float4 array", L"float4 q[2]; float4 main() : COLOR { return q[1]; }",
         [](GPU::Shader* s) { EXPECT_EQ(s->SetParameter(GPU::ShaderFloat4Array(L"q", quads, 2)), 0); },
         {191, 128, 64}},
        {"mul(p, M): the point as a row vector",
         L"float4x4 M; float4 main() : COLOR { return mul(float4(0.25, 0.5, 0.125, 1), M); }",
         [](GPU::Shader* s) { EXPECT_EQ(s->SetParameter(GPU::ShaderMatrix4x4(L"M", kMixing)), 0); },
         {128, 0, 128}},
        {"mul(M, p): the point as a column vector",
         L"float4x4 M; float4 main() : COLOR { return mul(M, float4(0.25, 0.5, 0.125, 1)); }",
         [](GPU::Shader* s) { EXPECT_EQ(s->SetParameter(GPU::ShaderMatrix4x4(L"M", kMixing)), 0); },
         {64, 64, 0}},
    };
    for (const ConstantCase& c : cases) {
        GPU::PixelShaderHLSL* shader = Pixel(c.source);
        GPU::ShaderProgram* program = Program(GPU::CreatePixelShaderProgramHLSL(shader));
        ASSERT_FALSE(program->errorFlag) << c.what;
        // Setting the value on the shader is enough, although the program was made earlier.
        c.set(shader);
        ExpectColour(Draw(program), c.expected, c.what);
    }
}

// World: x moves by 0.25; projection: x doubles. A point p reaches the
// screen as p * world * projection.
struct SelectorCase {
    // Says which of the renderer's matrices the parameter stands for; the parameter carries no
    // values itself.
    GPU::TransformationSelector selector;
    const wchar_t* source;
    Rgb expected;
};

// The parameter is set before the matrices exist in their final form, so the colours show that it
// looks them up when the program is bound. The combined case also fixes the order: (0.125 + 0.25)
// * 2 is 0.75, or 191, whereas doubling first would give 0.5, or 128.
TEST_F(ShaderFixture, TransformationParametersFollowTheRenderersMatrices)
{
    const std::vector<SelectorCase> cases = {
        // (0.125, 0.25, 0.5) * world = (0.375, 0.25, 0.5)
        {GPU::kSelectWorld, L"float4x4 T; float4 main() : COLOR { return mul(float4(0.125, 0.25, 0.5, 1), T); }",
         {96, 64, 128}},
        // (0.125, 0.25, 0.5) * projection = (0.25, 0.25, 0.5)
        {GPU::kSelectProjection, L"float4x4 T; float4 main() : COLOR { return mul(float4(0.125, 0.25, 0.5, 1), T); }",
         {64, 64, 128}},
        // Transposed, so the shader multiplies with the point on the right:
        // p * world * projection = (0.75, 0.25, 0.5)
        {GPU::kSelectWorldProjectionTransposed,
         L"float4x4 T; float4 main() : COLOR { return mul(T, float4(0.125, 0.25, 0.5, 1)); }", {191, 64, 128}},
    };
    for (const SelectorCase& c : cases) {
        GPU::PixelShaderHLSL* shader = Pixel(c.source);
        GPU::ShaderProgram* program = Program(GPU::CreatePixelShaderProgramHLSL(shader));
        ASSERT_EQ(shader->SetParameter(GPU::ShaderTransformationMatrix(L"T", c.selector)), GPU::kSuccess);
        // The matrices are set inside the scene, since opening it puts them back to identity.
        const Rgb got = Draw(program, [this] {
            renderer->GetWorldMatrix()->Set(Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.25f, 0, 0, 1}));
            renderer->GetProjectionMatrix()->Set(Rows({2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
        });
        ExpectColour(got, c.expected, "selector " + std::to_string(c.selector));
    }
}

// One program is drawn twice with a new value in between. The second colour shows that values are
// uploaded at each binding and that the program need not be rebuilt.
TEST_F(ShaderFixture, ASecondValueOfOneNameReplacesTheFirst)
{
    GPU::PixelShaderHLSL* shader = Pixel(L"float4 brightness; float4 main() : COLOR { return float4(brightness.xyz, 1); }");
    GPU::ShaderProgram* program = Program(GPU::CreatePixelShaderProgramHLSL(shader));
    ASSERT_EQ(shader->SetParameter(GPU::ShaderFloat4(L"brightness", Vector4(1, 1, 1, 1))), GPU::kSuccess);
    ExpectColour(Draw(program), {255, 255, 255}, "first value");
    // A float in place of the float4: the other components are sent as 0.
    ASSERT_EQ(shader->SetParameter(GPU::ShaderFloat(L"brightness", 0.25f)), GPU::kSuccess);
    // The new value took the place of the old one although its type differs, so the name alone
    // identifies a parameter.
    EXPECT_EQ(shader->GetParameters().size(), 1u);
    ExpectColour(Draw(program), {64, 0, 0}, "second value");
}

// Setting a parameter checks its name against the constants of the compiled shader. The comparison
// is exact, so "Used" does not match "used".
TEST_F(ShaderFixture, NamesTheShaderLacksAreRefused)
{
    GPU::PixelShaderHLSL* shader = Pixel(L"float used; float unused; float4 main() : COLOR { return used; }");
    EXPECT_EQ(shader->SetParameter(GPU::ShaderFloat(L"used", 1)), GPU::kSuccess);
    EXPECT_EQ(shader->SetParameter(GPU::ShaderFloat(L"missing", 1)), GPU::kErrNoConstant);
    EXPECT_EQ(shader->SetParameter(GPU::ShaderFloat(L"Used", 1)), GPU::kErrNoConstant);
    // Declared but never read: the compiled shader has no such constant.
    EXPECT_EQ(shader->SetParameter(GPU::ShaderFloat(L"unused", 1)), GPU::kErrNoConstant);
    // Refused names are not stored, which leaves the one accepted value.
    EXPECT_EQ(shader->GetParameters().size(), 1u);

    // Made through Keep, because the Pixel helper would report the intended compile error. With
    // nothing compiled there are no constants, so even a declared name is refused.
    GPU::PixelShaderHLSL* broken = Keep(GPU::CreatePixelShaderHLSL(renderer.get(), L"float used; oops", L"ps_2_0"));
    EXPECT_EQ(broken->SetParameter(GPU::ShaderFloat(L"used", 1)), GPU::kErrNoConstant);
    EXPECT_TRUE(broken->GetParameters().empty());
}

// Generates a shader with the constants c0 to c29 and adds them up in red. Each is 1/30, so the
// full sum is 1, or 255. Losing a single one would give 29/30, about 246, which is outside the
// tolerance.
TEST_F(ShaderFixture, ThirtyParametersAreAllKeptAndUploaded)
{
    // Starts with 0 so that each name can be added with a plus sign in front, the first one
    // included.
    std::wstring source, sum = L"0";
    for (int i = 0; i < 30; ++i) {
        source += L"float c" + std::to_wstring(i) + L";\n";
        sum += L" + c" + std::to_wstring(i);
    }
    source += L"float4 main() : COLOR { return float4(" + sum + L", 0, 0, 1); }\n";
    GPU::PixelShaderHLSL* shader = Pixel(source);
    GPU::ShaderProgram* program = Program(GPU::CreatePixelShaderProgramHLSL(shader));
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(shader->SetParameter(GPU::ShaderFloat(L"c" + std::to_wstring(i), 1.0f / 30)), GPU::kSuccess) << i;
    EXPECT_EQ(shader->GetParameters().size(), 30u);
    ExpectColour(Draw(program), {255, 0, 0}, "the sum of thirty thirtieths");
}

struct FailureCase {
    const char* what;
    std::wstring source;
    const wchar_t* profile;
    // A part of the message that must appear, chosen to tell this failure from the others.
    const char* inMessage;
};

// Compilation does not return null on failure: the shader exists, carries an error flag and keeps
// the reason as text. The code is the same in all the cases, so the message is what tells them
// apart.
TEST_F(ShaderFixture, FailedCompilesCarryTheirReason)
{
    // In the last case the program itself is valid and followed by spaces only, so its length is
    // the sole reason for failure. The capitals case shows that profile names are matched exactly.
    const std::vector<FailureCase> cases = {
        {"a syntax error", L"float4 main() : COLOR\n{\n    return float4(1, 0, 0, 1)\n}\n", L"ps_2_0", "error"},
        {"an undeclared name", L"float4 main() : COLOR { return nothing; }", L"ps_2_0", "nothing"},
        {"no main", L"float4 other() : COLOR { return 1; }", L"ps_2_0", "Entry point"},
        {"a profile outside the table", L"float4 main() : COLOR { return 1; }", L"ps_4_0", "ps_4_0"},
        {"a profile in capitals", L"float4 main() : COLOR { return 1; }", L"PS_2_0", "PS_2_0"},
        {"text beyond the source bound",
         L"float4 main() : COLOR { return 1; }\n" + std::wstring(GPU::kMaxShaderSourceLength, L' '), L"ps_2_0",
         "16384"},
    };
    for (const FailureCase& c : cases) {
        GPU::PixelShaderHLSL* shader = Keep(GPU::CreatePixelShaderHLSL(renderer.get(), c.source, c.profile));
        ASSERT_NE(shader, nullptr);
        EXPECT_TRUE(shader->errorFlag) << c.what;
        EXPECT_EQ(shader->errorCode, GPU::kErrDeviceCall) << c.what;
        EXPECT_NE(shader->GetCompilerErrors().find(c.inMessage), std::string::npos)
            << c.what << ": " << shader->GetCompilerErrors();
    }
    GPU::PixelShaderHLSL* clean = Pixel(L"float4 main() : COLOR { return 1; }");
    // A successful compile leaves the text empty.
    EXPECT_EQ(clean->GetCompilerErrors(), "");
    // The source is the valid vertex shader used elsewhere; only the pixel profile makes it fail.
    GPU::VertexShaderHLSL* wrongKind = Keep(GPU::CreateVertexShaderHLSL(renderer.get(), kPassVertexShader, L"ps_2_0"));
    EXPECT_TRUE(wrongKind->errorFlag);
}

// Without a vertex shader the fixed-function stage transforms the vertices. The matrices are
// identity after the scene has opened, so positions given in clip space arrive unchanged, and
// diffuse red 0x80 with the coordinate (0.25, 0.75) shows as (128, 64, 191).
TEST_F(ShaderFixture, APixelShaderAloneTakesTheFixedFunctionVertexStage)
{
    GPU::PixelShaderHLSL* shader = Pixel(
        L"float4 main(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR { return float4(colour.r, uv, 1); }");
    GPU::ShaderProgram* program = Program(GPU::CreatePixelShaderProgramHLSL(shader));
    ASSERT_FALSE(program->errorFlag);
    EXPECT_EQ(program->GetVertexShader(), nullptr);
    ExpectColour(Draw(program, {}, 0xFF800000u), {128, 64, 191}, "diffuse red and the texture coordinate");
}

// The diffuse colour is pure red. Swizzling with bgra moves the 1 to blue, and the tint halves
// blue, which leaves (0, 0, 128).
TEST_F(ShaderFixture, AVertexShaderAloneTakesTheFixedFunctionPixelStage)
{
    GPU::VertexShaderHLSL* shader = Vertex(LR"(
float4 tint;
struct Out { float4 position : POSITION; float4 colour : COLOR0; };
Out main(float4 position : POSITION, float4 colour : COLOR0)
{
    Out o;
    o.position = position;
    o.colour = colour.bgra * tint;
    return o;
}
)");
    GPU::ShaderProgram* program = Program(GPU::CreateVertexShaderProgramHLSL(shader));
    ASSERT_FALSE(program->errorFlag);
    ASSERT_EQ(shader->SetParameter(GPU::ShaderFloat4(L"tint", Vector4(1, 1, 0.5f, 1))), GPU::kSuccess);
    // The pixel stage passes the interpolated colour on.
    const Rgb got = Draw(program, [this] {
        // Tells stage 0 to output the diffuse colour as it is, so no texture takes part. It is set
        // through Draw's callback so that it falls inside the scene.
        Device()->SetTextureStageState(0, d3d9::TextureStageState::ColorOp,
                                       static_cast<std::uint32_t>(d3d9::TextureOp::SelectArg1));
        Device()->SetTextureStageState(0, d3d9::TextureStageState::ColorArg1, d3d9::kTaDiffuse);
    }, 0xFFFF0000u);
    ExpectColour(got, {0, 0, 128}, "red swizzled to blue, then halved");
}

// Combines texture reads, a loop, constant arrays and intrinsics in one shader. The red texel
// gives sum 4 * 0.25 = 1 and luma 0.299, so bright is 1. The lerp yields 0.5 in each channel, and
// doubling makes white. The green texel would give sum 0 and so no red at all.
TEST_F(ShaderFixture, ATypicalPixelShaderCompilesAndRuns)
{
    // A 2 by 1 texture on stage 0: left texel red, right texel green.
    d3d9::Texture* texture = nullptr;
    // A texture in the default pool can be locked only if it is dynamic, and the test fills it
    // through a lock.
    ASSERT_EQ(Device()->CreateTexture(2, 1, 1, d3d9::kUsageDynamic, d3d9::Format::A8R8G8B8, d3d9::Pool::Default,
                                      &texture),
              d3d9::kOk);
    d3d9::LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), d3d9::kOk);
    auto* texels = static_cast<std::uint32_t*>(locked.bits);
    texels[0] = 0xFFFF0000u;
    texels[1] = 0xFF00FF00u;
    texture->UnlockRect(0);

    GPU::VertexShaderHLSL* vertex = Vertex(kPassVertexShader);
    GPU::PixelShaderHLSL* pixel = Pixel(LR"(
sampler2D image : register(s0);
sampler3D volume : register(s1);
float amount;
static const float3 kLuma = float3(0.299, 0.587, 0.114);
static const float kWeights[4] = {0.25, 0.25, 0.25, 0.25};

float4 main(float2 uv : TEXCOORD0) : COLOR
{
    // uv.x is 0.25: the left, red texel.
    float4 texel = tex2D(image, float2(uv.x, 0.5));
    float sum = 0;
    for (int i = 0; i < 4; i++)
        sum += kWeights[i] * texel.r;
    float luma = dot(texel.rgb, kLuma);
    float bright = step(0.25, luma);
    // An unset volume reads as opaque black.
    float volumeAlpha = tex3D(volume, float3(uv, 0.5)).a;
    float3 mixed = lerp(float3(0, 0, 1), float3(sum, bright, 0), amount);
    return saturate(float4(mixed * 2, 1) * volumeAlpha);
}
)");
    GPU::ShaderProgram* program = Program(GPU::CreateShaderProgramHLSL(vertex, pixel));
    ASSERT_FALSE(program->errorFlag);
    ASSERT_EQ(pixel->SetParameter(GPU::ShaderFloat(L"amount", 0.5f)), GPU::kSuccess);
    const Rgb got = Draw(program, [&] {
        Device()->SetTexture(0, texture);
        // Point filtering takes one texel whole, so no green can mix into the red.
        Device()->SetSamplerState(0, d3d9::SamplerState::MinFilter, static_cast<std::uint32_t>(d3d9::TextureFilter::Point));
        Device()->SetSamplerState(0, d3d9::SamplerState::MagFilter, static_cast<std::uint32_t>(d3d9::TextureFilter::Point));
    });
    // lerp((0,0,1), (1, step(0.25, 0.299) = 1, 0), 0.5) * 2, saturated.
    ExpectColour(got, {255, 255, 255}, "sum, step and lerp");
    // Taken off the stage first, so that the device does not keep the texture when the test gives
    // up its reference.
    Device()->SetTexture(0, nullptr);
    texture->Release();
}

const wchar_t kRed[] = L"float4 main() : COLOR { return float4(1, 0, 0, 1); }";

// Follows the acquisition count of one shader through two programs. A program adds one when it is
// made and gives it back once, either by Release or when it is destroyed, so one program's end
// does not disturb the other.
TEST_F(ShaderFixture, ProgramsSharingAShaderKeepItUntilTheLastIsGone)
{
    GPU::PixelShaderHLSL* shader = Pixel(kRed);
    // Nobody holds the shader yet. The call reports this and the unsigned count stays at 0 instead
    // of wrapping round.
    EXPECT_EQ(shader->Release(), GPU::kErrShaderReleased);
    EXPECT_EQ(shader->GetAcquisitionCount(), 0u);

    // Held in local pointers and not in the fixture's list, because the test itself decides when
    // each program ends.
    std::unique_ptr<GPU::ShaderProgram> first(GPU::CreatePixelShaderProgramHLSL(shader));
    std::unique_ptr<GPU::ShaderProgram> second(GPU::CreatePixelShaderProgramHLSL(shader));
    EXPECT_EQ(shader->GetAcquisitionCount(), 2u);
    // Releasing a program twice gives up its hold once.
    EXPECT_EQ(first->Release(), GPU::kSuccess);
    EXPECT_EQ(first->Release(), GPU::kSuccess);
    EXPECT_EQ(shader->GetAcquisitionCount(), 1u);
    // The destructor must not give back again what Release has already given back, so the count
    // stays at 1.
    first.reset();
    EXPECT_EQ(shader->GetAcquisitionCount(), 1u);
    ExpectColour(Draw(second.get()), {255, 0, 0}, "the remaining program still draws");
    second.reset();
    EXPECT_EQ(shader->GetAcquisitionCount(), 0u);
    EXPECT_EQ(shader->Release(), GPU::kErrShaderReleased);
}

struct AssemblyCase {
    const char* what;
    // For each kind of shader, the first flag says whether the program has one and the second
    // whether its source is broken.
    bool vertex, vertexBroken, pixel, pixelBroken;
    GPU::ErrorCode expected;
};

// A program made from a broken shader is itself in error, and the renderer turns it away with
// kErrProgram whatever the program's own code is. A broken pixel shader on its own gives
// kErrPixelShader; the other combinations give kErrCreation.
TEST_F(ShaderFixture, ProgramsOfShadersInErrorAreInErrorAndRefusedByTheRenderer)
{
    const std::vector<AssemblyCase> cases = {
        {"pixel only, pixel broken", false, false, true, true, GPU::kErrPixelShader},
        {"both, pixel broken", true, false, true, true, GPU::kErrCreation},
        {"both, vertex broken", true, true, true, false, GPU::kErrCreation},
        {"vertex only, vertex broken", true, true, false, false, GPU::kErrCreation},
    };
    for (const AssemblyCase& c : cases) {
        GPU::VertexShaderHLSL* vertex =
            c.vertex ? Keep(GPU::CreateVertexShaderHLSL(renderer.get(), c.vertexBroken ? L"oops" : kPassVertexShader,
                                                        L"vs_2_0"))
                     : nullptr;
        GPU::PixelShaderHLSL* pixel =
            c.pixel ? Keep(GPU::CreatePixelShaderHLSL(renderer.get(), c.pixelBroken ? L"oops" : kRed, L"ps_2_0"))
                    : nullptr;
        // The choice of factory follows from which of the two pointers is set.
        GPU::ShaderProgram* program = Program(vertex && pixel ? GPU::CreateShaderProgramHLSL(vertex, pixel)
                                              : vertex        ? GPU::CreateVertexShaderProgramHLSL(vertex)
                                                              : GPU::CreatePixelShaderProgramHLSL(pixel));
        EXPECT_TRUE(program->errorFlag) << c.what;
        EXPECT_EQ(program->errorCode, c.expected) << c.what;
        ASSERT_EQ(renderer->BeginSceneOnBackBuffer(), GPU::kSuccess);
        EXPECT_EQ(renderer->BindProgram(program), GPU::kErrProgram) << c.what;
        EXPECT_EQ(renderer->EndScene(), GPU::kSuccess);
        // Removes the program that this pass added last, so the counts below show whether it left
        // a hold on a shader.
        programs.pop_back();
        // In the mixed cases this also covers the sound shader, which must not stay acquired by a
        // program that failed.
        EXPECT_EQ(vertex ? vertex->GetAcquisitionCount() : 0u, 0u) << c.what;
        EXPECT_EQ(pixel ? pixel->GetAcquisitionCount() : 0u, 0u) << c.what;
    }
}

// Two shaders of different renderers cannot form a program. The foreign shader already serves
// another program, and the failed attempt must leave that program's hold as it was.
TEST_F(ShaderFixture, AProgramOverTwoRenderersFailsWithoutTakingTheOtherShaderFromItsProgram)
{
    // Destroyed at the end of the test body, before TearDown, so whatever belongs to this renderer
    // has to be gone by then.
    std::unique_ptr<GPU::Renderer> other(MakeRenderer());
    ASSERT_NE(other, nullptr);
    GPU::VertexShaderHLSL* vertex = Vertex(kPassVertexShader);
    // Created after the vertex shader, which makes it the last entry in the list; the removal at
    // the end relies on that.
    GPU::PixelShaderHLSL* foreign = Pixel(kRed, L"ps_2_0", other.get());
    {
        // The inner block ends this program's life before the shader it holds is removed.
        std::unique_ptr<GPU::ShaderProgram> good(GPU::CreatePixelShaderProgramHLSL(foreign));
        EXPECT_EQ(good->renderer, other.get());
        std::unique_ptr<GPU::ShaderProgram> mixed(GPU::CreateShaderProgramHLSL(vertex, foreign));
        EXPECT_TRUE(mixed->errorFlag);
        EXPECT_EQ(mixed->errorCode, GPU::kErrCreation);
        mixed.reset();
        EXPECT_EQ(vertex->GetAcquisitionCount(), 0u);
        // The one acquisition left belongs to the good program: the failed one neither kept a hold
        // of its own nor gave up this one.
        EXPECT_EQ(foreign->GetAcquisitionCount(), 1u);
        ASSERT_EQ(renderer->BeginSceneOnBackBuffer(), GPU::kSuccess);
        // The program is sound, so the code names the wrong renderer and not a program error.
        EXPECT_EQ(renderer->BindProgram(good.get()), GPU::kErrOtherRenderer);
        EXPECT_EQ(renderer->EndScene(), GPU::kSuccess);
    }
    shaders.pop_back();  // the foreign shader goes before its renderer
}

} // namespace
