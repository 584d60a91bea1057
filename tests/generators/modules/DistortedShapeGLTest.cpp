// The distorted shape on Mesa's software GL: its vertices, thrown at Start
// and on beats, stay inside the cube of its size, and the shape is drawn.
#include "tests/generators/modules/PaintedTargetFixture.h"

#include "generators/modules/DistortedShape.h"
#include "gpu/shapes/GraphicalObject.h"
#include "gpu/drawing/Mesh.h"

#include <algorithm>
#include <cmath>

namespace {

using DistortedShapeDrawTest = PaintedTargetFixture;

// Colours as MainColours gives them, packed as 0xRRGGBB: the paint of Color(0, 1, 0, 1) reads back
// as 0x00FF00.
constexpr std::uint32_t kBlack = 0, kGreen = 0x00FF00u;

// Copies the floats out, three to a vertex, so that a later throw cannot change a list kept for
// comparison. The shape must be started: outside Start and Stop GetShapeObject gives null, which
// is not checked here.
std::vector<float> Positions(const DistortedShapeProcessor& shape)
{
    const GPU::Mesh* mesh = shape.GetShapeObject()->GetMesh();
    return std::vector<float>(mesh->positions, mesh->positions + 3 * mesh->vertexCount);
}

// The cube is centred on the origin and size is its whole edge, so with size 8 each coordinate may
// run from -4 to 4, both ends included.
bool InsideCube(const std::vector<float>& positions, float size)
{
    return std::all_of(positions.begin(), positions.end(), [&](float p) { return std::fabs(p) <= size / 2; });
}

TEST_F(DistortedShapeDrawTest, TheThrownVerticesLieInsideTheSizeCube)
{
    PaintSolid(GPU::Color(0, 1, 0, 1));
    // A fixed seed gives the same throws on each run, so the check that a beat changes the
    // vertices cannot fail by chance.
    SeedRand15(7);
    for (const wchar_t* shapeName : {L"random_spherical", L"random_cube"}) {
        SCOPED_TRACE(testing::Message() << shapeName);
        DistortedShape module;
        DistortedShapeProcessor* shape = nullptr;
        auto pass = MakePass(module, {{L"texture", L"paint"}, {L"camera", L"orbit"}, {L"shape", shapeName},
                                      {L"size", L"8"}},
                             L"0,0,0", &shape);
        ASSERT_TRUE(pass->Start(0.0));
        ASSERT_NE(shape->GetShapeObject(), nullptr);
        EXPECT_EQ(shape->GetShapeObject()->GetMesh()->vertexCount, 36);
        // A sphere of radius 8 reaches far outside; the throw brings every vertex in.
        const std::vector<float> thrown = Positions(*shape);
        EXPECT_TRUE(InsideCube(thrown, 8));

        // A frame without a beat must leave the vertices exactly where Start threw them.
        tempo.beat = false;
        Frame(*pass, 0.0);
        EXPECT_EQ(Positions(*shape), thrown);
        const std::vector<std::uint32_t> colours = MainColours();
        // Green is the painted texture on the shape and black the pass's clean, so finding both
        // shows a shape that covers only part of the target.
        EXPECT_GT(std::count(colours.begin(), colours.end(), kGreen), 0);
        EXPECT_GT(std::count(colours.begin(), colours.end(), kBlack), 0);

        tempo.beat = true;
        Frame(*pass, 0.04);
        const std::vector<float> rethrown = Positions(*shape);
        EXPECT_NE(rethrown, thrown);
        EXPECT_TRUE(InsideCube(rethrown, 8));
        pass->Stop();
        EXPECT_EQ(shape->GetShapeObject(), nullptr);
    }
}

TEST_F(DistortedShapeDrawTest, WithoutACameraTheShapeCannotStart)
{
    DistortedShape module;
    // The texture is given, so the missing camera alone is what makes Start fail.
    auto pass = MakePass(module, {{L"texture", L"paint"}}, L"0,0,0");
    EXPECT_FALSE(pass->Start(0.0));
}

} // namespace
