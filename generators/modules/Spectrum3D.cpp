/*
 * Start makes one cube on a mapping, copies it into a batch with a copy for each grid cell, and
 * adds a light. Render asks PlaceCube for the position and stretch of each cell, read from the
 * spectrum history, stores them as matrices in the batch and draws it once. The batch is built
 * from the cube and the cube draws with the mapping, so Stop releases them in the reverse of that
 * order. Render takes the presence of the cube as the sign that Start succeeded.
 */
#include "generators/modules/Spectrum3D.h"

#include "generators/modules/ModuleParameters.h"
#include "generators/GeneratorAudioSystem.h"
#include "generators/GeneratorCamera.h"
#include "generators/modules/GeneratorCount.h"
#include "generators/GeneratorRenderTarget.h"
#include "generators/GeneratorTexture.h"
#include "gpu/shapes/Cube.h"
#include "gpu/drawing/Light.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/Renderer.h"
#include "gpu/textures/Texture.h"
#include "gpu/drawing/TransformationMatrix.h"

namespace {

// The mesh of one cube, copied once per cell of the grid.
constexpr double kCubeVertices = 36;

} // namespace

GeneratorModuleProcessor* Spectrum3D::CreateProcessor()
{
    return new Spectrum3DProcessor;
}

Spectrum3DProcessor::Spectrum3DProcessor() = default;

Spectrum3DProcessor::~Spectrum3DProcessor()
{
    Stop();
}

bool Spectrum3DProcessor::SetParameter(const std::wstring& name, const std::wstring& value)
{
    const ModuleParameter rows[] = {
        ModuleParameter::Texture(L"texture", m_texture),  ModuleParameter::Camera(L"camera", m_camera),
        ModuleParameter::Setting(L"resolution", m_resolution), ModuleParameter::Setting(L"size", m_size),
        ModuleParameter::Setting(L"space", m_space),
    };
    return ModuleParameter::SetIn(rows, *this, name, value);
}

bool Spectrum3DProcessor::Start(double)
{
    Stop();
    if (!m_texture || !m_camera || !m_renderer)
        return false;
    // The counts stay doubles until the vertex limit has accepted them, so the product cannot
    // overflow an integer. The default 10 by 10 grid asks for 100 * 36 = 3600 vertices.
    const double columns = WholeGeneratorCount(m_resolution.x, 0);
    const double rows = WholeGeneratorCount(m_resolution.y, 0);
    if (!AcceptGeneratorVertices(L"Spectrum3D", columns * rows * kCubeVertices))
        return false;
    m_columns = std::int32_t(columns);
    m_rows = std::int32_t(rows);

    m_mapping.reset(GPU::CreateMapping(m_renderer, 1));
    if (!m_mapping || m_mapping->errorFlag) {
        m_mapping.reset();
        return false;
    }
    // A shared render target has no texture yet at Start, and the pass's own
    // target is read through the copy the pass makes each frame.
    m_textureIsTarget = dynamic_cast<GeneratorRenderTarget*>(m_texture) != nullptr;
    m_mapping->SetTexture(0, m_texture->GetTextureToRead());
    m_mapping->SetColorOperation(0, GPU::ColorOperation(GPU::kColorModulate, GPU::kColorArgTexture,
                                                        GPU::kColorArgCurrent, 0));
    // The cubes stay opaque: their alpha is the vertex alpha, 1.
    m_mapping->SetAlphaOperation(0, GPU::AlphaOperation(GPU::kAlphaSelectArg1, GPU::kAlphaArgCurrent, 0, 0));
    m_cube = std::make_unique<GPU::Cube>(m_renderer, m_mapping.get(), GPU::MeshArraysConfiguration(true, true, {2}),
                                         m_size.value);
    m_cube->SetColor(GPU::Color(1, 1, 1, 1));
    // By now the mapping, the cube and the counts are set. Stop clears them all, so that Render
    // does not find a cube without its batch.
    if (!m_batch.Build(m_renderer, m_cube.get(), std::size_t(m_columns) * std::size_t(m_rows))) {
        Stop();
        return false;
    }
    m_light.reset(GPU::CreateDirectionnalLight(m_renderer, Vector3(0, 0, -1), GPU::Color(1, 1, 1, 1)));
    return true;
}

void Spectrum3DProcessor::Stop()
{
    m_light.reset();
    m_batch.Clear();
    m_cube.reset();
    m_mapping.reset();
    m_columns = m_rows = 0;
}

Spectrum3DProcessor::CubePlacement Spectrum3DProcessor::PlaceCube(std::int32_t row, std::int32_t column,
                                                                  const GeneratorAudioSystem& spectrum) const
{
    const float size = m_size.value, space = m_space.value;
    // The pitch is the step from one cube to the next. A row of n cubes has n - 1 gaps, so one
    // space is taken off the total. With 10 columns and size and space 1, the pitch is 2 and x0 is
    // -9.5, which puts the first centre at -9 and the last at 9.
    const float pitch = size + space;
    // The grid is centred on the origin.
    const float x0 = -0.5f * (pitch * m_resolution.x - space);
    const float y0 = -0.5f * (pitch * m_resolution.y - space);
    // Rows step back through the ten spectra of the history, newest first.
    const float history = float(std::int32_t(float(GeneratorSpectrumSystem::kRows) * float(row) / m_resolution.y));
    // The whole part picks the spectrum and the fraction the place within it. With 20 rows, rows 2
    // and 3 both fall on spectrum 1, and column 5 of 10 then reads position 1.5.
    const float position = history + float(column) / m_resolution.x;
    const float v = spectrum.GetValue(position);
    // A reading of 0 leaves the cube unstretched; 0.4 makes it five times as deep.
    return {size / 2 + pitch * float(column) + x0, size / 2 + pitch * float(row) + y0, 1 + 10 * v, position};
}

void Spectrum3DProcessor::Render(double time, GPU::RenderTarget2D*)
{
    if (!m_cube)
        return;
    if (m_textureIsTarget)
        m_mapping->SetTexture(0, m_texture->GetTextureToRead());
    // Depth left by an earlier pass could hide cubes, and the cubes need the test to cover one
    // another.
    m_renderer->ClearDepth(1.0f);
    m_renderer->Enable(GPU::kStateDepthTest, true);
    m_renderer->SetCullMode(0);
    m_renderer->Enable(GPU::kStateAlphaBlending, true);
    m_renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha));
    // The aspect is fixed at 4:3, whatever the size of the target.
    m_renderer->GetProjectionMatrix()->SetPerspective(90.0f, 1.3333334f, 0.01f, 100.0f);
    m_renderer->Enable(GPU::kStateLighting, true);
    m_renderer->EnableLight(m_light.get());

    m_camera->Apply(time);
    GPU::TransformationMatrix* world = m_renderer->GetWorldMatrix();
    // The loop uses the world matrix as scratch space for the cell matrices. The push keeps what
    // the camera left there, and the pop before the draw brings it back.
    world->Push();
    const GeneratorAudioSystem& spectrum = *GeneratorSpectrumSystem::GetInstance();
    std::size_t copy = 0;
    for (std::int32_t i = 0; i < m_rows; ++i) {
        for (std::int32_t j = 0; j < m_columns; ++j) {
            const CubePlacement cube = PlaceCube(i, j, spectrum);
            // Stretched along z about its centre, then moved into place;
            // the one draw moves the grid with the camera.
            world->LoadIdentity();
            world->Translate(Vector3(cube.x, cube.y, 0));
            world->Scale(Vector3(1, 1, cube.zScale));
            // The copies are numbered row by row and end at rows times columns, the number Start
            // built.
            m_batch.Place(copy++, world->Get());
        }
    }
    world->Pop();
    m_batch.Draw();
    // The light and the lighting state are switched off again so that later draws are not lit by
    // them.
    m_renderer->DisableLight(m_light.get());
    m_renderer->Enable(GPU::kStateLighting, false);
    // A target's texture is not left bound after the draw, since the target may be drawn into
    // before the next frame.
    if (m_textureIsTarget)
        m_mapping->SetTexture(0, nullptr);
}
