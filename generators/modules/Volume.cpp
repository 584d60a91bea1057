/*
 * Start makes a mapping and one shape that draws with it; Render binds the texture, sets up the
 * state and the projection, lets the camera act on the world matrix and draws. All parameters live
 * in m_view, which SetParameter fills. The shape and size are used in Start, so a change to them
 * shows after the next Start, while the texture, camera, field of view and face visibility are
 * read on each frame.
 */
#include "generators/modules/Volume.h"

#include "generators/GeneratorCamera.h"
#include "generators/GeneratorTexture.h"
#include "gpu/shapes/Cube.h"
#include "gpu/shapes/Donut.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/shapes/Quad.h"
#include "gpu/Renderer.h"
#include "gpu/textures/Texture.h"
#include "gpu/shapes/SymetricCylinder.h"
#include "gpu/shapes/SymetricSphere.h"
#include "gpu/drawing/TransformationMatrix.h"

namespace {

// The shapes share no colour operation, so each is made white through its own.
template <class Shape, class... Arguments> std::unique_ptr<GPU::GraphicalObject> MakeWhite(Arguments&&... arguments)
{
    auto shape = std::make_unique<Shape>(std::forward<Arguments>(arguments)...);
    shape->SetColor(GPU::Color(1, 1, 1, 1));
    return shape;
}

} // namespace

GeneratorModuleProcessor* Volume::CreateProcessor()
{
    return new VolumeProcessor;
}

VolumeProcessor::VolumeProcessor() = default;

VolumeProcessor::~VolumeProcessor()
{
    Stop();
}

bool VolumeProcessor::SetParameter(const std::wstring& name, const std::wstring& value)
{
    // The order follows the Shape values that Start switches on: "donut" stands at index 4, as
    // kDonut does. A new shape needs the same place in both.
    static constexpr const wchar_t* kShapes[] = {L"cube", L"sphere", L"plane", L"cylinder", L"donut"};
    return m_view.Set(*this, kShapes, name, value);
}

bool VolumeProcessor::Start(double)
{
    Stop();
    if (!m_view.texture || !m_view.camera || !m_renderer)
        return false;
    m_mapping.reset(GPU::CreateMapping(m_renderer, 1));
    // A mapping can be made and still carry an error, so both are checked and a failed one is
    // dropped.
    if (!m_mapping || m_mapping->errorFlag) {
        m_mapping.reset();
        return false;
    }
    const GPU::MeshArraysConfiguration configuration(true, true, {2});
    const float s = m_view.size.value;
    GPU::Mapping* mapping = m_mapping.get();
    // The proportions follow from the one size: at size 3 the cylinder gets (3, 3, 0.6) and the
    // donut (3, 3, 3) with (1, 1).
    switch (m_view.shape) {
    case kCube: m_shapeObject = MakeWhite<GPU::Cube>(m_renderer, mapping, configuration, s); break;
    case kPlane:
        m_shapeObject = MakeWhite<GPU::Quad>(m_renderer, mapping, configuration, IntSize(1, 1), Vector2(s, s));
        break;
    case kCylinder:
        m_shapeObject = MakeWhite<GPU::SymetricCylinder>(m_renderer, mapping, configuration, Vector3(s, s, s / 5),
                                                         IntSize(20, 20));
        break;
    case kDonut:
        m_shapeObject = MakeWhite<GPU::Donut>(m_renderer, mapping, configuration, Vector3(s, s, s),
                                              Vector2(s / 3, s / 3), IntSize(40, 40));
        break;
    // The sphere has no case of its own and comes here, so each path through the switch makes a
    // shape.
    default: m_shapeObject = MakeWhite<GPU::SymetricSphere>(m_renderer, mapping, configuration, Vector3(s, s, s), 20);
    }
    m_mapping->SetColorOperation(0, GPU::ColorOperation(GPU::kColorModulate, GPU::kColorArgTexture,
                                                        GPU::kColorArgCurrent, 0));
    // The texture's alpha is multiplied in as well, so the blending in Render lets the background
    // through where the texture is transparent. With a white shape, a texel alpha of 0.4 stays
    // 0.4.
    m_mapping->SetAlphaOperation(0, GPU::AlphaOperation(GPU::kAlphaModulate, GPU::kAlphaArgTexture,
                                                        GPU::kAlphaArgCurrent, 0));
    return true;
}

void VolumeProcessor::Stop()
{
    // The shape goes first because it draws with the mapping.
    m_shapeObject.reset();
    m_mapping.reset();
}

void VolumeProcessor::Render(double time, GPU::RenderTarget2D*)
{
    if (!m_shapeObject)
        return;
    // Read every frame: a shared target holds another texture each frame.
    m_mapping->SetTexture(0, m_view.texture->GetTextureToRead());
    m_renderer->ClearDepth(1.0f);
    m_renderer->Enable(GPU::kStateDepthTest, true);
    m_renderer->SetCullMode(m_view.faceVisibility);
    m_renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha));
    m_renderer->GetProjectionMatrix()->SetPerspective(m_view.fov.value, 1.3333334f, 0.01f, 100.0f);
    // Clears what an earlier draw left in the world matrix before the camera works on it.
    m_renderer->GetWorldMatrix()->LoadIdentity();
    m_view.camera->Apply(time);
    m_shapeObject->Draw();
    m_mapping->SetTexture(0, nullptr);
}
