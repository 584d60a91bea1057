// The stand-in's fixed-function pipeline and its vertex and index buffers
// on Mesa's software GL: Direct3D 9's culling, texture-stage operations,
// blending, depth, fill modes, addressing, filters and lighting.
#include "platform/d3d9/IndexBuffer.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/VertexBuffer.h"
#include "platform/d3d9/Volume.h"
#include "tests/support/D3D9DrawFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace d3d9;

using Vertex = ColouredVertex;
constexpr std::uint32_t kVertexFvf = kColouredVertexFvf;

// Render, sampler and stage states all take a 32-bit value, so the enumerators passed to them, and
// those printed in traces, go through this cast.
std::uint32_t Value(auto e)
{
    return static_cast<std::uint32_t>(e);
}

// The result is a signed int so that two channels can be subtracted in a near comparison without
// wrapping. Channel(0x80C04020, 16) gives 0xC0, the red of an A8R8G8B8 pixel.
int Channel(std::uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// Channels within one step of rounding.
void ExpectPixel(std::uint32_t actual, std::uint32_t expected, bool withAlpha = true)
{
    // The shifts run 24, 16, 8, 0 and stop at -8, so the counter has to be signed. Without alpha
    // the loop starts at 16 and the top byte is not looked at.
    for (int shift = withAlpha ? 24 : 16; shift >= 0; shift -= 8)
        EXPECT_NEAR(Channel(actual, shift), Channel(expected, shift), 1)
            << std::hex << "actual " << actual << " expected " << expected << " channel at bit " << std::dec << shift;
}

// Each test gets a fresh 8x8 device that draws into a texture's surface, which Read locks to fetch
// the result. SetUp leaves lighting, culling and stage 0 off, so a test switches on just what it
// examines. Objects stored in the members are released by TearDown; whatever else a test creates
// it must release itself.
struct FixedFunctionFixture : D3D9DrawFixture {
    void SetUp() override
    {
        // The base fixture goes first, because the next line already uses its d3d to make the
        // device.
        D3D9DrawFixture::SetUp();
        device = MakeTestDevice(d3d, 8, 8, true);
        // A failed assertion leaves SetUp at once and skips the test body, but GoogleTest still
        // calls TearDown. The members therefore start as null and are checked there before
        // release.
        ASSERT_NE(device, nullptr);
        // An A8R8G8B8 target, so that alpha can be read back.
        ASSERT_EQ(device->CreateTexture(8, 8, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &target), kOk);
        // This surface is a reference of its own beside the texture's, so TearDown releases both.
        ASSERT_EQ(target->GetSurfaceLevel(0, &level), kOk);
        ASSERT_EQ(device->SetRenderTarget(0, level), kOk);
        device->SetRenderState(RenderState::Lighting, 0);
        device->SetRenderState(RenderState::CullMode, Value(Cull::None));
        // With stage 0 disabled the pixel is the plain diffuse colour, which the culling, depth,
        // blending and buffer tests count on.
        SetStage(0, TextureOp::Disable, kTaTexture, kTaCurrent, TextureOp::Disable, kTaTexture, kTaCurrent);
    }
    void TearDown() override
    {
        // The textures, the surface and the target go before the device, because its last release
        // is expected to report that nobody holds it any more.
        for (Texture* t : textures)
            t->Release();
        if (level)
            level->Release();
        if (target)
            target->Release();
        if (device) {
            // A count above zero means that something still refers to the device, so a test that
            // forgets to release an object it made fails here.
            EXPECT_EQ(device->Release(), 0u);
        }
        D3D9DrawFixture::TearDown();
    }

    // A texture of packed pixels, top row first.
    Texture* MakeTexture(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& pixels)
    {
        // The fixture keeps the returned reference in textures, so a test must not release it. The
        // vector must hold width * height pixels.
        Texture* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, 1, kUsageDynamic, Format::A8R8G8B8, Pool::Default, &texture),
                  kOk);
        LockedRect locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, kLockDiscard), kOk);
        // Rows are copied one at a time since the locked pitch may be larger than 4 * width. For a
        // width of 2 and a pitch of 16, row 1 is read from pixels[2] and written at byte 16.
        for (std::uint32_t y = 0; y < height; ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * static_cast<std::uint32_t>(locked.pitch),
                        &pixels[y * width], 4 * width);
        texture->UnlockRect(0);
        textures.push_back(texture);
        return texture;
    }

    // A rectangle over the whole target, shifted by half a pixel so that
    // pixel centres sample texel centres, with coordinates u0..u1, v 0..1.
    void DrawFullTarget(std::uint32_t diffuse, float z = 0.5f, float u0 = 0, float u1 = 1)
    {
        // Clip space is 2 wide over 8 pixels, so a pixel is 0.25 and half a pixel 0.125, which is
        // 1 / w. Moving the quad left and up by that much puts pixel i at u = u0 + (u1 - u0) * (i
        // + 0.5) / 8; with the default range pixel 3 gets 0.4375.
        const float w = 8, h = 8;
        const float dx = -1 / w, dy = 1 / h;
        // The corners run top left, top right, bottom left, bottom right, the order in which a
        // strip of two triangles fills the rectangle.
        const Vertex quad[4] = {{-1 + dx, 1 + dy, z, diffuse, u0, 0}, {1 + dx, 1 + dy, z, diffuse, u1, 0},
                                {-1 + dx, -1 + dy, z, diffuse, u0, 1}, {1 + dx, -1 + dy, z, diffuse, u1, 1}};
        EXPECT_EQ(device->SetFVF(kVertexFvf), kOk);
        EXPECT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(Vertex)), kOk);
    }

    // Depth is reset to the far value 1.0 along with the colour, so a draw is not hidden by what
    // an earlier case left behind.
    void Clear(std::uint32_t colour) { device->Clear(0, nullptr, kClearTarget | kClearZBuffer, colour, 1.0f, 0); }

    // Returns the 64 pixels row by row from the top, or an empty vector if the surface can't be
    // locked. It may be called between BeginScene and EndScene, as several tests do, and then
    // shows the draws made so far.
    std::vector<std::uint32_t> Read()
    {
        std::vector<std::uint32_t> pixels;
        LockedRect locked;
        if (level->LockRect(&locked, nullptr, kLockReadOnly) != kOk)
            return pixels;
        for (std::uint32_t y = 0; y < 8; ++y)
            for (std::uint32_t x = 0; x < 8; ++x) {
                std::uint32_t p = 0;
                // The byte offset is built from the pitch, as rows need not be packed, and memcpy
                // reads the four bytes without assuming anything about the alignment of the locked
                // memory.
                std::memcpy(&p, static_cast<const std::uint8_t*>(locked.bits) + y * static_cast<std::uint32_t>(locked.pitch) + 4 * x, 4);
                pixels.push_back(p);
            }
        level->UnlockRect();
        return pixels;
    }
    // Every call locks and copies the whole target, so tests that want several pixels of one
    // picture call Read once instead. Pixel (3, 3) is element 27.
    std::uint32_t ReadPixel(int x, int y) { return Read()[static_cast<std::size_t>(y * 8 + x)]; }

    // Sets both halves of a stage together, so no argument from an earlier case survives in a
    // stage that is set again. The argument order is colour operation and its two arguments, then
    // the same for alpha.
    void SetStage(std::uint32_t stage, TextureOp colorOp, std::uint32_t c1, std::uint32_t c2, TextureOp alphaOp,
                  std::uint32_t a1, std::uint32_t a2)
    {
        device->SetTextureStageState(stage, TextureStageState::ColorOp, Value(colorOp));
        device->SetTextureStageState(stage, TextureStageState::ColorArg1, c1);
        device->SetTextureStageState(stage, TextureStageState::ColorArg2, c2);
        device->SetTextureStageState(stage, TextureStageState::AlphaOp, Value(alphaOp));
        device->SetTextureStageState(stage, TextureStageState::AlphaArg1, a1);
        device->SetTextureStageState(stage, TextureStageState::AlphaArg2, a2);
    }

    Device* device = nullptr;
    Texture* target = nullptr;
    // Level 0 of target, serving both as the render target and as the surface that Read locks.
    Surface* level = nullptr;
    // The references handed out by MakeTexture, released in TearDown.
    std::vector<Texture*> textures;
};

// An upload into a texture that a draw of the pass has sampled goes to the
// texture's other image: the draws before it keep the old picture, those
// after it show the new one, and the two images take turns. A lock that
// keeps the picture, or a picture written once, stays with one image.
TEST_F(FixedFunctionFixture, AnUploadDuringAPassLeavesTheEarlierDrawsTheirPicture)
{
    // Replaces the single texel through a lock with the given flags; the flags decide whether the
    // old picture may be thrown away. A failed assertion in here leaves only the lambda, not the
    // test.
    const auto upload = [](Texture* texture, std::uint32_t pixel, std::uint32_t flags) {
        LockedRect locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, flags), kOk);
        std::memcpy(locked.bits, &pixel, 4);
        ASSERT_EQ(texture->UnlockRect(0), kOk);
    };
    Texture* still = MakeTexture(1, 1, {0xFF00FF00u});
    // The GL name identifies the image currently behind the texture, so comparing names shows
    // whether an upload switched images. This texture is written once and must keep its name after
    // another texture is filled.
    const unsigned stillImage = still->GetGLName();
    Texture* texture = MakeTexture(1, 1, {0xFFFF0000u});
    const unsigned first = texture->GetGLName();
    EXPECT_EQ(still->GetGLName(), stillImage);
    device->SetTexture(0, texture);
    SetStage(0, TextureOp::SelectArg1, kTaTexture, kTaCurrent, TextureOp::SelectArg1, kTaTexture, kTaCurrent);
    Clear(0);
    ASSERT_EQ(device->BeginScene(), kOk);
    DrawFullTarget(0xFFFFFFFFu);
    // The draw above has sampled the red image, so a discarding upload must go to a second one.
    // Overwriting the first could turn the earlier draw blue, which the next pixel check would
    // reveal.
    upload(texture, 0xFF0000FFu, kLockDiscard);
    const unsigned second = texture->GetGLName();
    EXPECT_NE(second, first);
    ExpectPixel(ReadPixel(3, 3), 0xFFFF0000u);
    DrawFullTarget(0xFFFFFFFFu);
    ExpectPixel(ReadPixel(3, 3), 0xFF0000FFu);
    // The second image has now been sampled too, so the write moves back to the first. That gives
    // the sequence first, second, first, with no third image.
    upload(texture, 0xFF00FF00u, kLockDiscard);
    EXPECT_EQ(texture->GetGLName(), first);
    DrawFullTarget(0xFFFFFFFFu);
    ExpectPixel(ReadPixel(3, 3), 0xFF00FF00u);
    // Without the discard flag the lock keeps the old contents, so the texture stays on the same
    // image although a draw has just sampled it.
    upload(texture, 0xFFFFFFFFu, 0);
    EXPECT_EQ(texture->GetGLName(), first);
    DrawFullTarget(0xFFFFFFFFu);
    device->EndScene();
    ExpectPixel(ReadPixel(3, 3), 0xFFFFFFFFu);
}

// Draws both windings under each cull mode and looks at one covered pixel: white if the face was
// kept, the black of the clear if it was dropped.
TEST_F(FixedFunctionFixture, CullingFollowsTheOnScreenWinding)
{
    // Clockwise on screen: up the left edge, then down to the right.
    const Vertex clockwise[3] = {{-1, -1, 0.5f, 0xFFFFFFFFu, 0, 0}, {-1, 3, 0.5f, 0xFFFFFFFFu, 0, 0},
                                 {3, -1, 0.5f, 0xFFFFFFFFu, 0, 0}};
    // Swapping the last two corners reverses the winding and keeps the shape. The long side runs
    // along x + y = 2, through the target's top right corner, so pixel (3, 3) is well inside
    // either triangle.
    const Vertex counterClockwise[3] = {clockwise[0], clockwise[2], clockwise[1]};
    struct Case {
        Cull mode;
        const Vertex* triangle;
        bool drawn;
    };
    // A cull mode names the winding that is removed: Clockwise drops the clockwise triangle and
    // keeps the other, and None keeps both.
    for (const Case& c : {Case{Cull::None, clockwise, true}, Case{Cull::None, counterClockwise, true},
                          Case{Cull::Clockwise, clockwise, false}, Case{Cull::Clockwise, counterClockwise, true},
                          Case{Cull::CounterClockwise, clockwise, true},
                          Case{Cull::CounterClockwise, counterClockwise, false}}) {
        SCOPED_TRACE(testing::Message() << "cull " << Value(c.mode) << (c.triangle == clockwise ? " cw" : " ccw"));
        device->SetRenderState(RenderState::CullMode, Value(c.mode));
        Clear(0xFF000000u);
        ASSERT_EQ(device->BeginScene(), kOk);
        device->SetFVF(kVertexFvf);
        EXPECT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, c.triangle, sizeof(Vertex)), kOk);
        device->EndScene();
        EXPECT_EQ(ReadPixel(3, 3), c.drawn ? 0xFFFFFFFFu : 0xFF000000u);
    }
}

// Runs one stage through its operations with known colours, then a chain of stages, then stages
// that have no texture. Expected values are worked out per channel and compared within one step.
TEST_F(FixedFunctionFixture, EachStageOperationCombinesSolidColours)
{
    Texture* texture = MakeTexture(1, 1, {0x80C04020u});
    const std::uint32_t diffuse = 0x40204080u;
    // At stage 0 there is no earlier result, so the current value equals the diffuse colour. The
    // replicate flag is combined with an argument and spreads its alpha over the colour channels:
    // T | A gives 0x808080 here.
    const std::uint32_t T = kTaTexture, C = kTaCurrent, D = kTaDiffuse, A = kTaAlphaReplicate;
    struct Case {
        TextureOp colorOp;
        std::uint32_t c1, c2;
        TextureOp alphaOp;
        std::uint32_t a1, a2;
        std::uint32_t expected;
    };
    // Red of the texture is 0xC0 and of the diffuse colour 0x20. Modulate gives 192 * 32 / 255 =
    // 24, or 0x18; Add gives 0xE0; Subtract gives 0xA0. In blue, 0x20 - 0x80 is held at 0 rather
    // than wrapping.
    const Case cases[] = {
        {TextureOp::SelectArg1, T, C, TextureOp::SelectArg1, T, C, 0x80C04020u},
        {TextureOp::SelectArg2, T, D, TextureOp::SelectArg2, T, C, 0x40204080u},
        {TextureOp::Modulate, T, C, TextureOp::Modulate, T, C, 0x20181010u},
        {TextureOp::Add, T, D, TextureOp::Add, T, D, 0xC0E080A0u},
        {TextureOp::Subtract, T, D, TextureOp::Subtract, T, D, 0x40A00000u},
        {TextureOp::SelectArg1, T | A, C, TextureOp::SelectArg1, C, T, 0x40808080u},
        {TextureOp::SelectArg1, C | A, T, TextureOp::SelectArg1, D, T, 0x40404040u},
        // Stage 0 disabled: the diffuse colour comes out.
        {TextureOp::Disable, T, C, TextureOp::SelectArg1, T, C, 0x40204080u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour op " << Value(c.colorOp) << " args " << c.c1 << "," << c.c2
                                        << " alpha op " << Value(c.alphaOp) << " args " << c.a1 << "," << c.a2);
        device->SetTexture(0, texture);
        SetStage(0, c.colorOp, c.c1, c.c2, c.alphaOp, c.a1, c.a2);
        Clear(0);
        ASSERT_EQ(device->BeginScene(), kOk);
        DrawFullTarget(diffuse);
        device->EndScene();
        ExpectPixel(ReadPixel(4, 4), c.expected);
    }

    // A second stage adds the diffuse colour to the first stage's result;
    // a third, disabled, ends the chain before a fourth.
    SetStage(0, TextureOp::SelectArg1, T, C, TextureOp::SelectArg1, T, C);
    // Colour becomes 0xC0 + 0x20 = 0xE0, 0x40 + 0x40 = 0x80 and 0x20 + 0x80 = 0xA0, while alpha
    // keeps the texture's 0x80 from stage 0.
    SetStage(1, TextureOp::Add, C, D, TextureOp::SelectArg1, C, C);
    SetStage(2, TextureOp::Disable, T, C, TextureOp::Disable, T, C);
    // If the chain went on past the disabled stage 2, this stage would replace the result with the
    // diffuse colour 0x40204080, so the check below would fail.
    SetStage(3, TextureOp::SelectArg1, D, C, TextureOp::SelectArg1, D, C);
    Clear(0);
    ASSERT_EQ(device->BeginScene(), kOk);
    DrawFullTarget(diffuse);
    device->EndScene();
    ExpectPixel(ReadPixel(4, 4), 0x80E080A0u);

    // A stage without a texture passes the current value on where its
    // operation would read the texture; other operations apply.
    device->SetTexture(0, nullptr);
    // Stage 1 is turned off again so that the cases below show stage 0 alone.
    SetStage(1, TextureOp::Disable, T, C, TextureOp::Disable, T, C);
    // The first two cases name the texture and so yield the diffuse colour unchanged. The third
    // doesn't read it and adds the diffuse colour to itself: 0x20 becomes 0x40, 0x40 becomes 0x80,
    // and 0x80 + 0x80 saturates at 0xFF.
    const Case untextured[] = {
        {TextureOp::SelectArg1, T, C, TextureOp::SelectArg1, T, C, 0x40204080u},
        {TextureOp::Modulate, T, C, TextureOp::Modulate, C, T, 0x40204080u},
        {TextureOp::Add, C, D, TextureOp::Add, C, D, 0x804080FFu},
    };
    for (const Case& c : untextured) {
        SCOPED_TRACE(testing::Message() << "untextured colour op " << Value(c.colorOp));
        SetStage(0, c.colorOp, c.c1, c.c2, c.alphaOp, c.a1, c.a2);
        Clear(0);
        ASSERT_EQ(device->BeginScene(), kOk);
        DrawFullTarget(diffuse);
        device->EndScene();
        ExpectPixel(ReadPixel(4, 4), c.expected);
    }
}

// Two stages sample different textures through different coordinate sets, and the sum of the two
// shows which set each one used. The same vertices are then drawn untextured to see the default
// diffuse colour.
TEST_F(FixedFunctionFixture, EachStageReadsItsOwnCoordinateSetAndVerticesWithoutColourAreWhite)
{
    // The layout has to match the vertex format given below: a position, then two sets of two
    // floats, with no colour between them.
    struct TwoSets {
        float x, y, z;
        float u0, v0, u1, v1;
    };
    // Set 0 picks the left texel of its texture, set 1 the right one of the other.
    const auto quad = [](float u0, float u1) {
        // All four corners share the same coordinates, so every pixel samples the same point and
        // this quad needs no half-pixel shift.
        return std::vector<TwoSets>{{-1, 1, 0.5f, u0, 0.5f, u1, 0.5f}, {1, 1, 0.5f, u0, 0.5f, u1, 0.5f},
                                    {-1, -1, 0.5f, u0, 0.5f, u1, 0.5f}, {1, -1, 0.5f, u0, 0.5f, u1, 0.5f}};
    };
    device->SetTexture(0, MakeTexture(2, 1, {0xFFFF0000u, 0xFF0000FFu}));
    device->SetTexture(1, MakeTexture(2, 1, {0xFF000000u, 0xFF00FF00u}));
    for (std::uint32_t s = 0; s < 2; ++s) {
        device->SetSamplerState(s, SamplerState::MinFilter, Value(TextureFilter::Point));
        device->SetSamplerState(s, SamplerState::MagFilter, Value(TextureFilter::Point));
    }
    SetStage(0, TextureOp::SelectArg1, kTaTexture, kTaCurrent, TextureOp::SelectArg1, kTaTexture, kTaCurrent);
    // Reading set 0 here would pick the black texel and leave pure red, and reading set 1 in stage
    // 0 would bring in blue. Only the right pairing gives yellow.
    SetStage(1, TextureOp::Add, kTaCurrent, kTaTexture, TextureOp::SelectArg1, kTaCurrent, kTaCurrent);
    const std::vector<TwoSets> vertices = quad(0.25f, 0.75f);
    Clear(0);
    ASSERT_EQ(device->BeginScene(), kOk);
    device->SetFVF(kFvfXyz | (2u << kFvfTexCountShift));
    EXPECT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, vertices.data(), sizeof(TwoSets)), kOk);
    device->EndScene();
    EXPECT_EQ(ReadPixel(4, 4), 0xFFFFFF00u);  // red from set 0 plus green from set 1

    // Without a colour in the vertices the diffuse colour is white.
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    // Stage 0 must select the diffuse colour explicitly, since that is the value under test; the
    // format below still carries no colour.
    SetStage(0, TextureOp::SelectArg1, kTaDiffuse, kTaCurrent, TextureOp::SelectArg1, kTaDiffuse, kTaCurrent);
    SetStage(1, TextureOp::Disable, kTaTexture, kTaCurrent, TextureOp::Disable, kTaTexture, kTaCurrent);
    Clear(0);
    ASSERT_EQ(device->BeginScene(), kOk);
    device->SetFVF(kFvfXyz | (2u << kFvfTexCountShift));
    EXPECT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, vertices.data(), sizeof(TwoSets)), kOk);
    device->EndScene();
    EXPECT_EQ(ReadPixel(4, 4), 0xFFFFFFFFu);
}

// Fills a volume one texel wide and high and two deep with a different colour per slice, then
// picks a slice by the third coordinate alone.
TEST_F(FixedFunctionFixture, AVolumeStageSamplesByThreeCoordinates)
{
    VolumeTexture* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(1, 1, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, &volume), kOk);
    LockedBox locked;
    ASSERT_EQ(volume->LockBox(0, &locked, nullptr, 0), kOk);
    const std::uint32_t front = 0xFFFF0000u, back = 0xFF0000FFu;
    std::memcpy(locked.bits, &front, 4);
    // The second slice starts slicePitch bytes after the first; that distance comes from the lock
    // and isn't assumed to be 4.
    std::memcpy(static_cast<std::uint8_t*>(locked.bits) + locked.slicePitch, &back, 4);
    ASSERT_EQ(volume->UnlockBox(0), kOk);
    device->SetTexture(0, volume);
    device->SetSamplerState(0, SamplerState::MinFilter, Value(TextureFilter::Point));
    device->SetSamplerState(0, SamplerState::MagFilter, Value(TextureFilter::Point));
    SetStage(0, TextureOp::SelectArg1, kTaTexture, kTaCurrent, TextureOp::SelectArg1, kTaTexture, kTaCurrent);
    struct Vertex3 {
        float x, y, z, u, v, w;
    };
    // With two slices their centres lie at w = 0.25 and w = 0.75, so point sampling hits one slice
    // exactly each time.
    for (const float w : {0.25f, 0.75f}) {
        const Vertex3 quad[4] = {{-1, 1, 0.5f, 0.5f, 0.5f, w}, {1, 1, 0.5f, 0.5f, 0.5f, w},
                                 {-1, -1, 0.5f, 0.5f, 0.5f, w}, {1, -1, 0.5f, 0.5f, 0.5f, w}};
        Clear(0);
        ASSERT_EQ(device->BeginScene(), kOk);
        // A coordinate set has two floats unless stated otherwise, so set 0 is declared with three
        // here; otherwise w would not be part of it.
        device->SetFVF(kFvfXyz | (1u << kFvfTexCountShift) | FvfTexCoordSize(0, 3));
        EXPECT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(Vertex3)), kOk);
        device->EndScene();
        EXPECT_EQ(ReadPixel(4, 4), w < 0.5f ? front : back);
    }
    // The volume is not in textures, so the test unbinds it and releases it itself.
    device->SetTexture(0, nullptr);
    volume->Release();
}

// Sets a vertex shader and no pixel shader, so the coordinates the shader writes must reach the
// fixed-function texture stage.
TEST_F(FixedFunctionFixture, AVertexShaderAloneFeedsTheTextureStages)
{
    // The position passes through unchanged, so DrawFullTarget's clip-space corners still cover
    // the target. Both coordinates are mirrored, which makes the shader's effect visible in the
    // sampled colour.
    const char source[] = R"(
struct Out { float4 position : POSITION; float2 uv : TEXCOORD0; };
Out main(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    Out o;
    o.position = position;
    o.uv = float2(1.0, 1.0) - uv;
    return o;
}
)";
    VertexShader* shader = MakeTestShader<VertexShader>(device, source, "vs_2_0");
    ASSERT_NE(shader, nullptr);
    // The shader mirrors the coordinates: (0.25, 0.5) samples the right texel.
    device->SetTexture(0, MakeTexture(2, 1, {0xFFFF0000u, 0xFF00FF00u}));
    device->SetSamplerState(0, SamplerState::MinFilter, Value(TextureFilter::Point));
    device->SetSamplerState(0, SamplerState::MagFilter, Value(TextureFilter::Point));
    SetStage(0, TextureOp::SelectArg1, kTaTexture, kTaCurrent, TextureOp::SelectArg1, kTaTexture, kTaCurrent);
    ASSERT_EQ(device->SetVertexShader(shader), kOk);
    Clear(0);
    ASSERT_EQ(device->BeginScene(), kOk);
    // Equal u0 and u1 keep u at 0.25 over the whole quad, and the shader turns it into 0.75, the
    // green texel. Had the shader's output been ignored, the pixel would be red.
    DrawFullTarget(0xFFFFFFFFu, 0.5f, 0.25f, 0.25f);
    device->EndScene();
    EXPECT_EQ(ReadPixel(4, 4), 0xFF00FF00u);
    // The shader is taken off the device before the test gives up its own reference, as TearDown
    // knows nothing of it.
    device->SetVertexShader(nullptr);
    shader->Release();
}

// Clears to a known colour, blends one quad over it, and compares the colour channels for each
// pairing of operation and factors.
TEST_F(FixedFunctionFixture, EachBlendOperationMixesSourceAndTarget)
{
    // This local hides the fixture's target texture within the test. Both alphas are 0x80, so the
    // alpha factors weigh by about one half.
    const std::uint32_t target = 0x804080C0u, source = 0x80C04040u;
    struct Case {
        BlendOp op;
        Blend source, destination;
        std::uint32_t expected;  // colour only
    };
    // In red, source 0xC0 and target 0x40 add up to 0x100, held at 0xFF. Subtract takes target
    // from source and gives 0x80; RevSubtract goes the other way and stops at 0. InvDestColor
    // gives 192 * 191 / 255 = 144, or 0x90.
    const Case cases[] = {
        {BlendOp::Add, Blend::One, Blend::One, 0xFFC0FFu},
        {BlendOp::Add, Blend::SrcAlpha, Blend::InvSrcAlpha, 0x806080u},
        {BlendOp::Subtract, Blend::One, Blend::One, 0x800000u},
        {BlendOp::RevSubtract, Blend::One, Blend::One, 0x004080u},
        {BlendOp::Min, Blend::One, Blend::One, 0x404040u},
        {BlendOp::Max, Blend::One, Blend::One, 0xC080C0u},
        {BlendOp::Add, Blend::Zero, Blend::SrcColor, 0x302030u},
        {BlendOp::Add, Blend::DestAlpha, Blend::Zero, 0x602020u},
        {BlendOp::Add, Blend::InvDestColor, Blend::Zero, 0x902010u},
    };
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << Value(c.op) << " factors " << Value(c.source) << ","
                                        << Value(c.destination));
        device->SetRenderState(RenderState::BlendOp, Value(c.op));
        device->SetRenderState(RenderState::SrcBlend, Value(c.source));
        device->SetRenderState(RenderState::DestBlend, Value(c.destination));
        Clear(target);
        ASSERT_EQ(device->BeginScene(), kOk);
        DrawFullTarget(source);
        device->EndScene();
        // Alpha is left out because the expected values have only colour in them; their top byte
        // is zero.
        ExpectPixel(ReadPixel(4, 4), c.expected, false);
    }
}

// The draws build on each other within one scene, so their order matters: each result depends on
// the depth left by the draws before it.
TEST_F(FixedFunctionFixture, DepthIsTestedAndWrittenAsSet)
{
    device->SetRenderState(RenderState::ZEnable, 1);
    Clear(0xFF000000u);
    ASSERT_EQ(device->BeginScene(), kOk);
    DrawFullTarget(0xFFFF0000u, 0.5f);
    DrawFullTarget(0xFF0000FFu, 0.7f);  // behind: hidden
    EXPECT_EQ(ReadPixel(2, 2), 0xFFFF0000u);
    device->SetRenderState(RenderState::ZWriteEnable, 0);
    DrawFullTarget(0xFF0000FFu, 0.3f);  // in front, but leaves the depth at 0.5
    // This shows that the previous draw wrote no depth: against a stored 0.3 the quad at 0.4 would
    // be hidden, but against 0.5 it passes and turns the pixel green.
    DrawFullTarget(0xFF00FF00u, 0.4f);
    EXPECT_EQ(ReadPixel(2, 2), 0xFF00FF00u);
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    // The stored depth is still 0.5, so with the comparison reversed a quad at 0.6 passes although
    // it lies farther away.
    device->SetRenderState(RenderState::ZFunc, Value(Compare::Greater));
    DrawFullTarget(0xFFFFFFFFu, 0.6f);
    device->EndScene();
    EXPECT_EQ(ReadPixel(2, 2), 0xFFFFFFFFu);
    device->SetRenderState(RenderState::ZEnable, 0);
}

// Draws one triangle in each fill mode and probes three pixels: one on a corner, one on an edge
// between corners, and one in the interior.
TEST_F(FixedFunctionFixture, WireframeAndPointFillDrawEdgesAndCorners)
{
    // Corners on the centres of pixels (1, 1), (6, 1) and (1, 6).
    const auto at = [](float px, float py) { return Vertex{px / 4 - 1, 1 - py / 4, 0.5f, 0xFFFFFFFFu, 0, 0}; };
    // Direct3D 9 puts pixel centres at whole coordinates, so pixel 1 maps to 1 / 4 - 1 = -0.75 and
    // pixel 6 to 0.5. The corners then fall exactly on pixels.
    const Vertex triangle[3] = {at(1, 1), at(6, 1), at(1, 6)};
    struct Case {
        Fill fill;
        bool corner, edge, inside;
    };
    for (const Case& c : {Case{Fill::Solid, true, true, true}, Case{Fill::Wireframe, true, true, false},
                          Case{Fill::Point, true, false, false}}) {
        SCOPED_TRACE(Value(c.fill));
        device->SetRenderState(RenderState::FillMode, Value(c.fill));
        Clear(0xFF000000u);
        ASSERT_EQ(device->BeginScene(), kOk);
        device->SetFVF(kVertexFvf);
        EXPECT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, triangle, sizeof(Vertex)), kOk);
        device->EndScene();
        const std::vector<std::uint32_t> pixels = Read();
        // Index 9 is pixel (1, 1), a corner; 11 is (3, 1), on the top edge; 26 is (2, 3), inside
        // because 2 + 3 is less than the 7 that marks the slanted side.
        EXPECT_EQ(pixels[1 * 8 + 1] == 0xFFFFFFFFu, c.corner);
        EXPECT_EQ(pixels[1 * 8 + 3] == 0xFFFFFFFFu, c.edge);
        EXPECT_EQ(pixels[3 * 8 + 2] == 0xFFFFFFFFu, c.inside);
    }
    device->SetRenderState(RenderState::FillMode, Value(Fill::Solid));
}

// Stretches a red and a blue texel over the target and compares the top row of pixels for
// different address modes and filters.
TEST_F(FixedFunctionFixture, SamplersWrapOrClampAndFilterByPointOrLinearly)
{
    const std::uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;
    Texture* texture = MakeTexture(2, 1, {red, blue});
    device->SetTexture(0, texture);
    SetStage(0, TextureOp::SelectArg1, kTaTexture, kTaCurrent, TextureOp::SelectArg1, kTaTexture, kTaCurrent);
    // Returns the top eight pixels with u running from 0 to u1. Only the U address mode is set, as
    // the texture is one texel high and just u is examined.
    const auto row = [this](TextureAddress address, TextureFilter filter, float u1) {
        device->SetSamplerState(0, SamplerState::AddressU, Value(address));
        device->SetSamplerState(0, SamplerState::MinFilter, Value(filter));
        device->SetSamplerState(0, SamplerState::MagFilter, Value(filter));
        Clear(0);
        // GoogleTest's ASSERT macros need a function returning void, so this lambda, which returns
        // the row, uses EXPECT.
        EXPECT_EQ(device->BeginScene(), kOk);
        DrawFullTarget(0xFFFFFFFFu, 0.5f, 0, u1);
        device->EndScene();
        const std::vector<std::uint32_t> pixels = Read();
        return std::vector<std::uint32_t>(pixels.begin(), pixels.begin() + 8);
    };
    // With u up to 2, pixel i is at (i + 0.5) / 4. Pixels 0 to 3 cover both texels once, and pixel
    // 4, at 1.125, wraps round to red, whereas clamping holds it at the last texel, blue.
    EXPECT_EQ(row(TextureAddress::Wrap, TextureFilter::Point, 2),
              (std::vector<std::uint32_t>{red, red, blue, blue, red, red, blue, blue}));
    EXPECT_EQ(row(TextureAddress::Clamp, TextureFilter::Point, 2),
              (std::vector<std::uint32_t>{red, red, blue, blue, blue, blue, blue, blue}));
    // Linear: texel centres at u = 0.25 and 0.75; pixel 3 is at u = 0.4375.
    const std::vector<std::uint32_t> linear = row(TextureAddress::Clamp, TextureFilter::Linear, 1);
    // Pixel 0 is at u = 0.0625, before the first texel centre, and pixel 7 at 0.9375, past the
    // last. Clamping makes both pure colours where wrapping would mix in the other texel.
    EXPECT_EQ(linear[0], red);
    EXPECT_EQ(linear[7], blue);
    // The weight of blue is (0.4375 - 0.25) / 0.5 = 0.375, so red is about 159 and blue about 96,
    // each within the one step that ExpectPixel allows.
    ExpectPixel(linear[3], 0xFFA0005Fu);
}

// Lights a quad from the front and varies its colour and normal, then checks what SetLight refuses
// and that enabling a light can be read back.
TEST_F(FixedFunctionFixture, DirectionalLightsLightTheDiffuseColourByTheNormal)
{
    // The order position, normal, diffuse is the one the vertex format in draw implies, and the
    // size of the struct is passed as the stride.
    struct LitVertex {
        float x, y, z, nx, ny, nz;
        std::uint32_t diffuse;
    };
    // Facing the viewer, with a normal twice as long as a unit one.
    const auto quad = [](std::uint32_t diffuse, float nz) {
        return std::vector<LitVertex>{{-1, 1, 0.5f, 0, 0, nz, diffuse}, {1, 1, 0.5f, 0, 0, nz, diffuse},
                                      {-1, -1, 0.5f, 0, 0, nz, diffuse}, {1, -1, 0.5f, 0, 0, nz, diffuse}};
    };
    const auto draw = [&](const std::vector<LitVertex>& vertices) {
        Clear(0xFF000000u);
        EXPECT_EQ(device->BeginScene(), kOk);
        device->SetFVF(kFvfXyz | kFvfNormal | kFvfDiffuse);
        EXPECT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, vertices.data(), sizeof(LitVertex)), kOk);
        device->EndScene();
        return ReadPixel(4, 4);
    };
    Light light;
    light.type = LightType::Directional;
    light.diffuse = ColorValue{1, 0.5f, 0.25f, 1};
    // The direction is the way the light travels, here into the screen. A normal with z = -1
    // points back at it and gets the full strength, and one with z = 1 gets none.
    light.direction = Vector{0, 0, 1};
    ASSERT_EQ(device->SetLight(0, light), kOk);
    device->SetRenderState(RenderState::Lighting, 1);
    // With lighting on and no light enabled the colour is black, while alpha still comes from the
    // vertex.
    EXPECT_EQ(draw(quad(0xFFFFFFFFu, -1)), 0xFF000000u);  // no light enabled yet
    ASSERT_EQ(device->LightEnable(0, true), kOk);
    // White takes on the light's colour 1, 0.5, 0.25, giving FF, 80, 40. The vertex alpha 0x80
    // comes through unlit.
    ExpectPixel(draw(quad(0x80FFFFFFu, -1)), 0x80FF8040u);
    // 0x80 times the light's three factors gives 80, 40, 20. The draw after this one reaches the
    // same colour from 0x40, because its normal of length 2 doubles the light.
    ExpectPixel(draw(quad(0xFF808080u, -1)), 0xFF804020u);
    // Normals are not renormalised.
    ExpectPixel(draw(quad(0xFF404040u, -2)), 0xFF804020u);
    // Facing away from the light.
    EXPECT_EQ(draw(quad(0xFFFFFFFFu, 1)), 0xFF000000u);
    // Without lighting the diffuse colour comes through.
    device->SetRenderState(RenderState::Lighting, 0);
    EXPECT_EQ(draw(quad(0xFF123456u, -1)), 0xFF123456u);

    Light zero = light;
    zero.direction = Vector{0, 0, 0};
    // A directional light with a zero direction has nowhere to point, so it is refused.
    EXPECT_EQ(device->SetLight(1, zero), kErrInvalidCall);
    // Starting from false makes sure that the true seen below was written by the call.
    bool enabled = false;
    EXPECT_EQ(device->GetLightEnable(0, &enabled), kOk);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(device->LightEnable(0, false), kOk);
    EXPECT_EQ(device->GetLightEnable(0, &enabled), kOk);
    EXPECT_FALSE(enabled);
}

// Fills a vertex and an index buffer, draws from them, and checks that draws reaching past either
// buffer, or lacking one, are refused.
TEST_F(FixedFunctionFixture, BuffersDrawIndexedAndRefuseReadsPastTheirEnds)
{
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(Vertex), kUsageDynamic | kUsageWriteOnly, kVertexFvf, Pool::Default,
                                         &vertices, nullptr),
              kOk);
    ASSERT_EQ(device->CreateIndexBuffer(6 * 2, kUsageDynamic | kUsageWriteOnly, Format::Index16, Pool::Default, &indices,
                                        nullptr),
              kOk);
    // Both refused creations are given the pointers of the live buffers, and the rest of the test
    // goes on using them, so a refusal must leave the pointer as it was.
    EXPECT_EQ(device->CreateIndexBuffer(12, 0, Format::A8R8G8B8, Pool::Default, &indices, nullptr), kErrInvalidCall);
    EXPECT_EQ(device->CreateVertexBuffer(64, 0, 0, Pool::SystemMemory, &vertices, nullptr), kErrInvalidCall);

    void* data = nullptr;
    // An offset and size of zero lock the whole buffer, so all four vertices can be copied in.
    ASSERT_EQ(vertices->Lock(0, 0, &data, kLockDiscard), kOk);
    void* again = nullptr;
    EXPECT_EQ(vertices->Lock(0, 0, &again, 0), kErrInvalidCall);  // already locked
    const Vertex quad[4] = {{-1, 1, 0.5f, 0xFF00FF00u, 0, 0}, {1, 1, 0.5f, 0xFF00FF00u, 0, 0},
                            {-1, -1, 0.5f, 0xFF00FF00u, 0, 0}, {1, -1, 0.5f, 0xFF00FF00u, 0, 0}};
    std::memcpy(data, quad, sizeof quad);
    ASSERT_EQ(vertices->Unlock(), kOk);
    // The triangles 0, 1, 2 and 2, 1, 3 share the diagonal and have the same winding; together
    // they fill the target.
    const std::uint16_t list[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(indices->Lock(0, 0, &data, kLockDiscard), kOk);
    std::memcpy(data, list, sizeof list);
    ASSERT_EQ(indices->Unlock(), kOk);

    Clear(0xFF000000u);
    ASSERT_EQ(device->BeginScene(), kOk);
    device->SetFVF(kVertexFvf);
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2), kErrInvalidCall);  // no stream
    device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2), kErrInvalidCall);  // no indices
    device->SetIndices(indices);
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2), kOk);
    // Three triangles need nine indices and the buffer holds six.
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 3), kErrInvalidCall);
    // A base vertex of 1 is added to each index, so index 3 would read vertex 4, one past the
    // last.
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 1, 0, 4, 0, 2), kErrInvalidCall);
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), kOk);
    // A strip of two triangles takes four vertices; starting at 1 it would need vertices 1 to 4,
    // but 3 is the last.
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 1, 2), kErrInvalidCall);
    device->EndScene();
    const std::vector<std::uint32_t> pixels = Read();
    // The first triangle covers the top left pixel and the second the bottom right one, so both
    // halves of the quad are checked.
    EXPECT_EQ(pixels[0], 0xFF00FF00u);
    EXPECT_EQ(pixels[63], 0xFF00FF00u);

    // An index past the vertices is refused rather than read.
    const std::uint16_t wild[6] = {0, 1, 2, 2, 1, 9};
    ASSERT_EQ(indices->Lock(0, 0, &data, kLockDiscard), kOk);
    std::memcpy(data, wild, sizeof wild);
    ASSERT_EQ(indices->Unlock(), kOk);
    ASSERT_EQ(device->BeginScene(), kOk);
    // The arguments are the same as in the draw that succeeded, and only the contents of the
    // buffer differ. The refusal must therefore come from the index values themselves: 9 with just
    // four vertices.
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2), kErrInvalidCall);
    device->EndScene();

    // The device lets go of bound buffers when they are cleared.
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    // TearDown doesn't know these buffers, so the test drops its own references here, after
    // unbinding them.
    vertices->Release();
    indices->Release();
}

} // namespace
