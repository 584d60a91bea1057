// Meshes, shapes and lights drawn through the renderer on Mesa's software GL.
#include "GeometryFixture.h"

#include "gpu/shapes/Cube.h"
#include "gpu/drawing/Light.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/d3d/MeshD3D.h"
#include "gpu/shapes/Quad.h"
#include "gpu/drawing/TransformationMatrix.h"

namespace {

// One stage that shows the vertex colour.
std::unique_ptr<GPU::Mapping> VertexColours(GPU::Renderer* renderer)
{
    // Stage 0 passes its current colour and alpha through unchanged. With no earlier stage,
    // current means the vertex's diffuse colour, so no texture is needed.
    auto mapping = std::make_unique<GPU::Mapping>(renderer, 1);
    mapping->SetColorOperation(0, GPU::ColorOperation(GPU::kColorSelectArg1, GPU::kColorArgCurrent, 0, 0));
    mapping->SetAlphaOperation(0, GPU::AlphaOperation(GPU::kAlphaSelectArg1, GPU::kAlphaArgCurrent, 0, 0));
    return mapping;
}

// Writes a rectangle from left to right over the full height, in one colour. The corners go top
// left, top right, bottom left, bottom right, the order a four-vertex triangle strip needs. Only
// the mesh's arrays change here; the caller has to run the matching Update calls before drawing.
void Fill(GPU::Mesh* mesh, float left, float right, const GPU::Color& c)
{
    const float corners[4][2] = {{left, 1}, {right, 1}, {left, -1}, {right, -1}};
    // The stride is in bytes and the pointers step in floats, so a stride of 28 would give 7. Zero
    // marks separate arrays, which step by 3 floats per position and 4 per colour.
    const auto stride = static_cast<std::size_t>(mesh->interleaved ? mesh->interleavedStride / 4 : 0);
    for (std::size_t v = 0; v < 4; ++v) {
        float* p = mesh->positions + v * (stride ? stride : 3);
        float* colour = mesh->colors + v * (stride ? stride : 4);
        p[0] = corners[v][0];
        p[1] = corners[v][1];
        p[2] = 0.5f;
        colour[0] = c.red;
        colour[1] = c.green;
        colour[2] = c.blue;
        colour[3] = c.alpha;
    }
}

// Runs the same three frames over both vertex layouts, reusing one mesh per layout so that data
// left from an earlier frame would show up in the pixels.
TEST_F(GeometryFixture, AMeshRewrittenEveryFrameDrawsItsLatestArrays)
{
    GPU::Renderer* renderer = Make(8, 2);
    auto colours = VertexColours(renderer);
    const GPU::MeshArraysConfiguration coloured(true, false);
    for (bool interleaved : {false, true}) {
        SCOPED_TRACE(interleaved ? "interleaved" : "separate");
        std::unique_ptr<GPU::MeshD3D> mesh(
            interleaved ? GPU::CreateInterleavedMesh(renderer, 4, GPU::kPrimitiveTriangleStrip, coloured)
                        : GPU::CreateMesh(renderer, 4, GPU::kPrimitiveTriangleStrip, coloured));
        // Creation reports failure through this flag; stopping here keeps Fill from writing into
        // arrays of a mesh that was not set up.
        ASSERT_FALSE(mesh->errorFlag);
        struct Frame {
            float left, right;
            GPU::Color colour;
            std::uint32_t expected;
        };
        // The rectangle moves and changes colour from frame to frame.
        for (const Frame& f : {Frame{-1, 0, GPU::Color(1, 0, 0, 1), 0xFFFF0000u},
                               Frame{0, 1, GPU::Color(0, 1, 0, 1), 0xFF00FF00u},
                               Frame{-1, 1, GPU::Color(1, 0.5f, 0, 1), 0xFFFF7F00u}}) {
            Fill(mesh.get(), f.left, f.right, f.colour);
            if (interleaved) {
                // One call covers positions and colours together, since they share a vertex block;
                // separate arrays need a call for each one that changed.
                mesh->UpdateInterleavedVertices();
            } else {
                mesh->UpdatePositions();
                mesh->UpdateColors();
            }
            Begin(renderer);
            renderer->BindMapping(colours.get());
            EXPECT_EQ(renderer->DrawMesh(mesh.get()), GPU::kSuccess);
            End(renderer);
            const std::vector<std::uint32_t> pixels = ReadBackBuffer(renderer);
            // On a target 8 wide, the centre of pixel 1 is at x = 1.5 / 8 * 2 - 1 = -0.625 and
            // that of pixel 6 at 0.625, so each samples one half. The half a frame leaves
            // uncovered must be black again.
            EXPECT_EQ(pixels[1], f.left < 0 ? f.expected : 0xFF000000u);
            EXPECT_EQ(pixels[6], f.right > 0 ? f.expected : 0xFF000000u);
        }
    }
}

// Uploads the positions once and changes only the indices between draws, so a switch of triangle
// can come from nothing but UpdateIndices.
TEST_F(GeometryFixture, AnIndexedMeshDrawsTheIndicesLastUpdated)
{
    GPU::Renderer* renderer = Make(8, 2);
    auto colours = VertexColours(renderer);
    std::unique_ptr<GPU::MeshD3D> mesh(
        GPU::CreateIndexedMesh(renderer, 6, 6, GPU::kPrimitiveTriangles, GPU::MeshArraysConfiguration(false, false)));
    ASSERT_FALSE(mesh->errorFlag);
    // Two triangles, one over the left edge and one over the right; the
    // indices pick one or the other.
    const float left[3][2] = {{-1, 3}, {-1, -3}, {0, 0}};
    // Mirroring the left triangle reverses its winding, so a cull mode that drops either winding
    // would fail one of the two passes.
    const float right[3][2] = {{1, 3}, {1, -3}, {0, 0}};
    for (int v = 0; v < 3; ++v) {
        // Doubling x puts the outer corners at -2 and 2. At the centre of pixel 0, x = -0.875, the
        // triangle then reaches 3 * 0.875 / 2 = 1.31 up and down, enough to cover both rows.
        mesh->positions[3 * v] = left[v][0] * 2;
        mesh->positions[3 * v + 1] = left[v][1];
        mesh->positions[3 * v + 2] = mesh->positions[3 * (v + 3) + 2] = 0.5f;
        mesh->positions[3 * (v + 3)] = right[v][0] * 2;
        mesh->positions[3 * (v + 3) + 1] = right[v][1];
    }
    mesh->UpdatePositions();
    for (const bool useLeft : {true, false}) {
        // Six indices hold the chosen triangle twice: 0, 1, 2, 0, 1, 2 for the left and 3, 4, 5,
        // 3, 4, 5 for the right.
        for (int i = 0; i < 6; ++i)
            mesh->SetIndex(i, static_cast<std::uint32_t>(useLeft ? i % 3 : 3 + i % 3));
        mesh->UpdateIndices();
        Begin(renderer);
        renderer->BindMapping(colours.get());
        EXPECT_EQ(renderer->DrawMesh(mesh.get()), GPU::kSuccess);
        End(renderer);
        const std::vector<std::uint32_t> pixels = ReadBackBuffer(renderer);
        // Comparing two booleans also checks the opposite case: the triangle not picked must leave
        // its edge pixel other than white.
        EXPECT_EQ(pixels[0] == 0xFFFFFFFFu, useLeft);
        EXPECT_EQ(pixels[7] == 0xFFFFFFFFu, !useLeft);
    }
}

TEST_F(GeometryFixture, AMeshOf65535IndicesDrawsThroughThirtyTwoBitIndices)
{
    GPU::Renderer* renderer = Make(4, 4);
    auto colours = VertexColours(renderer);
    std::unique_ptr<GPU::MeshD3D> mesh(GPU::CreateIndexedMesh(renderer, 4, 65535, GPU::kPrimitiveTriangles,
                                                              GPU::MeshArraysConfiguration(false, false)));
    ASSERT_FALSE(mesh->errorFlag);
    // Four bytes per index although there are only four vertices: the width follows from the
    // number of indices, not from the largest index value.
    ASSERT_EQ(mesh->indexSize, 4);
    const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (int v = 0; v < 4; ++v) {
        mesh->positions[3 * v] = corners[v][0];
        mesh->positions[3 * v + 1] = corners[v][1];
        mesh->positions[3 * v + 2] = 0.5f;
    }
    mesh->UpdatePositions();
    // The two triangles of the square, over and over.
    const std::uint32_t pattern[6] = {0, 1, 2, 2, 1, 3};
    // 65535 is 3 * 21845, so no triangle is left incomplete. It is not a multiple of 6: after
    // 10922 full squares, the last three indices are 0, 1, 2, the upper left half once more.
    for (std::int32_t i = 0; i < 65535; ++i)
        mesh->SetIndex(i, pattern[i % 6]);
    mesh->UpdateIndices();
    Begin(renderer);
    renderer->BindMapping(colours.get());
    EXPECT_EQ(renderer->DrawMesh(mesh.get()), GPU::kSuccess);
    End(renderer);
    EXPECT_EQ(ReadBackBuffer(renderer), std::vector<std::uint32_t>(16, 0xFFFFFFFFu));
}

// Draws one cube under different lights and reads one pixel from each visible face. The light
// objects outlive the draws, so the test can also check what switching one off does to the device.
TEST_F(GeometryFixture, ALitCubeShowsEachFaceByItsAngleToTheLight)
{
    GPU::Renderer* renderer = Make(16, 16);
    auto colours = VertexColours(renderer);
    GPU::Cube cube(renderer, colours.get(), GPU::MeshArraysConfiguration(true, true), 0.8f);
    const GPU::Color colour(1, 0.5f, 0.25f, 1);
    // Two faces turn towards the viewer, one on each side.
    const auto draw = [&](GPU::Light* light) {
        // States, transform and light are set again after Begin on each call, so every draw starts
        // from the same pose and differs only in its light.
        Begin(renderer);
        renderer->ClearDepth(1.0f);
        renderer->Enable(GPU::kStateDepthTest, true);
        renderer->Enable(GPU::kStateLighting, true);
        renderer->GetWorldMatrix()->Translate(Vector3(0, 0, 0.6f));
        renderer->GetWorldMatrix()->Rotate(45, Vector3(0, 1, 0));
        renderer->EnableLight(light);
        cube.Draw();
        End(renderer);
        const std::vector<std::uint32_t> pixels = ReadBackBuffer(renderer);
        // Columns 5 and 10 of row 8 mirror each other about the middle of a 16 wide target, one on
        // each face.
        return std::pair{pixels[8 * 16 + 5], pixels[8 * 16 + 10]};
    };
    std::unique_ptr<GPU::DirectionnalLight> ahead(GPU::CreateDirectionnalLight(renderer, Vector3(0, 0, 1), colour));
    // The direction is the way the light travels: (1, 0, 1) heads right and into the screen,
    // straight onto the left face and parallel to the right one. Its length is not 1, yet the lit
    // face must show the plain colour.
    std::unique_ptr<GPU::DirectionnalLight> fromLeft(GPU::CreateDirectionnalLight(renderer, Vector3(1, 0, 1), colour));
    std::unique_ptr<GPU::DirectionnalLight> fromRight(GPU::CreateDirectionnalLight(renderer, Vector3(-1, 0, 1), colour));

    // Straight ahead, both faces at 45 degrees: cos 45 of the colour.
    const auto [left, right] = draw(ahead.get());
    // 255 * 0.707 is about 180, and half and a quarter of that give 90 and 45; the margin of 2
    // allows for rounding.
    EXPECT_NEAR(static_cast<int>((left >> 16) & 0xFF), 180, 2);
    EXPECT_NEAR(static_cast<int>((left >> 8) & 0xFF), 90, 2);
    EXPECT_NEAR(static_cast<int>(left & 0xFF), 45, 2);
    EXPECT_EQ(left, right);

    // From one side one face is lit fully and the other not at all; the
    // other side swaps them. The second light replaces the first.
    const auto one = draw(fromLeft.get());
    const auto other = draw(fromRight.get());
    const std::uint32_t full = 0xFFFF8040u, dark = 0xFF000000u;
    // Either side may be the lit one here; the next check only demands that the opposite light
    // swaps the pair.
    EXPECT_TRUE((one == std::pair{full, dark}) || (one == std::pair{dark, full}))
        << std::hex << one.first << " " << one.second;
    EXPECT_EQ(other, (std::pair{one.second, one.first}));

    // Any light switched off disables device light 0, even one never on.
    bool enabled = false;
    DeviceOf(renderer)->GetLightEnable(0, &enabled);
    EXPECT_TRUE(enabled);
    // The last draw used fromRight, so this switches off a light that is no longer the current
    // one, and the device light still has to go out.
    EXPECT_EQ(ahead->Off(), GPU::kSuccess);
    DeviceOf(renderer)->GetLightEnable(0, &enabled);
    EXPECT_FALSE(enabled);
    // Without a light the cube is dark; lighting off shows its colour.
    fromRight->Off();
    EXPECT_EQ(draw(nullptr), (std::pair{dark, dark}));
    // Nothing here turns lighting off, so the white pixel also depends on the lighting enabled in
    // draw not carrying over into this frame.
    Begin(renderer);
    cube.Draw();
    End(renderer);
    EXPECT_EQ(ReadBackBuffer(renderer)[8 * 16 + 8], 0xFFFFFFFFu);
}

TEST_F(GeometryFixture, TheRenderersCullModesKeepOrDropAQuadByItsWinding)
{
    GPU::Renderer* renderer = Make(4, 4);
    auto colours = VertexColours(renderer);
    // The quad's strip winds counter-clockwise on screen.
    GPU::Quad quad(renderer, colours.get(), GPU::MeshArraysConfiguration(true, false), IntSize(2, 2), Vector2(2, 2));
    struct Case {
        std::int32_t cull;
        bool drawn;
    };
    // A cull mode names the winding it drops, so only the counter-clockwise mode removes this
    // quad.
    for (const Case& c : {Case{GPU::kCullNone, true}, Case{GPU::kCullClockwise, true},
                          Case{GPU::kCullCounterClockwise, false}}) {
        SCOPED_TRACE(c.cull);
        Begin(renderer);
        // Set after Begin, like the other per-frame state, and before the quad is drawn.
        renderer->SetCullMode(c.cull);
        renderer->GetWorldMatrix()->Translate(Vector3(0, 0, 0.5f));
        quad.Draw();
        End(renderer);
        // Pixel 5 is row 1, column 1 of the 4 by 4 target, away from the quad's outer edges.
        EXPECT_EQ(ReadBackBuffer(renderer)[5], c.drawn ? 0xFFFFFFFFu : 0xFF000000u);
    }
}

} // namespace
