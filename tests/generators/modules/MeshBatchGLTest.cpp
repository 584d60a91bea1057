// Copies of a shape drawn in one batch against the same shape drawn once per
// copy under its own world matrix, as the modules drew them before, on
// Mesa's software GL: the shapes of the modules (triangle lists, indexed and
// plain strips), culled either way or not at all, lit through a stretch,
// and moved by the texel offset.
#include "tests/generators/GeneratorGpuFixture.h"
#include "tests/generators/modules/UploadedPictureTexture.h"

#include "generators/modules/MeshBatch.h"
#include "generators/modules/ModulatedTextureMapping.h"
#include "gpu/shapes/Cube.h"
#include "gpu/shapes/Donut.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/drawing/Light.h"
#include "gpu/d3d/MeshD3D.h"
#include "gpu/shapes/Quad.h"
#include "gpu/d3d/RendererD3D.h"
#include "gpu/shapes/SymetricSphere.h"
#include "gpu/drawing/TransformationMatrix.h"
#include "platform/d3d9/Device.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const IntSize kSize(96, 72);
constexpr std::size_t kCopies = 9;

// How one scene is drawn: the shape, the states, the camera and each copy's
// place. A perspective scene sees the copies from five units away; a flat
// one draws under the identity projection, as a scene starts.
struct Scene {
    std::string name;
    std::function<std::unique_ptr<GPU::GraphicalObject>(GPU::Renderer*, GPU::Mapping*)> shape;
    std::int32_t cull = GPU::kCullNone;
    bool lit = false;
    bool perspective = true;
    // Copy i's place, applied to the world matrix as the modules do.
    std::function<void(GPU::TransformationMatrix&, std::size_t)> place;
};

// Nine places on a 3 by 3 grid, each copy turned its own way.
void TurnAndPlace(GPU::TransformationMatrix& world, std::size_t i)
{
    const float x = float(int(i % 3) - 1) * 1.6f, y = float(int(i / 3) - 1) * 1.2f;
    world.Translate(Vector3(x, y, 0.3f * float(i % 2)));
    world.Rotate(37.0f * float(i) + 11.0f, Vector3(0.3f, 1.0f, 0.2f));
}

// The grid again, each copy stretched towards the eye by its own amount.
void StretchAndPlace(GPU::TransformationMatrix& world, std::size_t i)
{
    const float x = float(int(i % 3) - 1) * 1.6f, y = float(int(i / 3) - 1) * 1.2f;
    world.Translate(Vector3(x, y, 0));
    world.Scale(Vector3(1, 1, 1.0f + 0.7f * float(i)));
}

struct MeshBatchTest : GeneratorGpuFixture {
    void SetUp() override
    {
        GeneratorGpuFixture::SetUp();
        ASSERT_NE(Open(kSize), nullptr);
        ASSERT_TRUE(Prepare(target));
        skin = std::make_unique<UploadedPictureTexture>(L"skin", renderer.get(), IntSize(16, 16),
                                                        UploadedPictureTexture::Pattern());
        light.reset(GPU::CreateDirectionnalLight(renderer.get(), Vector3(0.3f, -0.2f, -1), GPU::Color(1, 1, 1, 1)));
    }
    void TearDown() override
    {
        light.reset();
        skin.reset();
        target.Stop();
        target.ReleaseGPUResources();
        GeneratorGpuFixture::TearDown();
    }
    std::uint64_t Draws()
    {
        return static_cast<GPU::RendererD3D*>(renderer.get())->GetDevice()->GetWorkCounts().fullTargetDraws;
    }

    // The scene's copies drawn one by one or in a batch into the cleared
    // target, with the count of draws they took.
    std::vector<std::uint32_t> Draw(const Scene& scene, bool batched, std::uint64_t* draws)
    {
        std::unique_ptr<GPU::Mapping> mapping(CreateModulatedTextureMapping(renderer.get()));
        mapping->SetTexture(0, skin->GetTextureToRead());
        std::unique_ptr<GPU::GraphicalObject> shape = scene.shape(renderer.get(), mapping.get());
        MeshBatch batch;
        if (batched) {
            EXPECT_TRUE(batch.Build(renderer.get(), shape.get(), kCopies));
        }

        renderer->BeginFrame();
        EXPECT_EQ(renderer->BeginSceneOnTexture(target.GetRenderTarget()), GPU::kSuccess);
        renderer->ClearColor(GPU::Color(0.1f, 0.2f, 0.3f, 1));
        renderer->ClearDepth(1.0f);
        renderer->Enable(GPU::kStateDepthTest, true);
        renderer->SetCullMode(scene.cull);
        renderer->Enable(GPU::kStateAlphaBlending, true);
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorOne));
        if (scene.perspective)
            renderer->GetProjectionMatrix()->SetPerspective(90.0f, 4.0f / 3.0f, 0.01f, 100.0f);
        if (scene.lit) {
            renderer->Enable(GPU::kStateLighting, true);
            renderer->EnableLight(light.get());
        }
        GPU::TransformationMatrix* world = renderer->GetWorldMatrix();
        const auto camera = [&] {
            world->LoadIdentity();
            if (scene.perspective) {
                world->Rotate(-25.0f, Vector3(1, 0, 0));
                world->Translate(Vector3(0, 0, -5));
            }
        };
        // A flat scene's copies move by the texel offset, as a textured
        // rectangle's own draw moves it.
        const Vector2 shift = scene.perspective ? Vector2(0, 0) : renderer->GetBackBufferTexelOffset();
        const std::uint64_t before = Draws();
        if (batched) {
            for (std::size_t i = 0; i < kCopies; ++i) {
                world->LoadIdentity();
                scene.place(*world, i);
                batch.Place(i, world->Get(), shift);
            }
            camera();
            batch.Draw();
        } else {
            camera();
            for (std::size_t i = 0; i < kCopies; ++i) {
                world->Push();
                scene.place(*world, i);
                shape->Draw();
                world->Pop();
            }
        }
        *draws = Draws() - before;
        if (scene.lit) {
            renderer->DisableLight(light.get());
            renderer->Enable(GPU::kStateLighting, false);
        }
        renderer->EndScene();
        renderer->EndFrame();
        return ReadColours(target.GetRenderTarget());
    }

    TestRenderTarget target{L"out", kSize, false, true};
    std::unique_ptr<UploadedPictureTexture> skin;
    std::unique_ptr<GPU::DirectionnalLight> light;
};

// A strip of five vertices, three triangles wound in turn, which the
// shipped shapes do not have: each copy after the first then starts on an
// odd place unless the join makes up for it.
std::unique_ptr<GPU::GraphicalObject> OddStrip(GPU::Renderer* renderer, GPU::Mapping* mapping)
{
    auto strip = std::make_unique<GPU::GraphicalObject>(renderer);
    strip->mapping = mapping;
    strip->mesh = GPU::CreateMesh(renderer, 5, GPU::kPrimitiveTriangleStrip, GPU::MeshArraysConfiguration(true, false, {2}));
    const float corners[5][2] = {{-0.6f, 0.4f}, {-0.6f, -0.4f}, {0, 0.5f}, {0, -0.4f}, {0.6f, 0.3f}};
    GPU::Mesh* mesh = strip->mesh;
    for (int v = 0; v < 5; ++v) {
        mesh->positions[3 * v] = corners[v][0];
        mesh->positions[3 * v + 1] = corners[v][1];
        mesh->textureCoordinates[0][2 * v] = corners[v][0] + 0.5f;
        mesh->textureCoordinates[0][2 * v + 1] = corners[v][1] + 0.5f;
        for (int c = 0; c < 4; ++c)
            mesh->colors[4 * v + c] = 1;
    }
    mesh->UpdatePositions();
    return strip;
}

template <typename Shape, typename... Arguments> auto Make(Arguments... arguments)
{
    return [=](GPU::Renderer* renderer, GPU::Mapping* mapping) -> std::unique_ptr<GPU::GraphicalObject> {
        auto shape = std::make_unique<Shape>(renderer, mapping, arguments...);
        shape->SetColor(GPU::Color(1, 1, 1, 0.8f));
        return shape;
    };
}

TEST_F(MeshBatchTest, ABatchDrawsWhatADrawPerCopyDrew)
{
    const GPU::MeshArraysConfiguration plain(true, false, {2});
    const GPU::MeshArraysConfiguration withNormals(true, true, {2});
    const auto surface = [](GPU::Renderer* renderer, GPU::Mapping* mapping) -> std::unique_ptr<GPU::GraphicalObject> {
        auto rectangle = std::make_unique<GPU::GPUSurface>(renderer, 1, GPU::MeshArraysConfiguration(true, false, {2}),
                                                           Vector2(0.15f, 0.2f));
        rectangle->SetTexture(0, mapping->stageTextures[0]);
        rectangle->SetColor(GPU::Color(0.6f, 0.8f, 1, 1));
        return rectangle;
    };
    const auto flatGrid = [](GPU::TransformationMatrix& world, std::size_t i) {
        world.Translate(Vector3(float(int(i % 3) - 1) * 0.5f, float(int(i / 3) - 1) * 0.45f, 0));
    };
    const Scene scenes[] = {
        {"spheres, clockwise faces culled", Make<GPU::SymetricSphere>(plain, Vector3(0.6f, 0.6f, 0.6f), 5),
         GPU::kCullClockwise, false, true, TurnAndPlace},
        {"spheres, counter-clockwise faces culled", Make<GPU::SymetricSphere>(plain, Vector3(0.6f, 0.6f, 0.6f), 5),
         GPU::kCullCounterClockwise, false, true, TurnAndPlace},
        {"donuts, both faces", Make<GPU::Donut>(plain, Vector3(0.5f, 0.5f, 0.5f), Vector2(0.2f, 0.2f), IntSize(5, 4)),
         GPU::kCullNone, false, true, TurnAndPlace},
        {"planes", Make<GPU::Quad>(plain, IntSize(1, 1), Vector2(0.9f, 0.9f)), GPU::kCullNone, false, true,
         TurnAndPlace},
        {"cubes stretched and lit", Make<GPU::Cube>(withNormals, 0.8f), GPU::kCullClockwise, true, true,
         StretchAndPlace},
        {"strips of odd length, clockwise faces culled", OddStrip, GPU::kCullClockwise, false, true, TurnAndPlace},
        {"strips of odd length, counter-clockwise faces culled", OddStrip, GPU::kCullCounterClockwise, false, true,
         TurnAndPlace},
        {"surfaces moved by the texel offset", surface, GPU::kCullNone, false, false, flatGrid},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        std::uint64_t oneByOne = 0, batched = 0;
        const std::vector<std::uint32_t> expected = Draw(scene, false, &oneByOne);
        const std::vector<std::uint32_t> actual = Draw(scene, true, &batched);
        EXPECT_EQ(oneByOne, kCopies);
        EXPECT_EQ(batched, 1u);
        ASSERT_EQ(actual.size(), expected.size());
        ASSERT_EQ(expected.size(), std::size_t(kSize.width * kSize.height));
        // Every pixel within 1/255; under a perspective, where the copies'
        // vertices are rounded on another path, a pixel whose centre lies on
        // an outline may fall to the other side of it.
        int drawn = 0, apart = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            drawn += expected[i] != expected[0];
            for (int shift : {0, 8, 16})
                if (std::abs(int(expected[i] >> shift & 0xFF) - int(actual[i] >> shift & 0xFF)) > 1) {
                    ++apart;
                    break;
                }
        }
        EXPECT_GT(drawn, int(expected.size()) / 50);
        EXPECT_LE(apart, scene.perspective ? 2 : 0) << drawn << " pixels drawn";
    }
}

TEST_F(MeshBatchTest, ShapesThatCannotBeJoinedAndEmptyBatches)
{
    std::unique_ptr<GPU::Mapping> mapping(CreateModulatedTextureMapping(renderer.get()));
    MeshBatch batch;
    // A fan cannot be joined to the next copy without a triangle between.
    GPU::GraphicalObject fan(renderer.get());
    fan.mesh = GPU::CreateMesh(renderer.get(), 5, GPU::kPrimitiveTriangleFan, GPU::MeshArraysConfiguration(true, false));
    fan.mapping = mapping.get();
    EXPECT_FALSE(batch.Build(renderer.get(), &fan, 3));
    EXPECT_EQ(batch.GetMesh(), nullptr);
    GPU::GraphicalObject empty(renderer.get());
    EXPECT_FALSE(batch.Build(renderer.get(), &empty, 3));

    // No copies: nothing to draw, and no draw.
    auto cube = Make<GPU::Cube>(GPU::MeshArraysConfiguration(true, false, {2}), 1.0f)(renderer.get(), mapping.get());
    ASSERT_TRUE(batch.Build(renderer.get(), cube.get(), 0));
    EXPECT_EQ(batch.GetCount(), 0u);
    renderer->BeginFrame();
    ASSERT_EQ(renderer->BeginSceneOnTexture(target.GetRenderTarget()), GPU::kSuccess);
    const std::uint64_t before = Draws();
    batch.Place(0, Matrix4x4());
    batch.Draw();
    EXPECT_EQ(Draws(), before);
    renderer->EndScene();
    renderer->EndFrame();
}

} // namespace
