// The renderer on Mesa's software GL, off screen.
#include "GeometryFixture.h"
#include "core/Trace.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/d3d/RendererD3D.h"
#include "gpu/Service.h"
#include "gpu/shaders/ShaderProgram.h"
#include "gpu/textures/Texture.h"
#include "gpu/drawing/TransformationMatrix.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/TestControls.h"
#include "tests/support/ScopedTrace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives a renderer made by the Direct3D service and checks three things: the returned codes, the
// states read back from the device, and the pixels read back from surfaces. The fixture makes a
// service per test and owns the renderers that Make hands out, while a recording trace keeps the
// log lines for tests to search. The fake program and mesh count calls, which shows whether the
// renderer passed a call on or refused it first. Device behaviour is steered through controls that
// live outside the fixture, so they are reset around each test. Drawing follows one order: begin a
// scene, clear or bind, end the scene, then present.
class FakeProgram : public GPU::ShaderProgram {
public:
    using ShaderProgram::ShaderProgram;
    GPU::ErrorCode Bind() override
    {
        // Counted before the result is returned, so a bind that fails is counted as well.
        ++binds;
        return bindResult;
    }
    GPU::ErrorCode Unbind() override
    {
        ++unbinds;
        return GPU::kSuccess;
    }
    int binds = 0, unbinds = 0;
    // A test sets this to an error code to play a program whose shaders do not bind.
    GPU::ErrorCode bindResult = GPU::kSuccess;
};

// Draws nothing and counts the calls, so a count of 0 proves that the renderer turned the mesh
// away before reaching Draw.
class FakeMesh : public GPU::Mesh {
public:
    using Mesh::Mesh;
    GPU::ErrorCode Draw() override
    {
        ++draws;
        return GPU::kSuccess;
    }
    int draws = 0;
};

// Only the size is filled in. The window stays at its default, which is what makes the renderer
// work without one.
DisplayProperties OffScreen(int width, int height)
{
    DisplayProperties display;
    display.width = width;
    display.height = height;
    return display;
}

// The member order matters. Members are destroyed in reverse, so the renderers go first, then the
// service that made them, and last the trace, which can still record what the other two log while
// they are released.
struct RendererFixture : ::testing::Test {
    void SetUp() override
    {
        // The controls outlast a test, so a lost device or a refused format set by an earlier one
        // would otherwise still be in force when the service is made here.
        d3d9::test::ResetControls();
        service = std::make_unique<GPU::ServiceD3D>();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // service without checking it again.
        ASSERT_FALSE(service->errorFlag);
    }
    void TearDown() override
    {
        // Runs before the members are destroyed, so the renderers and the service are released
        // under default controls.
        d3d9::test::ResetControls();
    }
    // The fixture keeps ownership and the caller gets a plain pointer that it must not delete.
    // When creation fails the result is null, and a null entry in the list does no harm.
    GPU::Renderer* Make(int width, int height)
    {
        GPU::Renderer* r = service->CreateRenderer(OffScreen(width, height), IntSize(width, height), {});
        renderers.emplace_back(r);
        return r;
    }

    ScopedTrace<> trace;
    std::unique_ptr<GPU::ServiceD3D> service;
    std::vector<std::unique_ptr<GPU::Renderer>> renderers;
};

// Clears the buffer in two colours and looks at the pixels on both sides of the border. The index
// is row * 800 + column, so 199 * 800 + 799 is the last pixel of row 199, the last blue row, and
// 200 * 800 is the first pixel of the orange part.
TEST_F(RendererFixture, ClearIsReadBackAsThePackedColourTopRowFirst)
{
    GPU::Renderer* renderer = Make(800, 600);
    ASSERT_NE(renderer, nullptr);
    renderer->BeginFrame();
    ASSERT_EQ(renderer->BeginSceneOnBackBuffer(), GPU::kSuccess);
    // This clear comes while the viewport still spans the whole buffer. Once the viewport is
    // narrowed, a clear leaves the rows from 200 down as they are.
    EXPECT_EQ(renderer->ClearColor(GPU::Color(1.0f, 0.5f, 0.0f, 1.0f)), GPU::kSuccess);
    // The upper third in blue: clears keep to the viewport, counted from the top.
    renderer->SetViewportRect(IntSize(0, 0), IntSize(800, 200));
    EXPECT_EQ(renderer->ClearColor(GPU::Color(0.0f, 0.0f, 1.0f, 1.0f)), GPU::kSuccess);
    EXPECT_EQ(renderer->EndScene(), GPU::kSuccess);
    renderer->EndFrame();
    EXPECT_EQ(renderer->Present(), GPU::kSuccess);
    EXPECT_EQ(renderer->GetFrameCounter(), 1u);

    const std::vector<std::uint32_t> pixels = ReadBackBuffer(renderer);
    // Fatal on purpose: the fixed indices below would run past the end of a shorter vector.
    ASSERT_EQ(pixels.size(), 800u * 600u);
    // X8R8G8B8 reads alpha as 255.
    EXPECT_EQ(pixels[0], 0xFF0000FFu);
    EXPECT_EQ(pixels[199 * 800 + 799], 0xFF0000FFu);
    // Green 0.5 becomes 0x7F: 0.5 * 255 is 127.5 and the fraction is dropped.
    EXPECT_EQ(pixels[200 * 800], 0xFFFF7F00u);
    EXPECT_EQ(pixels[599 * 800 + 799], 0xFFFF7F00u);
}

// Goes through calls made in the wrong order and checks after them that the open scene, its target
// and the device's present count are as they were.
TEST_F(RendererFixture, SceneMisuseIsRefusedAndChangesNothing)
{
    GPU::Renderer* renderer = Make(64, 64);
    auto target = MakeTarget(renderer, 32, 32);
    ASSERT_TRUE(target);

    // No scene has been opened yet, so there is nothing to end.
    EXPECT_EQ(renderer->EndScene(), GPU::kErrSceneState);
    EXPECT_EQ(renderer->UnbindProgram(), GPU::kErrNoProgram);
    ASSERT_EQ(renderer->BeginSceneOnBackBuffer(), GPU::kSuccess);
    // Scenes do not nest, whether the second one asks for a texture or for the back buffer again.
    EXPECT_EQ(renderer->BeginSceneOnTexture(target.get()), GPU::kErrSceneState);
    EXPECT_EQ(renderer->BeginSceneOnBackBuffer(), GPU::kErrSceneState);
    EXPECT_TRUE(renderer->IsInsideScene());
    // A null target stands for the back buffer. The refused texture scene above has therefore not
    // replaced the target.
    EXPECT_EQ(renderer->GetSceneTarget(), nullptr);
    EXPECT_EQ(renderer->Present(), GPU::kErrSceneState);
    // The count comes from the device and shows that the refusal happened before the device was
    // asked to present.
    EXPECT_EQ(DeviceOf(renderer)->GetPresentCount(), 0);
    EXPECT_EQ(renderer->EndScene(), GPU::kSuccess);
    EXPECT_EQ(renderer->EndScene(), GPU::kErrSceneState);
    // The same call that was refused inside the scene succeeds now, so the earlier refusals left
    // no lasting error.
    EXPECT_EQ(renderer->Present(), GPU::kSuccess);
}

// Offers the renderer two kinds of unsuitable object: its own ones in an error state, and sound
// ones made for a second renderer. The two kinds get different codes, and neither kind may end up
// bound or drawn.
TEST_F(RendererFixture, ObjectsInErrorOrOfAnotherRendererAreRefused)
{
    GPU::Renderer* renderer = Make(64, 64);
    GPU::Renderer* other = Make(64, 64);
    ASSERT_TRUE(renderer && other);
    // With a scene open, the refusals below cannot be put down to the lack of one.
    ASSERT_EQ(renderer->BeginSceneOnBackBuffer(), GPU::kSuccess);

    // These objects are locals of the test body, so they are destroyed before the fixture destroys
    // the two renderers they point to.
    GPU::Mapping broken(renderer);
    broken.SetError(GPU::kErrCreation);
    GPU::Mapping foreign(other);
    FakeProgram brokenProgram(renderer), foreignProgram(other);
    brokenProgram.SetError(GPU::kErrCreation);
    FakeMesh brokenMesh(renderer), foreignMesh(other);
    brokenMesh.SetError(GPU::kErrCreation);

    EXPECT_EQ(renderer->BindMapping(&broken), GPU::kErrMapping);
    EXPECT_EQ(renderer->BindMapping(&foreign), GPU::kErrOtherRenderer);
    // Null gets the same code as a mapping in error.
    EXPECT_EQ(renderer->BindMapping(nullptr), GPU::kErrMapping);
    EXPECT_EQ(renderer->GetBoundMapping(), nullptr);
    EXPECT_EQ(renderer->BindProgram(&brokenProgram), GPU::kErrProgram);
    EXPECT_EQ(renderer->BindProgram(&foreignProgram), GPU::kErrOtherRenderer);
    // The counters only go up from 0, so a sum of 0 means that neither program was asked to bind.
    EXPECT_EQ(brokenProgram.binds + foreignProgram.binds, 0);
    EXPECT_EQ(renderer->GetBoundProgram(), nullptr);
    EXPECT_EQ(renderer->DrawMesh(&brokenMesh), GPU::kErrMesh);
    EXPECT_EQ(renderer->DrawMesh(&foreignMesh), GPU::kErrOtherRenderer);
    EXPECT_EQ(brokenMesh.draws + foreignMesh.draws, 0);
    EXPECT_EQ(renderer->EndScene(), GPU::kSuccess);
}

// A texture cannot be read and drawn into at once. The same mapping is offered twice, first while
// its texture is the scene target and then in a back buffer scene, so the different answers come
// from the scene and not from the mapping.
TEST_F(RendererFixture, AMappingThatSamplesTheSceneTargetIsRefused)
{
    GPU::Renderer* renderer = Make(64, 64);
    auto target = MakeTarget(renderer, 16, 16);
    ASSERT_TRUE(target);
    GPU::Mapping sampling(renderer, 2);
    ASSERT_EQ(sampling.SetTexture(0, target.get()), GPU::kSuccess);

    ASSERT_EQ(renderer->BeginSceneOnTexture(target.get()), GPU::kSuccess);
    EXPECT_EQ(renderer->GetSceneTarget(), target.get());
    EXPECT_EQ(renderer->BindMapping(&sampling), GPU::kErrMapping);
    EXPECT_EQ(renderer->EndScene(), GPU::kSuccess);

    ASSERT_EQ(renderer->BeginSceneOnBackBuffer(), GPU::kSuccess);
    // Accepted now, because the scene draws to the back buffer and the texture is free to be
    // sampled.
    EXPECT_EQ(renderer->BindMapping(&sampling), GPU::kSuccess);
    std::uint32_t address = 0;
    // Asked of the device itself, to see that the clamped addressing has really reached sampler 0.
    DeviceOf(renderer)->GetSamplerState(0, d3d9::SamplerState::AddressU, &address);
    EXPECT_EQ(address, static_cast<std::uint32_t>(d3d9::TextureAddress::Clamp));
    EXPECT_EQ(renderer->EndScene(), GPU::kSuccess);
    // Ending the scene cleared the stage's texture, so the target can go.
    std::uint32_t op = 0;
    // A disabled colour operation on stage 0 also switches off the stages after it in the
    // fixed-function pipeline.
    DeviceOf(renderer)->GetTextureStageState(0, d3d9::TextureStageState::ColorOp, &op);
    EXPECT_EQ(op, static_cast<std::uint32_t>(d3d9::TextureOp::Disable));
}

// Binds two programs in turn and lets EndScene clean up. The unbind counts show that each of the
// two was let go exactly once: the first when it was replaced, the second at the end of the scene.
TEST_F(RendererFixture, EndSceneUnbindsTheProgramAndTheMapping)
{
    GPU::Renderer* renderer = Make(64, 64);
    FakeProgram first(renderer), second(renderer);
    GPU::Mapping empty(renderer);
    ASSERT_EQ(renderer->BeginSceneOnBackBuffer(), GPU::kSuccess);
    EXPECT_EQ(renderer->BindProgram(&first), GPU::kSuccess);
    EXPECT_EQ(renderer->BindProgram(&second), GPU::kSuccess);
    EXPECT_EQ(first.unbinds, 1);  // the previous program lets go of its shaders
    EXPECT_EQ(renderer->BindMapping(&empty), GPU::kSuccess);
    EXPECT_EQ(renderer->GetBoundProgram(), &second);
    EXPECT_EQ(renderer->GetBoundMapping(), &empty);

    EXPECT_EQ(renderer->EndScene(), GPU::kSuccess);
    EXPECT_EQ(renderer->GetBoundProgram(), nullptr);
    EXPECT_EQ(renderer->GetBoundMapping(), nullptr);
    // EndScene does more than forget the pointer: it calls Unbind on the program that was bound
    // last.
    EXPECT_EQ(second.unbinds, 1);
    EXPECT_EQ(renderer->EndScene(), GPU::kErrSceneState);

    // A program whose shaders fail to bind does not become the bound one.
    FakeProgram failing(renderer);
    // The renderer hands on the program's own code, and the bound program stays null after the
    // failed attempt.
    failing.bindResult = GPU::kErrVertexShader;
    ASSERT_EQ(renderer->BeginSceneOnBackBuffer(), GPU::kSuccess);
    EXPECT_EQ(renderer->BindProgram(&failing), GPU::kErrVertexShader);
    EXPECT_EQ(renderer->GetBoundProgram(), nullptr);
    EXPECT_EQ(renderer->EndScene(), GPU::kSuccess);
}

// Moves many states away from their defaults in one scene, then opens another and expects the
// defaults again. Code that draws must therefore set its states after the scene has begun, since
// earlier changes are lost.
TEST_F(RendererFixture, EverySceneStartsFromTheResetStates)
{
    GPU::Renderer* renderer = Make(64, 64);
    auto target = MakeTarget(renderer, 32, 16);
    d3d9::Device* device = DeviceOf(renderer);
    // Reads the state from the device, so the checks cover what was really sent and not what the
    // renderer remembers.
    const auto state = [device](d3d9::RenderState s) {
        std::uint32_t v = 0;
        device->GetRenderState(s, &v);
        return v;
    };
    ASSERT_EQ(renderer->BeginSceneOnBackBuffer(), GPU::kSuccess);
    renderer->Enable(GPU::kStateDepthTest, true);
    renderer->Enable(GPU::kStateAlphaBlending, false);
    // The same factor is given for both sides but means the opposite colour on each: the source is
    // multiplied by the destination colour, and the destination by the source colour.
    renderer->SetBlending(GPU::Blending(GPU::kBlendReverseSubtract, GPU::kFactorOtherColor, GPU::kFactorOtherColor));
    EXPECT_EQ(state(d3d9::RenderState::SrcBlend), static_cast<std::uint32_t>(d3d9::Blend::DestColor));
    EXPECT_EQ(state(d3d9::RenderState::DestBlend), static_cast<std::uint32_t>(d3d9::Blend::SrcColor));
    renderer->SetCullMode(GPU::kCullClockwise);
    renderer->SetFillMode(GPU::kFillWireframe);
    renderer->GetWorldMatrix()->Translate(Vector3(1, 2, 3));
    // Neither 7 nor 9 names a valid choice. The calls fail, and the cull mode set before them
    // stays in place.
    EXPECT_NE(renderer->Enable(7, true), GPU::kSuccess);
    EXPECT_NE(renderer->SetCullMode(9), GPU::kSuccess);
    EXPECT_EQ(state(d3d9::RenderState::CullMode), static_cast<std::uint32_t>(d3d9::Cull::Clockwise));
    EXPECT_EQ(renderer->EndScene(), GPU::kSuccess);

    // The second scene goes to a texture of another size, so the viewport check at the end can
    // tell the new target from the 64 by 64 back buffer.
    ASSERT_EQ(renderer->BeginSceneOnTexture(target.get()), GPU::kSuccess);
    EXPECT_EQ(state(d3d9::RenderState::ZEnable), 0u);
    EXPECT_EQ(state(d3d9::RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(state(d3d9::RenderState::Lighting), 0u);
    EXPECT_EQ(state(d3d9::RenderState::BlendOp), static_cast<std::uint32_t>(d3d9::BlendOp::Add));
    EXPECT_EQ(state(d3d9::RenderState::SrcBlend), static_cast<std::uint32_t>(d3d9::Blend::One));
    EXPECT_EQ(state(d3d9::RenderState::DestBlend), static_cast<std::uint32_t>(d3d9::Blend::Zero));
    EXPECT_EQ(state(d3d9::RenderState::FillMode), static_cast<std::uint32_t>(d3d9::Fill::Solid));
    EXPECT_EQ(state(d3d9::RenderState::CullMode), static_cast<std::uint32_t>(d3d9::Cull::None));
    EXPECT_EQ(state(d3d9::RenderState::ZFunc), static_cast<std::uint32_t>(d3d9::Compare::LessEqual));
    const Matrix4x4 world = renderer->GetWorldMatrix()->Get();
    // Row 3 holds the translation. Its x was 1 after Translate in the first scene, and 0 here
    // means the matrix is back at identity.
    EXPECT_EQ(world(3, 0), 0.0f);
    EXPECT_EQ(world(0, 0), 1.0f);
    // A render-target change resets the viewport to the whole target.
    d3d9::Viewport viewport;
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.width, 32u);
    EXPECT_EQ(viewport.height, 16u);
    EXPECT_EQ(renderer->EndScene(), GPU::kSuccess);
}

// Clears the back buffer to red and a texture to green in two scenes, then reads both back. If the
// second scene had reached the wrong surface, one of the two comparisons would show it.
TEST_F(RendererFixture, ATextureSceneDrawsIntoTheTargetOnly)
{
    GPU::Renderer* renderer = Make(64, 64);
    auto target = MakeTarget(renderer, 8, 4);
    ASSERT_EQ(renderer->BeginSceneOnBackBuffer(), GPU::kSuccess);
    renderer->ClearColor(GPU::Color(1, 0, 0, 1));
    renderer->EndScene();
    ASSERT_EQ(renderer->BeginSceneOnTexture(target.get()), GPU::kSuccess);
    EXPECT_EQ(renderer->ClearColor(GPU::Color(0, 1, 0, 0.5f)), GPU::kSuccess);
    EXPECT_EQ(renderer->ClearDepth(0.25f), GPU::kSuccess);  // each target has its own depth buffer
    renderer->EndScene();

    d3d9::Surface* level = nullptr;
    // GetSurfaceLevel adds a reference to the surface it returns, which is why the test releases
    // it after reading.
    ASSERT_EQ(target->implementation->GetDeviceTexture()->GetSurfaceLevel(0, &level), d3d9::kOk);
    const std::vector<std::uint32_t> inTarget = ReadPixels(level);
    level->Release();
    // Alpha is stored in the target: 0.5 becomes 0x7F in the top byte, followed by red 00, green
    // FF and blue 00.
    EXPECT_EQ(inTarget, std::vector<std::uint32_t>(8 * 4, 0x7F00FF00u));
    EXPECT_EQ(ReadBackBuffer(renderer), std::vector<std::uint32_t>(64 * 64, 0xFFFF0000u));
}

// Clip space is 2 units wide, so one pixel of an 800 pixel width is 2/800 and half of it is 1/800
// = 0.00125. The height gives 1/600, about 0.0016667, with the opposite sign because clip space
// points up while rows count down.
TEST_F(RendererFixture, TexelOffsetsAreHalfAPixelInClipSpace)
{
    GPU::Renderer* renderer = Make(800, 600);
    const Vector2 offset = renderer->GetTexelOffset(IntSize(800, 600));
    EXPECT_FLOAT_EQ(offset.x, -0.00125f);
    // The expected value is written with few digits and differs from 1/600 by about 3e-8, so a
    // small tolerance is used.
    EXPECT_NEAR(offset.y, 0.0016667f, 1e-7f);
    renderer->SetViewportRect(IntSize(0, 0), IntSize(400, 300));
    // The offset follows the current viewport, now 400 wide, and not the 800 pixel width of the
    // buffer.
    EXPECT_FLOAT_EQ(renderer->GetBackBufferTexelOffset().x, -1.0f / 400.0f);
    float x = 0, y = 0;
    // The device's own offset has the same size and the opposite signs: +1/400 and -1/300 against
    // the -1/400 checked above.
    DeviceOf(renderer)->GetHalfPixelOffset(&x, &y);
    EXPECT_FLOAT_EQ(x, 1.0f / 400.0f);
    // Exactly half a pixel: a lift would move every sampling position.
    EXPECT_FLOAT_EQ(y, -1.0f / 300.0f);
}

// Picks matrices whose product depends on the order. Translation by (1, 2, 3) followed by scaling
// by 2 gives (2, 4, 6), while scaling first would leave (1, 2, 3).
TEST_F(RendererFixture, TheShaderMatrixIsWorldTimesProjectionTransposed)
{
    GPU::Renderer* renderer = Make(64, 64);
    renderer->GetWorldMatrix()->Translate(Vector3(1, 2, 3));
    renderer->GetProjectionMatrix()->Scale(Vector3(2, 2, 2));
    const Matrix4x4 m = renderer->GetShaderWorldProjection();
    // world * projection has the translation (2, 4, 6) in its last row;
    // transposed it is the last column.
    EXPECT_EQ(m(0, 3), 2.0f);
    EXPECT_EQ(m(1, 3), 4.0f);
    EXPECT_EQ(m(2, 3), 6.0f);
    EXPECT_EQ(m(0, 0), 2.0f);
    // Without the transposition this element would hold the x translation, 2.
    EXPECT_EQ(m(3, 0), 0.0f);
}

// The second present is made to fail. The renderer reports the loss and logs it once the device
// fails, and it keeps the same code on the third call, so a render loop can stop at the first
// error.
TEST_F(RendererFixture, AnInjectedLostDeviceEndsPresentationWithMinus110)
{
    d3d9::test::Controls controls;
    // Counts presents from 1: the first goes through and the second finds the device lost.
    controls.lostOnPresent = 2;
    d3d9::test::SetControls(controls);
    GPU::Renderer* renderer = Make(64, 64);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->Present(), GPU::kSuccess);
    EXPECT_EQ(renderer->Present(), GPU::kErrDeviceLost);
    EXPECT_TRUE(trace->Has(L"D3D Device is lost. The display will be reinitialized."));
    EXPECT_EQ(renderer->Present(), GPU::kErrDeviceLost);  // a lost device stays lost
}

// Creates a renderer for each row of simulated shader versions and compares the constant counts it
// reports.
TEST_F(RendererFixture, ConstantCountsFollowTheShaderVersions)
{
    struct Case {
        std::uint32_t psMajor, psMinor, vsMajor, vsMinor;
        std::int32_t slots;
        std::int32_t psFloat, psInt, psBool, vsFloat, vsInt, vsBool;
    };
    // Columns follow the struct: versions, slots, then float, int and bool counts for pixel and
    // vertex shaders. Pixel shaders get 8 floats at 1.4, 32 at 2.0 and 224 from 2.1 on; the int
    // and bool counts rise from 0 to 16 at 2.1 as well. The vertex float count is 256 in each row,
    // even at version 0.0.
    const Case cases[] = {
        {1, 4, 1, 1, 0, 8, 0, 0, 256, 0, 0},
        {2, 0, 2, 0, 96, 32, 0, 0, 256, 0, 0},
        {2, 0, 2, 0, 512, 32, 0, 0, 256, 0, 0},  // instruction slots do not matter
        {2, 1, 2, 1, 96, 224, 16, 16, 256, 16, 16},
        {3, 0, 3, 0, 512, 224, 16, 16, 256, 16, 16},
        {0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ps " << c.psMajor << "." << c.psMinor);
        // Made anew for each row, so no value from the previous row stays behind.
        d3d9::test::Controls controls;
        controls.profile.pixelShaderMajor = c.psMajor;
        controls.profile.pixelShaderMinor = c.psMinor;
        controls.profile.vertexShaderMajor = c.vsMajor;
        controls.profile.vertexShaderMinor = c.vsMinor;
        controls.profile.ps20InstructionSlots = c.slots;
        d3d9::test::SetControls(controls);
        // Owned by the loop body, so each renderer is gone before the next row changes the
        // controls.
        std::unique_ptr<GPU::Renderer> renderer(service->CreateRenderer(OffScreen(32, 32), IntSize(32, 32), {}));
        ASSERT_TRUE(renderer);
        const GPUCaps caps = renderer->GetCaps();
        EXPECT_EQ(caps.PixelShaderMajorVersion, static_cast<std::int32_t>(c.psMajor));
        EXPECT_EQ(caps.PixelShaderMinorVersion, static_cast<std::int32_t>(c.psMinor));
        EXPECT_EQ(caps.PixelShader20NumInstruction, c.slots);
        EXPECT_EQ(caps.PixelShaderConstantFloatCount, c.psFloat);
        EXPECT_EQ(caps.PixelShaderConstantIntCount, c.psInt);
        EXPECT_EQ(caps.PixelShaderConstantBoolCount, c.psBool);
        EXPECT_EQ(caps.VertexShaderConstantFloatCount, c.vsFloat);
        EXPECT_EQ(caps.VertexShaderConstantIntCount, c.vsInt);
        EXPECT_EQ(caps.VertexShaderConstantBoolCount, c.vsBool);
    }
}

// Checks the default profile first, then a reduced one with many of the values turned the other
// way. A capability that ignored the profile would keep its first value and fail in the second
// half.
TEST_F(RendererFixture, CapabilitiesFollowTheProfile)
{
    {
        std::unique_ptr<GPU::Renderer> renderer(service->CreateRenderer(OffScreen(32, 32), IntSize(32, 32), {}));
        const GPUCaps caps = renderer->GetCaps();
        // What llvmpipe offers: enough for the highest GPU level.
        EXPECT_TRUE(caps.RenderTargetSupport);
        EXPECT_TRUE(caps.NpotTextureSupport);
        EXPECT_TRUE(caps.VolumeTextureSupport);
        EXPECT_TRUE(caps.BlendSubtractSupport && caps.BlendMinMaxSupport);
        EXPECT_TRUE(caps.MultitextureAddSupport && caps.MultitextureDot3Support);
        EXPECT_EQ(caps.MultitextureUnits, 8);
        EXPECT_EQ(caps.PixelShaderMajorVersion, 3);
        EXPECT_EQ(caps.VertexShaderMajorVersion, 3);
        EXPECT_GE(caps.TextureSizeMax, 8192);
        // Textures and plain surfaces in the YUV formats are separate capabilities: by default the
        // surfaces are there and the textures are not.
        EXPECT_FALSE(caps.UyvyTextureSupport || caps.Yuy2TextureSupport);
        EXPECT_TRUE(caps.UyvySurfaceSupport && caps.Yuy2SurfaceSupport);
    }
    d3d9::test::Controls controls;
    controls.profile.nonPowerOfTwoTextures = false;
    controls.profile.textureUnits = 4;
    controls.profile.maxTextureSize = 2048;
    controls.profile.volumeTextures = false;
    // One switch governs both subtract and min/max blending, so the two are checked together
    // below.
    controls.profile.blendOperations = false;
    controls.profile.uyvyTexture = true;
    controls.profile.yuy2Surface = false;
    d3d9::test::SetControls(controls);
    std::unique_ptr<GPU::Renderer> renderer(service->CreateRenderer(OffScreen(32, 32), IntSize(32, 32), {}));
    const GPUCaps caps = renderer->GetCaps();
    EXPECT_FALSE(caps.NpotTextureSupport);
    EXPECT_FALSE(caps.VolumeTextureSupport);
    EXPECT_FALSE(caps.BlendSubtractSupport || caps.BlendMinMaxSupport);
    EXPECT_EQ(caps.MultitextureUnits, 4);
    EXPECT_EQ(caps.TextureSizeMax, 2048);
    EXPECT_TRUE(caps.UyvyTextureSupport);
    // Its switch was left alone, which shows that turning on UYVY textures does not bring YUY2
    // with it.
    EXPECT_FALSE(caps.Yuy2TextureSupport);
    EXPECT_FALSE(caps.Yuy2SurfaceSupport);
}

// Uses one renderer for all the cases while the refused formats change under it. Each answer
// follows the current controls, so support is looked up on each call and not stored when the
// renderer is created.
TEST_F(RendererFixture, TextureFormatsFallBackWhenRefused)
{
    GPU::Renderer* renderer = Make(32, 32);
    auto* d3d = static_cast<GPU::RendererD3D*>(renderer);
    struct Case {
        std::vector<d3d9::Format> refused;
        std::int32_t kind;
        d3d9::Format format;
        GPU::ErrorCode result;
    };
    // With A8 refused, alpha falls back to A8L8. With both refused the result is an error, and the
    // format still names A8L8, the last one tried. Callers must therefore go by the code, not by
    // the format.
    const Case cases[] = {
        {{}, GPU::kFormatAlpha8, d3d9::Format::A8, GPU::kSuccess},
        {{d3d9::Format::A8}, GPU::kFormatAlpha8, d3d9::Format::A8L8, GPU::kSuccess},
        {{d3d9::Format::A8, d3d9::Format::A8L8}, GPU::kFormatAlpha8, d3d9::Format::A8L8, GPU::kErrFormat},
        {{}, GPU::kFormatRGB32, d3d9::Format::X8R8G8B8, GPU::kSuccess},
        {{}, GPU::kFormatARGB32, d3d9::Format::A8R8G8B8, GPU::kSuccess},
        {{d3d9::Format::A8R8G8B8}, GPU::kFormatARGB32, d3d9::Format::A8R8G8B8, GPU::kErrFormat},
        {{}, GPU::kFormatUYVY, d3d9::Format::X8R8G8B8, GPU::kSuccess},  // no YUV textures by default
        {{}, GPU::kFormatYUY2, d3d9::Format::X8R8G8B8, GPU::kSuccess},
    };
    for (const Case& c : cases) {
        d3d9::test::Controls controls;
        controls.profile.refusedFormats = c.refused;
        d3d9::test::SetControls(controls);
        // Starting from Unknown shows that the call writes a format even when it returns an error.
        d3d9::Format format = d3d9::Format::Unknown;
        EXPECT_EQ(d3d->GetTextureFormat(c.kind, &format), c.result) << c.kind;
        EXPECT_EQ(format, c.format) << c.kind;
    }
    d3d9::test::Controls yuv;
    yuv.profile.uyvyTexture = true;
    d3d9::test::SetControls(yuv);
    d3d9::Format format = d3d9::Format::Unknown;
    EXPECT_EQ(d3d->GetTextureFormat(GPU::kFormatUYVY, &format), GPU::kSuccess);
    EXPECT_EQ(format, d3d9::Format::UYVY);
    // The number 9 is not a known kind of format, so it is refused instead of being mapped to a
    // default.
    EXPECT_EQ(d3d->GetTextureFormat(9, &format), GPU::kErrFormat);
}

// Lets creation fail first for hardware vertex processing alone and then for both attempts. The
// first case still yields a working renderer, and the second yields null.
TEST_F(RendererFixture, DeviceCreationFallsBackToSoftwareVertexProcessing)
{
    d3d9::test::Controls controls;
    controls.creationFailure = d3d9::test::CreationFailure::HardwareOnly;
    d3d9::test::SetControls(controls);
    GPU::Renderer* renderer = Make(320, 240);
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(trace->Has(L"Creating Direct3D device on adapter 0 (EX:No)."));
    EXPECT_TRUE(trace->Has(
        L"Could not create Direct3D device with D3DCREATE_HARDWARE_VERTEXPROCESSING, error 0x8876086A."));
    EXPECT_TRUE(trace->Has(L"init done"));
    EXPECT_EQ(renderer->GetViewportSize(), IntSize(320, 240));

    controls.creationFailure = d3d9::test::CreationFailure::Both;
    d3d9::test::SetControls(controls);
    // Lines from the successful creation must go, or they could satisfy or upset the checks on the
    // second attempt.
    trace->Clear();
    EXPECT_EQ(service->CreateRenderer(OffScreen(320, 240), IntSize(320, 240), {}), nullptr);
    EXPECT_TRUE(trace->Has(L"ERROR: Could not create Direct3D device, error 0x8876086A."));
    // A failed device stops the work before the renderer is set up.
    EXPECT_FALSE(trace->Has(L"allocating renderer"));
}

// Failure shows in two ways. A renderer constructed directly exists but carries an error flag and
// has no device, whereas CreateRenderer returns null.
TEST_F(RendererFixture, RendererCreationWithoutDirect3DOrWithABadSizeFails)
{
    GPU::RendererD3D orphan(OffScreen(64, 64), IntSize(64, 64), {}, nullptr);
    EXPECT_TRUE(orphan.errorFlag);
    EXPECT_EQ(orphan.errorCode, GPU::kErrCreation);
    EXPECT_EQ(orphan.GetDevice(), nullptr);
    EXPECT_EQ(service->CreateRenderer(OffScreen(0, 0), IntSize(0, 0), {}), nullptr);
    // A negative width is enough for refusal even though the height is valid.
    EXPECT_EQ(service->CreateRenderer(OffScreen(-5, 10), IntSize(-5, 10), {}), nullptr);
}

TEST_F(RendererFixture, ARendererIsDeletedAfterTheThreadThatUsedItHasEnded)
{
    // The engine's way: the render thread creates and uses the renderer,
    // the user-interface thread deletes it once that thread has ended.
    GPU::Renderer* renderer = nullptr;
    // Starts as an error, so leaving the thread early cannot pass for a successful present.
    GPU::ErrorCode presented = GPU::kErrDeviceCall;
    std::unique_ptr<GPU::Texture2D> target;
    // The lambda works on the test's locals by reference. This holds because join is called at
    // once: the locals outlive the thread, and its writes are visible after the join without a
    // lock.
    std::thread([&] {
        renderer = service->CreateRenderer(OffScreen(64, 48), IntSize(64, 48), {});
        // Only leaves the thread. The null pointer is reported by the assertion after the join.
        if (!renderer)
            return;
        target = MakeTarget(renderer, 16, 16);
        renderer->BeginFrame();
        renderer->BeginSceneOnTexture(target.get());
        renderer->ClearColor(GPU::Color(0, 0, 1, 1));
        renderer->EndScene();
        renderer->EndFrame();
        presented = renderer->Present();
    }).join();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(presented, GPU::kSuccess);
    // The texture was made on this renderer, so it has to go first.
    target.reset();
    // Deleted by hand, since this renderer was not made through Make and is not in the fixture's
    // list.
    delete renderer;
    EXPECT_TRUE(trace->Has(L"Releasing device"));
}

// Uses the global service in place of the fixture's own, and checks that the device it reports
// last is the one behind the new renderer.
TEST_F(RendererFixture, TheInstalledServiceCreatesRenderers)
{
    GPU::InstallServiceD3D();
    ASSERT_NE(GPU::Service::Get(), nullptr);
    EXPECT_FALSE(GPU::Service::Get()->errorFlag);
    std::unique_ptr<GPU::Renderer> renderer(
        GPU::Service::Get()->CreateRenderer(OffScreen(320, 240), IntSize(320, 240), {}));
    ASSERT_TRUE(renderer);
    EXPECT_EQ(static_cast<GPU::ServiceD3D*>(GPU::Service::Get())->GetLastDevice(), DeviceOf(renderer.get()));
    EXPECT_EQ(renderer->GetOptions().option, 1);
    // The renderer goes before the service that made it, the same order the fixture's members
    // follow.
    renderer.reset();
    GPU::Service::Uninstall();
}

} // namespace
