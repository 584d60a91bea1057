// The arrays that meshes, mappings and the primitive shapes build, without
// a device: a renderer without one gives meshes in error whose arrays are
// complete all the same.
#include "gpu/shapes/Cube.h"
#include "gpu/shapes/Cylinder.h"
#include "gpu/shapes/Donut.h"
#include "gpu/shapes/GPUGrid.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/drawing/Light.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/d3d/MeshD3D.h"
#include "gpu/shapes/Quad.h"
#include "gpu/d3d/RendererD3D.h"
#include "gpu/shapes/Sphere.h"
#include "gpu/shapes/SymetricCylinder.h"
#include "gpu/shapes/SymetricSphere.h"
#include "gpu/textures/Texture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace {

using Position = std::array<float, 3>;

// Positions are packed three floats to a vertex, so vertex 4 begins at float 12. The index is not
// checked against vertexCount, so a test that could get a smaller mesh asserts the count first.
Position At(const GPU::Mesh* mesh, std::int32_t vertex)
{
    const float* p = mesh->positions + 3 * vertex;
    return {p[0], p[1], p[2]};
}

// The tolerance absorbs the rounding of sines and cosines: a coordinate that is zero on paper,
// such as the cosine of 90 degrees, comes out as a tiny non-zero float.
void ExpectNear(const Position& actual, const Position& expected)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(actual[k], expected[k], 1e-5f) << "component " << k;
}

// Every triangle of a lattice strip is degenerate (two equal indices) or
// lies within one cell: no stray triangle crosses the lattice.
void ExpectNoStrayTriangles(const GPU::Mesh* mesh, std::int32_t columns)
{
    // Each index from the third on closes a triangle with the two before it, which is how a strip
    // is read. With fewer than three indices the loop checks nothing.
    for (std::int32_t i = 2; i < mesh->indexCount; ++i) {
        const std::uint32_t a = mesh->GetIndex(i - 2), b = mesh->GetIndex(i - 1), c = mesh->GetIndex(i);
        // Two equal corners give a triangle without area, which draws nothing. Strips use such
        // triangles to jump from one band to the next, so they are left out of the check.
        if (a == b || b == c || a == c)
            continue;
        // The parameter counts cells, and a row has one vertex more than it has cells. With 3
        // columns a row holds 4 vertices, so vertex 6 is at column 2 of row 1.
        const auto cols = static_cast<std::uint32_t>(columns + 1);
        const int colA = static_cast<int>(a % cols), colB = static_cast<int>(b % cols), colC = static_cast<int>(c % cols);
        const int rowA = static_cast<int>(a / cols), rowB = static_cast<int>(b / cols), rowC = static_cast<int>(c / cols);
        // Corners of one cell differ by at most 1 in column and in row. With 3 columns, the
        // triangle 3, 4, 8 has columns 3, 0, 0 and rows 0, 1, 2, so it fails both checks.
        EXPECT_LE(std::max({colA, colB, colC}) - std::min({colA, colB, colC}), 1) << "triangle ending at " << i;
        EXPECT_LE(std::max({rowA, rowB, rowC}) - std::min({rowA, rowB, rowC}), 1) << "triangle ending at " << i;
    }
}

// GoogleTest builds a new fixture for each test, so a test that changes the mapping does not
// affect the next. The mapping takes the renderer's address, so the renderer must stay declared
// before it, to be built first and destroyed last.
struct ShapesTest : ::testing::Test {
    // No Direct3D: the renderer has no device.
    GPU::RendererD3D renderer{DisplayProperties(), IntSize(64, 64), {}, nullptr};
    GPU::Mapping mapping{&renderer, 1};
    // Normals, colours and one set of two texture coordinates: the tests that read these arrays
    // need a configuration that asks for them all.
    GPU::MeshArraysConfiguration full{true, true, {2}};
};

TEST_F(ShapesTest, MeshesSizeTheirIndicesPrimitivesAndDeviceVertices)
{
    const GPU::MeshArraysConfiguration plain(false, false);
    // The two meshes sit on either side of the index width limit: 65534 still gives 2-byte indices
    // and 65535 already gives 4-byte ones.
    std::unique_ptr<GPU::MeshD3D> small(GPU::CreateIndexedMesh(&renderer, 4, 65534, GPU::kPrimitivePoints, plain));
    std::unique_ptr<GPU::MeshD3D> large(GPU::CreateIndexedMesh(&renderer, 4, 65535, GPU::kPrimitivePoints, plain));
    EXPECT_EQ(small->indexSize, 2);
    EXPECT_EQ(large->indexSize, 4);
    EXPECT_TRUE(small->errorFlag);  // no device
    EXPECT_EQ(small->errorCode, GPU::kErrCreation);

    struct Case {
        GPU::PrimitiveType type;
        std::int32_t elements, primitives;
    };
    // Incomplete primitives are dropped: 5 points make 2 separate lines with one left over. A line
    // strip has one primitive fewer than its elements, and triangle strips and fans two fewer, so
    // 6 elements make a fan of 4.
    for (const Case& c : {Case{GPU::kPrimitivePoints, 5, 5}, Case{GPU::kPrimitiveLines, 5, 2},
                          Case{GPU::kPrimitiveLineStrip, 5, 4}, Case{GPU::kPrimitiveTriangles, 36, 12},
                          Case{GPU::kPrimitiveTriangleStrip, 4, 2}, Case{GPU::kPrimitiveTriangleFan, 6, 4}}) {
        std::unique_ptr<GPU::MeshD3D> mesh(GPU::CreateMesh(&renderer, c.elements, c.type, plain));
        EXPECT_EQ(mesh->primitiveCount, c.primitives) << "type " << c.type;
    }

    std::unique_ptr<GPU::MeshD3D> two(GPU::CreateMesh(&renderer, 3, GPU::kPrimitiveTriangles,
                                                      GPU::MeshArraysConfiguration(false, false, {2, 2})));
    std::unique_ptr<GPU::MeshD3D> both(GPU::CreateMesh(&renderer, 3, GPU::kPrimitiveTriangles,
                                                       GPU::MeshArraysConfiguration(true, true, {2, 2})));
    // A position takes 12 bytes and each set of two floats 8, so 12 + 16 = 28. A normal adds 12
    // and a colour packed in 4 bytes adds 4, which gives 44.
    EXPECT_EQ(two->stride, 28u);
    EXPECT_EQ(both->stride, 44u);
    // The colour follows position and normal, 12 + 12 = 24, and the sets follow the colour at 28
    // and 36. These offsets must agree with the order in which the vertex format lays out its
    // fields.
    EXPECT_EQ(both->colorOffset, 24u);
    EXPECT_EQ(both->setOffsets, (std::vector<std::uint32_t>{28, 36}));
    // The format holds the number of sets in its own bit field. Two-float sets add no size bits,
    // as that is Direct3D's default size.
    EXPECT_EQ(both->fvf, d3d9::kFvfXyz | d3d9::kFvfNormal | d3d9::kFvfDiffuse | (2u << d3d9::kFvfTexCountShift));
    EXPECT_NE(both->GetTextureCoordinates(1), nullptr);
    // Set indices start at 0, so index 2 is past the two sets and gives null.
    EXPECT_EQ(both->GetTextureCoordinates(2), nullptr);

    // A set without room ends the sets that reach the device.
    std::unique_ptr<GPU::MeshD3D> gap(GPU::CreateMesh(&renderer, 3, GPU::kPrimitiveTriangles,
                                                      GPU::MeshArraysConfiguration(false, false, {3, 4, 2})));
    // The first set's 3 floats follow the position: 12 + 12 = 24 bytes. The 4-float set is the one
    // that does not fit, and the 2-float set behind it is dropped as well, so the format counts
    // one set.
    EXPECT_EQ(gap->stride, 24u);
    EXPECT_EQ(gap->fvf, d3d9::kFvfXyz | d3d9::FvfTexCoordSize(0, 3) | (1u << d3d9::kFvfTexCountShift));
    EXPECT_EQ(gap->GetTextureCoordinates(1), nullptr);
}

// Resolutions come from effect files. A sphere of 65,536 segments has
// 4,295,098,369 vertices, which 32-bit arithmetic made 131,073 before the
// shape wrote all of them.
TEST_F(ShapesTest, CountsPastTheMeshLimitLeaveTheShapesWithoutAMesh)
{
    const GPU::MeshArraysConfiguration plain(false, false);
    // One element past the limit gives a null pointer, not a mesh in error as a missing device
    // does. Callers therefore have to test the pointer before they read errorFlag.
    EXPECT_EQ(GPU::CreateMesh(&renderer, GPU::kMaxMeshElements + 1, GPU::kPrimitivePoints, plain), nullptr);
    EXPECT_EQ(GPU::CreateIndexedMesh(&renderer, 4, GPU::kMaxMeshElements + 1, GPU::kPrimitivePoints, plain), nullptr);

    // The shape object is still built, but its mesh pointer stays null.
    GPU::Sphere sphere(&renderer, &mapping, full, Vector3(1, 1, 1), 65536);
    EXPECT_EQ(sphere.mesh, nullptr);
    // A ring has one vertex more than its segments, and there is one ring more than the height:
    // 65537 x 65536 = 4,295,032,832 vertices, which 32 bits would cut to 65,536.
    GPU::Cylinder cylinder(&renderer, &mapping, full, Vector3(1, 1, 1), IntSize(65536, 65535));
    EXPECT_EQ(cylinder.mesh, nullptr);
    // Here adding 1 to the side already leaves the signed 32-bit range, before any multiplication
    // takes place.
    GPU::Donut donut(&renderer, &mapping, full, Vector3(1, 1, 1), Vector2(1, 1), IntSize(2147483647, 2));
    EXPECT_EQ(donut.mesh, nullptr);
    GPU::Quad quad(&renderer, &mapping, full, IntSize(65536, 65536), Vector2(1, 1));
    EXPECT_EQ(quad.mesh, nullptr);
}

// Shape sizes come from generator files: 35,791,395 vertices of 120 bytes
// are 4,294,967,400 bytes, which a 32-bit length would make 104.
TEST(MeshBuffers, LengthsBeyondThirtyTwoBitsAreRefusedNotWrapped)
{
    struct Case {
        std::uint64_t count;
        std::uint32_t elementBytes;
        bool fits;
        std::uint32_t bytes;
    };
    // The pairs sit on both sides of the largest 32-bit value, 4,294,967,295: 357,913,941 x 12 is
    // 3 below it, and one more element goes past it. The last case is exactly 2 to the power 32,
    // which would wrap to a length of 0.
    for (const Case& c : {Case{35791394, 120, true, 4294967280u}, Case{35791395, 120, false, 0},
                          Case{357913941, 12, true, 4294967292u}, Case{357913942, 12, false, 0},
                          Case{2147483647, 4, false, 0}, Case{65535, 2, true, 131070}, Case{0, 120, true, 0},
                          Case{std::uint64_t{1} << 32, 1, false, 0}}) {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.elementBytes);
        // Starting from 1 shows that the function writes the length itself: the refused cases and
        // the empty one expect 0, which an untouched variable would not hold.
        std::uint32_t bytes = 1;
        EXPECT_EQ(GPU::DeviceBufferBytes(c.count, c.elementBytes, &bytes), c.fits);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST_F(ShapesTest, AMappingStartsClampedLinearAndShowingItsTexture)
{
    GPU::Mapping two(&renderer, 2);
    ASSERT_FALSE(two.errorFlag);
    // Each stage is checked, so a default set on the first stage alone would fail here.
    for (const GPU::MappingStageD3D& stage : two.implementation->stages) {
        EXPECT_EQ(stage.address[0], static_cast<std::uint32_t>(d3d9::TextureAddress::Clamp));
        EXPECT_EQ(stage.address[2], static_cast<std::uint32_t>(d3d9::TextureAddress::Clamp));
        EXPECT_EQ(stage.minFilter, static_cast<std::uint32_t>(d3d9::TextureFilter::Linear));
        EXPECT_EQ(stage.magFilter, static_cast<std::uint32_t>(d3d9::TextureFilter::Linear));
        // Selecting the first argument, with the texture as that argument, passes the sampled
        // texel through unchanged, without mixing in a vertex colour.
        EXPECT_EQ(stage.colorOperation, static_cast<std::uint32_t>(d3d9::TextureOp::SelectArg1));
        EXPECT_EQ(stage.colorArguments[0], d3d9::kTaTexture);
        EXPECT_EQ(stage.alphaArguments[0], d3d9::kTaTexture);
    }
    // Two stages have the indices 0 and 1, so 2 is the first one refused, and it is refused even
    // with a null texture.
    EXPECT_EQ(two.SetTexture(2, nullptr), GPU::kErrStageIndex);
    EXPECT_EQ(two.SetAddressing(2, GPU::Addressing()), GPU::kErrStageIndex);
    // Seven stages are accepted and eight are not. The failed mapping reports no stages, so a loop
    // up to stageCount does nothing.
    EXPECT_FALSE(GPU::Mapping(&renderer, 7).errorFlag);
    GPU::Mapping eight(&renderer, 8);
    EXPECT_TRUE(eight.errorFlag);
    EXPECT_EQ(eight.stageCount, 0);

    // Select-argument-1 translates its first argument only.
    two.SetColorOperation(0, GPU::ColorOperation(GPU::kColorSelectArg1, GPU::kColorArgCurrentAlpha,
                                                 GPU::kColorArgCurrent, GPU::kColorArgCurrent));
    // One argument kind becomes two device flags: the source, and the modifier that copies its
    // alpha into the colour channels.
    EXPECT_EQ(two.implementation->stages[0].colorArguments[0], d3d9::kTaCurrent | d3d9::kTaAlphaReplicate);
    EXPECT_EQ(two.implementation->stages[0].colorArguments[1], 0u);
    two.SetColorOperation(1, GPU::ColorOperation(GPU::kColorSubtract, GPU::kColorArgTextureAlpha,
                                                 GPU::kColorArgCurrent, 0));
    // Subtract uses two arguments, so the second one is translated here, unlike in the case above.
    EXPECT_EQ(two.implementation->stages[1].colorOperation, static_cast<std::uint32_t>(d3d9::TextureOp::Subtract));
    EXPECT_EQ(two.implementation->stages[1].colorArgumentCount, 2);
    EXPECT_EQ(two.implementation->stages[1].colorArguments[1], d3d9::kTaCurrent);
    two.SetAlphaOperation(0, GPU::AlphaOperation(GPU::kAlphaSelectArg1, GPU::kAlphaArgCurrent, 0, 0));
    EXPECT_EQ(two.implementation->stages[0].alphaArguments[0], d3d9::kTaCurrent);
    two.SetAddressing(0, GPU::Addressing(GPU::kAddressWrap, GPU::kAddressClamp, GPU::kAddressWrap));
    // The axes are set separately: the first now wraps while the second stays clamped.
    EXPECT_EQ(two.implementation->stages[0].address[0], static_cast<std::uint32_t>(d3d9::TextureAddress::Wrap));
    EXPECT_EQ(two.implementation->stages[0].address[1], static_cast<std::uint32_t>(d3d9::TextureAddress::Clamp));

    // A configuration from a mapping: one set per stage, by texture dimensions.
    GPU::Texture2D flat(&renderer);
    two.SetTexture(0, &flat);
    const GPU::MeshArraysConfiguration fromMapping(false, false, two);
    // Stage 0 has a two-dimensional texture and so asks for 2 coordinates. Stage 1 has no texture
    // and gets 0, but keeps its place in the list so that set and stage numbers still match.
    EXPECT_EQ(fromMapping.dimensions, (std::vector<std::int32_t>{2, 0}));
}

TEST_F(ShapesTest, TheRectanglesFollowTheirFormulas)
{
    // The vector gives half the sides: x runs from -2 to 2 and y from -0.5 to 0.5. A Quad, in
    // contrast, takes its full size.
    GPU::GPUSurface surface(&renderer, 1, full, Vector2(2, 0.5f));
    const GPU::Mesh* s = surface.GetMesh();
    ASSERT_EQ(s->vertexCount, 4);
    ExpectNear(At(s, 0), {-2, 0.5f, 0});
    ExpectNear(At(s, 1), {-2, -0.5f, 0});
    ExpectNear(At(s, 3), {2, -0.5f, 0});
    const float* uv = s->textureCoordinates[0];
    // The vertices run down the left edge and then down the right one, and the second coordinate
    // grows downwards: (0,0), (0,1), (1,0), (1,1).
    EXPECT_EQ(std::vector<float>(uv, uv + 8), (std::vector<float>{0, 0, 0, 1, 1, 0, 1, 1}));
    EXPECT_EQ(s->colors[3], 1.0f);
    EXPECT_EQ(s->normals[2], 1.0f);

    GPU::GPUGrid grid(&renderer, 1, full, IntSize(2, 1), Vector2(1, 1));
    const GPU::Mesh* g = grid.GetMesh();
    ASSERT_EQ(g->vertexCount, 6);
    ASSERT_EQ(g->indexCount, 10);
    std::vector<std::uint32_t> indices;
    for (std::int32_t i = 0; i < g->indexCount; ++i)
        indices.push_back(g->GetIndex(i));
    // The band zigzags between the rows 0 1 2 and 3 4 5. The closing 2, 2, 3, 3 leads to the start
    // of the next row; every triangle it takes part in repeats an index, so it draws nothing even
    // after the last band.
    EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 3, 1, 4, 2, 5, 2, 2, 3, 3}));
    // Vertex 4 is the middle of the lower row. The size is again half the sides, so y is -1, and
    // its coordinates are (0.5, 1).
    ExpectNear(At(g, 4), {0, -1, 0});
    EXPECT_FLOAT_EQ(g->textureCoordinates[0][2 * 4], 0.5f);
    EXPECT_FLOAT_EQ(g->textureCoordinates[0][2 * 4 + 1], 1.0f);
    // Four bands are needed to test the joins, which the single band above cannot show.
    GPU::GPUGrid tall(&renderer, 1, full, IntSize(3, 4), Vector2(1, 1));
    ExpectNoStrayTriangles(tall.GetMesh(), 3);
}

TEST_F(ShapesTest, AQuadIsOneStripWhoseBandsJoinWithoutStrayTriangles)
{
    GPU::Quad single(&renderer, &mapping, full, IntSize(1, 1), Vector2(2, 2));
    const GPU::Mesh* q = single.GetMesh();
    ASSERT_EQ(q->indexCount, 4);
    // A full size of 2 by 2 puts the corners at 1 from the centre. The order is row by row, unlike
    // the GPUSurface above, which goes down each side.
    ExpectNear(At(q, 0), {-1, 1, 0});
    ExpectNear(At(q, 1), {1, 1, 0});
    ExpectNear(At(q, 2), {-1, -1, 0});
    ExpectNear(At(q, 3), {1, -1, 0});
    EXPECT_EQ(single.GetMapping(), &mapping);

    GPU::Quad banded(&renderer, &mapping, full, IntSize(3, 3), Vector2(3, 3));
    const GPU::Mesh* b = banded.GetMesh();
    EXPECT_EQ(b->vertexCount, 16);
    // Each of the 3 bands takes 4 columns x 2 indices, and each of the 2 joins between bands takes
    // 4 more: 24 + 8 = 32. Nothing follows the last band.
    EXPECT_EQ(b->indexCount, 3 * 4 * 2 + 2 * 4);
    ExpectNoStrayTriangles(b, 3);
    banded.SetTextureCoordinates(0, Vector2(0.5f, 2), Vector2(0.25f, 1));
    // The first vector goes to the last vertex, 15, and the second to vertex 0, so the pair runs
    // from the far corner back to the first one.
    EXPECT_FLOAT_EQ(b->textureCoordinates[0][2 * 15], 0.5f);
    EXPECT_FLOAT_EQ(b->textureCoordinates[0][2 * 15 + 1], 2.0f);
    EXPECT_FLOAT_EQ(b->textureCoordinates[0][0], 0.25f);
}

TEST_F(ShapesTest, ACubeHasItsCornersAtHalfTheEdgeAndOneNormalPerFace)
{
    GPU::Cube cube(&renderer, &mapping, full, 2.0f);
    const auto* mesh = static_cast<const GPU::MeshD3D*>(cube.GetMesh());
    // Six faces of two triangles with three vertices each. No vertex is shared, as a shared corner
    // could hold one normal only.
    ASSERT_EQ(mesh->vertexCount, 36);
    EXPECT_EQ(mesh->primitiveCount, 12);
    for (std::int32_t v = 0; v < 36; ++v)
        for (float c : At(mesh, v))
            EXPECT_EQ(std::abs(c), 1.0f);
    // Front face: A, B, C then C, D, A.
    ExpectNear(At(mesh, 0), {-1, 1, 1});
    // The face list is A, B, C, C, D, A, so C is vertex 2 and D is vertex 4.
    ExpectNear(At(mesh, 2), {1, -1, 1});
    ExpectNear(At(mesh, 4), {1, 1, 1});
    // The bottom face's normal at its last vertex.
    EXPECT_EQ(mesh->normals[3 * 35 + 1], -1.0f);
    EXPECT_EQ(mesh->textureCoordinates[0][2 * 2], 1.0f);  // C is (1, 1)
}

TEST_F(ShapesTest, RoundShapesFollowTheirFormulas)
{
    GPU::Sphere sphere(&renderer, &mapping, full, Vector3(1, 2, 3), 4);
    const GPU::Mesh* s = sphere.GetMesh();
    // With 4 segments there are 5 rows of 5 vertices, the last column repeating the first position
    // so that the texture can end there. The strip takes 4 bands x 5 columns x 2 = 40 indices,
    // without joins.
    EXPECT_EQ(s->vertexCount, 25);
    EXPECT_EQ(s->indexCount, 40);
    for (std::int32_t k = 0; k <= 4; ++k)
        ExpectNear(At(s, k), {0, 0, 3});  // the first row is the pole
    // Vertex 11 is column 1 of row 2: a quarter turn round, and halfway from pole to pole. Only
    // the y radius, 2, remains.
    ExpectNear(At(s, 1 + 2 * 5), {0, 2, 0});  // longitude 90 degrees on the equator
    EXPECT_NEAR(s->normals[3 * (1 + 2 * 5) + 1], 1.0f, 1e-5f);
    EXPECT_EQ(s->GetIndex(1), 5u);

    GPU::SymetricSphere mirrored(&renderer, &mapping, full, Vector3(1, 1, 1), 4);
    const float* uv = mirrored.GetMesh()->textureCoordinates[0];
    const float row[5] = {uv[2 * 5], uv[2 * 6], uv[2 * 7], uv[2 * 8], uv[2 * 9]};
    // The coordinate runs up to 1 and back to 0, so the texture meets itself at the seam. Row 1 is
    // read, a quarter of the way down, hence 0.25 for the other coordinate.
    EXPECT_EQ(std::vector<float>(row, row + 5), (std::vector<float>{0, 0.5f, 1, 0.5f, 0}));
    EXPECT_FLOAT_EQ(uv[2 * 5 + 1], 0.25f);

    GPU::Cylinder cylinder(&renderer, &mapping, full, Vector3(1, 0, 6), IntSize(4, 3));
    const GPU::Mesh* c = cylinder.GetMesh();
    EXPECT_EQ(c->vertexCount, 4 * 5);
    EXPECT_EQ(c->indexCount, 3 * 5 * 2);
    // A height of 6 in 3 steps puts the rings at z -3, -1, 1 and 3, centred on the origin.
    for (std::int32_t i = 0; i <= 3; ++i)
        EXPECT_FLOAT_EQ(At(c, 5 * i)[2], -3.0f + 2.0f * static_cast<float>(i));
    ExpectNear(At(c, 0), {1, 1, -3});  // (rx cos 0 + ry sin 0, rx cos 0 - ry sin 0)
    GPU::SymetricCylinder mirroredTube(&renderer, &mapping, full, Vector3(1, 0, 6), IntSize(4, 3));
    EXPECT_FLOAT_EQ(mirroredTube.GetMesh()->textureCoordinates[0][2 * 3], 0.5f);

    GPU::Donut donut(&renderer, &mapping, full, Vector3(4, 5, 0), Vector2(1, 2), IntSize(4, 4));
    const GPU::Mesh* d = donut.GetMesh();
    EXPECT_EQ(d->vertexCount, 25);
    EXPECT_EQ(d->indexCount, 4 * 5 * 2);
    // The first tube radius, 1, adds to the ring radius: 4 + 1 = 5 along z here, and 5 + 1 = 6
    // along y a quarter turn on. At tube angle 90 that share is gone, leaving z at 4 and x at the
    // second tube radius, 2.
    ExpectNear(At(d, 0), {0, 0, 5});                     // ring angle 0, tube angle 0
    ExpectNear(At(d, 1), {0, 6, 0});                     // ring angle 90 degrees
    ExpectNear(At(d, 5), {2, 0, 4});                     // tube angle 90 degrees
}

TEST_F(ShapesTest, ShapesWithoutColoursIgnoreSetColor)
{
    const GPU::MeshArraysConfiguration plain(false, false, {2});
    GPU::Cube cube(&renderer, &mapping, plain, 1.0f);
    // There is no colour array to write to, so the call has to leave the mesh as it is.
    cube.SetColor(GPU::Color(1, 0, 0, 1));
    EXPECT_EQ(cube.GetMesh()->colors, nullptr);
    EXPECT_EQ(cube.GetMesh()->normals, nullptr);

    GPU::Quad quad(&renderer, &mapping, full, IntSize(1, 1), Vector2(1, 1));
    quad.SetColor(GPU::Color(0.25f, 0.5f, 0.75f, 1));
    // Colours take four floats per vertex, so this is the blue of vertex 3, the last one: the
    // colour reached the whole quad.
    EXPECT_EQ(quad.GetMesh()->colors[4 * 3 + 2], 0.75f);
}

TEST_F(ShapesTest, ALightKeepsItsDirectionNormalisedForTheDevice)
{
    std::unique_ptr<GPU::DirectionnalLight> light(
        GPU::CreateDirectionnalLight(&renderer, Vector3(0, 0, 2), GPU::Color(1, 0.5f, 0.25f, 1)));
    auto* d3d = static_cast<GPU::DirectionnalLightD3D*>(light.get());
    EXPECT_EQ(light->direction.z, 2.0f);  // stored as given
    // The given direction has length 2, and the device record holds it divided by that length. The
    // light keeps both, so code that reads direction must not expect a unit vector.
    EXPECT_EQ(d3d->record.direction.z, 1.0f);
    EXPECT_EQ(d3d->record.type, d3d9::LightType::Directional);
    EXPECT_EQ(d3d->record.diffuse.g, 0.5f);
    EXPECT_EQ(d3d->record.ambient.r, 0.0f);
    EXPECT_EQ(d3d->record.range, 1000.0f);
}

} // namespace
