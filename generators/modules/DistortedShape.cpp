/*
 * Draws a sphere or cube with randomly thrown vertices through a generator camera, and throws them
 * again on beats and bass jumps. Start makes the mapping, then the shape that draws through it,
 * and throws the vertices once. Each Render feeds bass and beat to the trigger, which decides on a
 * new throw and the field of view before the shape is drawn. The trigger's state outlives Stop, so
 * a restart goes on from the last followed level.
 */
#include "generators/modules/DistortedShape.h"

#include "control/TempoService.h"
#include "core/Rand15.h"
#include "generators/GeneratorCamera.h"
#include "generators/GeneratorTexture.h"
#include "gpu/shapes/Cube.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/Renderer.h"
#include "gpu/shapes/SymetricSphere.h"
#include "gpu/textures/Texture.h"
#include "gpu/drawing/TransformationMatrix.h"

namespace {

// The sphere's bands of longitude and latitude.
constexpr std::int32_t kSphereResolution = 5;

} // namespace

DistortedShapeTrigger::Frame DistortedShapeTrigger::Step(std::optional<float> bass, bool beat, float fov)
{
    // The level is smoothed first and compared afterwards. Following 0.2, a bass of 0.5 moves the
    // level to 0.215; 0.5 is above 0.315, so the shape is thrown and the level jumps to 0.5. A
    // held loud note therefore throws once, not on every frame.
    bool rise = false;
    if (bass) {
        if (m_firstFrame)
            m_smoothedBass = *bass;
        else
            m_smoothedBass = *bass * 0.05f + m_smoothedBass * 0.95f;
        if (*bass > m_smoothedBass + 0.1f) {
            m_smoothedBass = *bass;
            rise = true;
        }
    }
    // Cleared even when no bass was given. If the channel appears later, its level is compared
    // with a followed level that began at 0, so a first reading of 0.3 already counts as a rise.
    m_firstFrame = false;
    // Only a beat narrows the view, 90 degrees becoming 72 for that frame; a bass rise alone
    // throws the vertices and leaves the angle.
    return {beat || rise, beat ? fov * 0.8f : fov};
}

void ThrowVertices(float* positions, std::int32_t count, float size)
{
    for (std::int32_t i = 0; i < 3 * count; ++i)
        positions[i] = (float(Rand15()) / float(kRand15Max) - 0.5f) * size;
}

GeneratorModuleProcessor* DistortedShape::CreateProcessor()
{
    return new DistortedShapeProcessor;
}

DistortedShapeProcessor::DistortedShapeProcessor() = default;
DistortedShapeProcessor::~DistortedShapeProcessor() = default;

bool DistortedShapeProcessor::SetParameter(const std::wstring& name, const std::wstring& value)
{
    // In the order of Shape.
    static constexpr const wchar_t* kShapes[] = {L"random_spherical", L"random_cube"};
    return m_view.Set(*this, kShapes, name, value);
}

bool DistortedShapeProcessor::Start(double)
{
    if (!m_view.camera || !m_view.texture)
        return false;
    // Made before the shape, which receives the bare pointer and does not own it.
    m_mapping.reset(GPU::CreateMapping(m_renderer, 1));
    if (!m_mapping)
        return false;
    const GPU::MeshArraysConfiguration configuration(true, true, {2});
    const float size = m_view.size.value;
    if (m_view.shape == kRandomCube) {
        auto cube = std::make_unique<GPU::Cube>(m_renderer, m_mapping.get(), configuration, size);
        cube->SetColor(GPU::Color(1, 1, 1, 1));
        m_shapeObject = std::move(cube);
    } else {
        auto sphere = std::make_unique<GPU::SymetricSphere>(m_renderer, m_mapping.get(), configuration,
                                                             Vector3(size, size, size), kSphereResolution);
        sphere->SetColor(GPU::Color(1, 1, 1, 1));
        m_shapeObject = std::move(sphere);
    }
    m_mapping->SetColorOperation(
        0, GPU::ColorOperation(GPU::kColorModulate, GPU::kColorArgTexture, GPU::kColorArgCurrent, 0));
    // The vertex alpha is 1, so the texture's own alpha decides how far the shape covers the
    // target.
    m_mapping->SetAlphaOperation(
        0, GPU::AlphaOperation(GPU::kAlphaModulate, GPU::kAlphaArgTexture, GPU::kAlphaArgCurrent, 0));
    Distort();
    return true;
}

void DistortedShapeProcessor::Stop()
{
    // The shape goes first because it still refers to the mapping.
    m_shapeObject.reset();
    m_mapping.reset();
}

void DistortedShapeProcessor::Distort()
{
    GPU::Mesh* mesh = m_shapeObject ? m_shapeObject->GetMesh() : nullptr;
    if (!mesh || !mesh->positions)
        return;
    // Only the positions move: the triangles stay those of the shape.
    ThrowVertices(mesh->positions, mesh->vertexCount, m_view.size.value);
    mesh->UpdatePositions();
}

void DistortedShapeProcessor::Render(double time, GPU::RenderTarget2D*)
{
    if (!m_shapeObject || !m_renderer)
        return;
    m_mapping->SetTexture(0, m_view.texture->GetTextureToRead());
    const bool beat = TempoService::GetInstance()->IsBeat();
    // Step moves the smoothing on by one frame, so it must run exactly once per Render.
    const DistortedShapeTrigger::Frame frame = m_trigger.Step(m_bass.Read(), beat, m_view.fov.value);

    // Thrown triangles cut through each other, so the depth test has to sort them. Clearing to the
    // far value first keeps depths left by earlier drawing from hiding the shape.
    m_renderer->ClearDepth(1.0f);
    m_renderer->Enable(GPU::kStateDepthTest, true);
    m_renderer->SetCullMode(m_view.faceVisibility);
    m_renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha));
    m_renderer->GetProjectionMatrix()->SetPerspective(frame.fieldOfView, 1.3333334f, 0.01f, 100.0f);
    m_renderer->GetWorldMatrix()->LoadIdentity();
    m_view.camera->Apply(time);
    // Done before the draw, so a beat shows its new shape in the same frame.
    if (frame.distort)
        Distort();
    m_shapeObject->Draw();
}
