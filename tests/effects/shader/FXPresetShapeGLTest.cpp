// The objects of the preset shapes on Mesa's software GL: the mesh each type
// makes from its size and resolution, the full-output quad lined up with
// its target's pixels, and a cube (through a vertex shader, in perspective)
// and a torus drawn where their sizes put them.
#include "tests/effects/HarnessFixture.h"

#include "effects/shader/FXShape.h"
#include "gpu/shapes/GraphicalObject.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/d3d/ShaderHLSL.h"
#include "gpu/d3d/ShaderProgramHLSL.h"
#include "gpu/drawing/TransformationMatrix.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu, kMagenta = 0xFFFF00FFu;

FXPresetShape Shape(FXPresetShape::Type type, Vector3 size, IntSize resolution = IntSize(20, 20))
{
    FXPresetShape shape;
    shape.type = type;
    shape.size[0] = size.x;
    shape.size[1] = size.y;
    shape.size[2] = size.z;
    shape.resolution[0] = resolution.width;
    shape.resolution[1] = resolution.height;
    return shape;
}

// The largest |x|, |y| and |z| of the mesh's positions.
Vector3 Extent(const GPU::Mesh& mesh)
{
    Vector3 extent;
    for (std::int32_t v = 0; v < mesh.vertexCount; ++v) {
        extent.x = std::max(extent.x, std::abs(mesh.positions[3 * v]));
        extent.y = std::max(extent.y, std::abs(mesh.positions[3 * v + 1]));
        extent.z = std::max(extent.z, std::abs(mesh.positions[3 * v + 2]));
    }
    return extent;
}

// The smallest rectangle [x0, x1) by [y0, y1) holding every pixel that is
// not `background`.
struct Box {
    int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN;
};
Box DrawnBox(const HarnessPicture& picture, std::uint32_t background)
{
    Box box;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.At(x, y) != background) {
                box.x0 = std::min(box.x0, x);
                box.x1 = std::max(box.x1, x + 1);
                box.y0 = std::min(box.y0, y);
                box.y1 = std::max(box.y1, y + 1);
            }
    return box;
}

// Edges land on pixel boundaries: either neighbouring pixel may take them.
void ExpectBox(const Box& box, int x0, int x1, int y0, int y1)
{
    EXPECT_NEAR(box.x0, x0, 1);
    EXPECT_NEAR(box.x1, x1, 1);
    EXPECT_NEAR(box.y0, y0, 1);
    EXPECT_NEAR(box.y1, y1, 1);
}

struct FXPresetShapeTest : HarnessFixture {
    void SetUp() override
    {
        HarnessFixture::SetUp();
        ASSERT_TRUE(Open(-1));
        target = harness.AddTarget(kUntouched);
        ASSERT_NE(target, nullptr);
        // Without a texture the stage passes the vertex colour: white, as
        // the meshes have no colours.
        mapping = std::make_unique<GPU::Mapping>(Renderer(), 1);
        mapping->SetColorOperation(0, GPU::ColorOperation(GPU::kColorSelectArg1, GPU::kColorArgCurrent, 0, 0));
        mapping->SetAlphaOperation(0, GPU::AlphaOperation(GPU::kAlphaSelectArg1, GPU::kAlphaArgCurrent, 0, 0));
    }
    void TearDown() override
    {
        program.reset();
        pixelShader.reset();
        vertexShader.reset();
        mapping.reset();
        HarnessFixture::TearDown();
    }

    std::unique_ptr<GPU::GraphicalObject> Make(FXPresetShape shape, IntSize targetSize = IntSize(kWidth, kHeight))
    {
        return shape.CreateGraphicalObject(Renderer(), mapping.get(), targetSize);
    }

    // One frame on the target, first reset to kUntouched: plain states and
    // identity matrices, then `place` sets what the case needs, then the
    // object is drawn.
    HarnessPicture Draw(GPU::GraphicalObject& object, const std::function<void()>& place)
    {
        EXPECT_TRUE(harness.Clear(target, kUntouched));
        GPU::Renderer* renderer = Renderer();
        renderer->BeginFrame();
        EXPECT_EQ(renderer->BeginSceneOnTexture(target), GPU::kSuccess);
        renderer->Enable(GPU::kStateDepthTest, false);
        renderer->Enable(GPU::kStateAlphaBlending, false);
        renderer->Enable(GPU::kStateLighting, false);
        renderer->SetCullMode(GPU::kCullNone);
        renderer->GetWorldMatrix()->LoadIdentity();
        renderer->GetProjectionMatrix()->LoadIdentity();
        place();
        object.Draw();
        renderer->EndScene();
        renderer->EndFrame();
        return Read(target);
    }

    GPU::RenderTarget2D* target = nullptr;
    std::unique_ptr<GPU::Mapping> mapping;
    std::unique_ptr<GPU::VertexShaderHLSL> vertexShader;
    std::unique_ptr<GPU::PixelShaderHLSL> pixelShader;
    std::unique_ptr<GPU::ShaderProgramHLSL> program;
};

TEST_F(FXPresetShapeTest, EachTypeMeshesItsSizeAndResolution)
{
    struct Case {
        const char* what;
        FXPresetShape shape;
        std::int32_t vertices;
        Vector3 extent;
    };
    const Case cases[] = {
        {"plane: a quad of twice the size", Shape(FXPresetShape::Plane, {0.5f, 0.25f, 9}), 4, {0.5f, 0.25f, 0}},
        {"cube: size x is the edge", Shape(FXPresetShape::Cube, {0.6f, 5, 5}), 36, {0.3f, 0.3f, 0.3f}},
        {"sphere: the size as radii, resolution x",
         Shape(FXPresetShape::Sphere, {0.5f, 0.4f, 0.3f}, IntSize(8, 3)), 81, {0.5f, 0.4f, 0.3f}},
        {"cylinder: size z is the length, resolution (x, y)",
         Shape(FXPresetShape::Cylinder, {0.5f, 0, 0.6f}, IntSize(8, 3)), 36, {0.5f, 0.5f, 0.3f}},
        {"torus: ring radii x and y, tube radii z, resolution (x, y)",
         Shape(FXPresetShape::Torus, {0.5f, 0.4f, 0.2f}, IntSize(12, 8)), 117, {0.2f, 0.6f, 0.7f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<GPU::GraphicalObject> object = Make(c.shape);
        ASSERT_NE(object, nullptr);
        ASSERT_NE(object->mesh, nullptr);
        EXPECT_EQ(object->GetMapping(), mapping.get());
        const GPU::Mesh& mesh = *object->mesh;
        EXPECT_EQ(mesh.vertexCount, c.vertices);
        EXPECT_FALSE(mesh.configuration.hasColors);
        EXPECT_TRUE(mesh.configuration.hasNormals);
        EXPECT_EQ(mesh.configuration.dimensions, (std::vector<std::int32_t>{2, 2}));
        const Vector3 extent = Extent(mesh);
        EXPECT_NEAR(extent.x, c.extent.x, 1e-5f);
        EXPECT_NEAR(extent.y, c.extent.y, 1e-5f);
        EXPECT_NEAR(extent.z, c.extent.z, 1e-5f);
    }
}

TEST_F(FXPresetShapeTest, AResolutionThatMakesNoMeshMakesNoObject)
{
    EXPECT_EQ(Make(Shape(FXPresetShape::Torus, {1, 1, 1}, IntSize(20, 0))), nullptr);
    EXPECT_EQ(Make(Shape(FXPresetShape::Sphere, {1, 1, 1}, IntSize(0, 20))), nullptr);
    EXPECT_EQ(Make(Shape(FXPresetShape::Cylinder, {1, 1, 1}, IntSize(20, 0))), nullptr);
    EXPECT_EQ(FXPresetShape().CreateGraphicalObject(nullptr, mapping.get(), IntSize(kWidth, kHeight)), nullptr);
}

TEST_F(FXPresetShapeTest, TheFullOutputQuadMovesHalfAPixelOfItsOwnTarget)
{
    struct Case {
        Vector3 size;
        IntSize target;
        Vector2 topLeft, bottomRight;
    };
    // Half a pixel in clip space: 1 / width to the left, 1 / height up.
    const Case cases[] = {
        {{1, 1, 1}, IntSize(64, 48), {-1 - 1.0f / 64, 1 + 1.0f / 48}, {1 - 1.0f / 64, -1 + 1.0f / 48}},
        {{1, 1, 1}, IntSize(32, 16), {-1 - 1.0f / 32, 1 + 1.0f / 16}, {1 - 1.0f / 32, -1 + 1.0f / 16}},
        {{0.5f, 0.25f, 1},
         IntSize(64, 48),
         {-0.5f - 1.0f / 64, 0.25f + 1.0f / 48},
         {0.5f - 1.0f / 64, -0.25f + 1.0f / 48}},
        {{1, 1, 1}, IntSize(0, 0), {-1, 1}, {1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.width << "x" << c.target.height << " size " << c.size.x);
        std::unique_ptr<GPU::GraphicalObject> object = Make(Shape(FXPresetShape::None, c.size), c.target);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->mesh->vertexCount, 4);
        const float* p = object->mesh->positions;
        EXPECT_FLOAT_EQ(p[0], c.topLeft.x);
        EXPECT_FLOAT_EQ(p[1], c.topLeft.y);
        EXPECT_FLOAT_EQ(p[9], c.bottomRight.x);
        EXPECT_FLOAT_EQ(p[10], c.bottomRight.y);
    }
    // A plane of the same size stays centred.
    std::unique_ptr<GPU::GraphicalObject> plane = Make(Shape(FXPresetShape::Plane, {1, 1, 1}));
    ASSERT_NE(plane, nullptr);
    EXPECT_FLOAT_EQ(plane->mesh->positions[0], -1);
    EXPECT_FLOAT_EQ(plane->mesh->positions[1], 1);
}

TEST_F(FXPresetShapeTest, TheFullOutputQuadCopiesATextureTexelForTexel)
{
    // Linear filtering blends neighbouring texels of a one-pixel checker
    // into grey unless every texel falls on its pixel.
    const HarnessPicture checker = HarnessPictures::Checker(kWidth, kHeight, 1);
    GPU::BitmapTexture2D* texture = harness.AddTexture(checker);
    ASSERT_NE(texture, nullptr);
    mapping->SetTexture(0, texture);
    mapping->SetColorOperation(0, GPU::ColorOperation());
    mapping->SetAlphaOperation(0, GPU::AlphaOperation());
    std::unique_ptr<GPU::GraphicalObject> quad = Make(Shape(FXPresetShape::None, {1, 1, 1}));
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(Distance(Draw(*quad, [] {}), checker, false), 0);
}

TEST_F(FXPresetShapeTest, ACubeThroughAVertexShaderInPerspectiveDrawsInsideItsBounds)
{
    vertexShader.reset(GPU::CreateVertexShaderHLSL(Renderer(), LR"(
float4x4 WorldViewProj;
float4 main(float4 position : POSITION) : POSITION { return mul(WorldViewProj, position); }
)",
                                                   L"vs_2_0"));
    pixelShader.reset(GPU::CreatePixelShaderHLSL(Renderer(), L"float4 main() : COLOR0 { return float4(1, 0, 1, 1); }",
                                                 L"ps_2_0"));
    ASSERT_FALSE(vertexShader->errorFlag) << vertexShader->GetCompilerErrors();
    ASSERT_FALSE(pixelShader->errorFlag) << pixelShader->GetCompilerErrors();
    program.reset(GPU::CreateShaderProgramHLSL(vertexShader.get(), pixelShader.get()));
    ASSERT_FALSE(program->errorFlag);
    ASSERT_EQ(vertexShader->SetParameter(GPU::ShaderTransformationMatrix(L"WorldViewProj",
                                                                          GPU::kSelectWorldProjectionTransposed)),
              GPU::kSuccess);

    // Only size x counts: an edge of 1, its front face 1.5 in front of the
    // eye. With a 90 degree field of view and the target's aspect that face
    // spans x in [-0.25, 0.25] and y in [-1/3, 1/3] of the target.
    std::unique_ptr<GPU::GraphicalObject> cube = Make(Shape(FXPresetShape::Cube, {1, 3, 3}));
    ASSERT_NE(cube, nullptr);
    const HarnessPicture picture = Draw(*cube, [&] {
        Renderer()->GetProjectionMatrix()->SetPerspective(90, float(kWidth) / float(kHeight), 0.01f, 10);
        Renderer()->GetWorldMatrix()->Translate(Vector3(0, 0, -2));
        EXPECT_EQ(Renderer()->BindProgram(program.get()), GPU::kSuccess);
    });
    ExpectBox(DrawnBox(picture, kUntouched), 24, 40, 16, 32);
    EXPECT_EQ(picture.At(32, 24), kMagenta);
    EXPECT_EQ(picture.At(25, 17), kMagenta);
    EXPECT_EQ(picture.At(38, 30), kMagenta);
}

TEST_F(FXPresetShapeTest, ATorusDrawsItsRingAroundAnEmptyMiddle)
{
    // Ring radii 0.5 and 0.4, tube radius 0.2: turned to face the eye (its
    // axis along z) the torus reaches x = 0.7 and y = 0.6 and leaves a hole
    // to x = 0.3 and y = 0.2; fixed function, no projection.
    std::unique_ptr<GPU::GraphicalObject> torus =
        Make(Shape(FXPresetShape::Torus, {0.5f, 0.4f, 0.2f}, IntSize(24, 12)));
    ASSERT_NE(torus, nullptr);
    const HarnessPicture picture = Draw(*torus, [&] {
        Renderer()->GetWorldMatrix()->Translate(Vector3(0, 0, 0.5f));
        Renderer()->GetWorldMatrix()->Rotate(90, Vector3(0, 1, 0));
    });
    // x in [-0.7, 0.7] is columns 9.6 to 54.4, y in [-0.6, 0.6] rows 9.6 to 38.4.
    ExpectBox(DrawnBox(picture, kUntouched), 10, 54, 10, 38);
    // The ring: half-way through the tube left, right, above and below.
    for (const auto& [x, y] : {std::pair{16, 23}, std::pair{47, 23}, std::pair{32, 14}, std::pair{32, 33}})
        EXPECT_EQ(picture.At(x, y), kWhite) << x << "," << y;
    for (int y = 21; y <= 26; ++y)
        for (int x = 28; x <= 35; ++x)
            EXPECT_EQ(picture.At(x, y), kUntouched) << "the hole at " << x << "," << y;
}

} // namespace
