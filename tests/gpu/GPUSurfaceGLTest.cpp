// The textured rectangle on Mesa's software GL: texel-exact copies and the
// texel offset it follows.
#include "GeometryFixture.h"

#include "gpu/shapes/GPUGrid.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/drawing/Mesh.h"

namespace {

// Five by three texels, every one different.
std::vector<std::uint32_t> Pattern()
{
    // Every channel stays within its byte: red reaches 240, green 240, and blue falls from 255 to
    // 17 over the 15 texels. For x = 2 and y = 1 the texel is 0xFF787888, as 255 - 17 * 7 is 136.
    // Blue alone tells all texels apart, so a copy shifted by one texel cannot pass.
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 5; ++x)
            pixels.push_back(0xFF000000u | (x * 60) << 16 | (y * 120) << 8 | (255 - 17 * (x + 5 * y)));
    return pixels;
}

// The first flag is off here. The alpha test turns it on to give its surface vertex colours.
const GPU::MeshArraysConfiguration kTextured(false, false, {2});

std::vector<float> Positions(const GPU::Mesh* mesh)
{
    // Three floats a vertex, copied out, so that a test can hold a snapshot while later draws
    // change the mesh.
    return std::vector<float>(mesh->positions, mesh->positions + 3 * mesh->vertexCount);
}

TEST_F(GeometryFixture, ASurfaceCopiesATextureTexelForTexelWithEitherFilter)
{
    // The back buffer has the texture's size, so each texel falls on exactly one pixel.
    GPU::Renderer* renderer = Make(5, 3);
    ASSERT_NE(renderer, nullptr);
    auto texture = MakeTexture(renderer, 5, 3, Pattern());
    ASSERT_TRUE(texture);
    // Point filtering forgives a small sampling error, linear filtering blends the neighbours in.
    // Only sampling at the texel centres gives the same pixels with both.
    for (std::int32_t filter : {GPU::kFilterPoint, GPU::kFilterLinear}) {
        SCOPED_TRACE(filter);
        GPU::GPUSurface surface(renderer, 1, kTextured, Vector2(1, 1));
        ASSERT_EQ(surface.SetTexture(0, texture.get()), GPU::kSuccess);
        surface.GetMapping()->SetFiltering(0, GPU::Filtering(filter, filter));
        Begin(renderer);
        surface.Draw();
        End(renderer);
        EXPECT_EQ(ReadBackBuffer(renderer), Pattern());
    }
}

// Rows alternating black and white: the largest step between rows, so a
// sampling position off the texel centres by the smallest amount shows.
std::vector<std::uint32_t> Stripes(int width, int height)
{
    // Even rows are white and odd rows black, so the first pixel of the second row, at index
    // width, is black.
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        pixels.insert(pixels.end(), static_cast<std::size_t>(width), y % 2 ? 0xFF000000u : 0xFFFFFFFFu);
    return pixels;
}

TEST_F(GeometryFixture, ALinearCopyOfRowsAlternatingBlackAndWhiteIsExact)
{
    GPU::Renderer* renderer = Make(640, 480);
    auto texture = MakeTexture(renderer, 640, 480, Stripes(640, 480));
    ASSERT_TRUE(texture);
    GPU::GPUSurface surface(renderer, 1, kTextured, Vector2(1, 1));
    ASSERT_EQ(surface.SetTexture(0, texture.get()), GPU::kSuccess);
    surface.GetMapping()->SetFiltering(0, GPU::Filtering(GPU::kFilterLinear, GPU::kFilterLinear));
    Begin(renderer);
    surface.Draw();
    End(renderer);
    const std::vector<std::uint32_t> pixels = ReadBackBuffer(renderer);
    const std::vector<std::uint32_t> expected = Stripes(640, 480);
    ASSERT_EQ(pixels.size(), expected.size());
    // The differing pixels are counted instead of comparing the vectors, so that a failure prints
    // one number and not 307200 pixels. The message adds the first pixels of rows 0 and 1, which
    // should be white and black.
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        wrong += pixels[i] != expected[i] ? 1 : 0;
    EXPECT_EQ(wrong, 0u) << "first pixels " << std::hex << pixels[0] << " " << pixels[640];
}

// Feedback effects copy a target into another and back every frame: after
// 256 passes the stripes are still pure black and white.
TEST_F(GeometryFixture, ARenderTargetPingPongOf256LinearPassesKeepsItsPixels)
{
    constexpr int kWidth = 64, kHeight = 48;
    GPU::Renderer* renderer = Make(kWidth, kHeight);
    auto first = MakeTarget(renderer, kWidth, kHeight);
    auto second = MakeTarget(renderer, kWidth, kHeight);
    ASSERT_TRUE(first && second);
    auto stripes = MakeTexture(renderer, kWidth, kHeight, Stripes(kWidth, kHeight));
    GPU::GPUSurface surface(renderer, 1, kTextured, Vector2(1, 1));
    surface.GetMapping()->SetFiltering(0, GPU::Filtering(GPU::kFilterLinear, GPU::kFilterLinear));
    // The scene on the target is closed before the lambda returns, because the next copy reads
    // that target as its texture. A failed ASSERT leaves only this lambda, not the test, and the
    // loop would go on.
    const auto copy = [&](GPU::Texture2D* from, GPU::Texture2D* to) {
        ASSERT_EQ(renderer->BeginSceneOnTexture(to), GPU::kSuccess);
        ASSERT_EQ(surface.SetTexture(0, from), GPU::kSuccess);
        surface.Draw();
        ASSERT_EQ(renderer->EndScene(), GPU::kSuccess);
    };
    // One frame spans all the scenes, so copy opens and closes only scenes.
    renderer->BeginFrame();
    copy(stripes.get(), first.get());
    // The copy from the stripes fills the first target. Each round then goes there and back, 128 *
    // 2 = 256 passes, and ends in the first target, the one read below. An error too small to see
    // in one pass would add up over them.
    for (int pass = 0; pass < 128; ++pass) {
        copy(first.get(), second.get());
        copy(second.get(), first.get());
    }
    renderer->EndFrame();
    const std::vector<std::uint32_t> pixels = ReadTarget(first.get());
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight));
    // The first pixels of rows 0 and 1 are checked on their own, so that a failure shows at once
    // what the stripes became. The last check covers the whole picture.
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[kWidth], 0xFF000000u);
    EXPECT_EQ(pixels, Stripes(kWidth, kHeight));
}

TEST_F(GeometryFixture, ASurfaceTakesItsAlphaFromTheVertexColours)
{
    GPU::Renderer* renderer = Make(4, 4);
    // A single texel gives every pixel the same colour, so it does not matter which one is read
    // below.
    auto texture = MakeTexture(renderer, 1, 1, {0xFF20C040u});
    GPU::GPUSurface surface(renderer, 1, GPU::MeshArraysConfiguration(true, false, {2}), Vector2(1, 1));
    surface.SetTexture(0, texture.get());
    // Black at half alpha: if the vertex colour were multiplied into the texture's, the result
    // would be black instead of half the texture's colour.
    surface.SetColor(GPU::Color(0, 0, 0, 0.5f));
    Begin(renderer, GPU::Color(0, 0, 0, 1));
    // The result is source * alpha + target * (1 - alpha). Over black that halves 0x20, 0xC0 and
    // 0x40 to 0x10, 0x60 and 0x20; the checks allow one step for rounding.
    renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha));
    surface.Draw();
    End(renderer);
    // The texture's colour (not the black vertex colour) at half strength.
    const std::uint32_t pixel = ReadBackBuffer(renderer)[5];
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 0x10, 1);
    EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 0x60, 1);
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 0x20, 1);
}

TEST_F(GeometryFixture, WrittenPositionsSurviveTheTexelOffsetAndItIsAddedOnce)
{
    GPU::Renderer* renderer = Make(8, 4);
    GPU::GPUSurface surface(renderer, 1, kTextured, Vector2(1, 1));
    GPU::Mesh* mesh = surface.GetMesh();
    // A user shrinks the surface to its left half before the first draw.
    for (int v = 0; v < 4; ++v)
        mesh->positions[3 * v] = mesh->positions[3 * v] * 0.5f - 0.5f;
    // The positions were written straight into the mesh's array, so the mesh has to be told of the
    // change.
    mesh->UpdatePositions();
    // The snapshot is taken before any draw. Drawing adds the texel offset into the mesh's own
    // positions, so the expected values are these plus one offset.
    std::vector<float> expected = Positions(mesh);
    const Vector2 offset = renderer->GetBackBufferTexelOffset();
    for (int v = 0; v < 4; ++v) {
        expected[3 * v] += offset.x;
        expected[3 * v + 1] += offset.y;
    }
    Begin(renderer);
    surface.Draw();
    EXPECT_EQ(Positions(mesh), expected);
    surface.Draw();
    EXPECT_EQ(Positions(mesh), expected);  // not moved again
    End(renderer);

    // A new viewport size moves the corners by the difference only.
    renderer->SetViewportRect(IntSize(0, 0), IntSize(4, 2));
    const Vector2 next = renderer->GetBackBufferTexelOffset();
    Begin(renderer);
    surface.Draw();
    End(renderer);
    // The old offset is taken out and the new one put in: with offset o before and n after, a
    // corner at p + o ends at p + n. The comparison allows a few last-place steps, because adding
    // a difference of floats need not round like adding n directly.
    for (int v = 0; v < 4; ++v) {
        EXPECT_FLOAT_EQ(mesh->positions[3 * v], expected[3 * v] + next.x - offset.x);
        EXPECT_FLOAT_EQ(mesh->positions[3 * v + 1], expected[3 * v + 1] + next.y - offset.y);
    }

    // Positions that already include the offset are marked so.
    surface.MarkTexelOffsetApplied(renderer->GetBackBufferTexelOffset());
    // After the marking, the current offset counts as already contained, so the draw has nothing
    // left to add and the positions must stay bit for bit the same.
    const std::vector<float> marked = Positions(mesh);
    Begin(renderer);
    surface.Draw();
    End(renderer);
    EXPECT_EQ(Positions(mesh), marked);
}

TEST_F(GeometryFixture, AGridCopiesATextureTexelForTexel)
{
    // The same copy as with the plain surface, but through a subdivided mesh: the texture
    // coordinates of its inner vertices must run on evenly, or texels would shift at the seams.
    GPU::Renderer* renderer = Make(5, 3);
    auto texture = MakeTexture(renderer, 5, 3, Pattern());
    GPU::GPUGrid grid(renderer, 1, kTextured, IntSize(3, 2), Vector2(1, 1));
    grid.SetTexture(0, texture.get());
    // Linear filtering shows any sampling position off a texel's centre.
    Begin(renderer);
    grid.Draw();
    End(renderer);
    EXPECT_EQ(ReadBackBuffer(renderer), Pattern());
}

} // namespace
