/*
 * Draws a swarm of textured copies of one shape through a camera. Start checks the vertex load,
 * then builds the mapping, the shape that points at it, an optional batch made from the shape, and
 * the starting particles. Render steps the swarm by the elapsed time, and Draw sets the GPU state
 * and issues one draw per particle or a single batched one. The mapping doubles as the sign that
 * Start succeeded; Stop drops all that Start built.
 */
#include "generators/modules/AnimatedParticles.h"

#include "control/TempoService.h"
#include "core/Trace.h"
#include "generators/modules/ModuleParameters.h"
#include "generators/GeneratorCamera.h"
#include "generators/GeneratorTexture.h"
#include "generators/modules/GeneratorVertexLimit.h"
#include "generators/modules/ModulatedTextureMapping.h"
#include "gpu/shapes/Cube.h"
#include "gpu/shapes/Donut.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/shapes/Quad.h"
#include "gpu/Renderer.h"
#include "gpu/shapes/SymetricCylinder.h"
#include "gpu/shapes/SymetricSphere.h"
#include "gpu/textures/Texture.h"
#include "gpu/drawing/TransformationMatrix.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const wchar_t* kModuleName = L"AnimatedParticles";

constexpr const wchar_t* kShapeWords[] = {L"cube", L"sphere", L"plane", L"cylinder", L"donut"};
// This order must stay in step with the rows of kModeBlending, which Draw indexes with m_mode.
constexpr const wchar_t* kModeWords[] = {L"copy", L"add", L"subtract", L"multiply", L"minimum", L"maximum"};

// Operation, source factor, destination factor of each mode, in mode order.
const GPU::Blending kModeBlending[] = {
    {GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha},
    {GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorOne},
    {GPU::kBlendReverseSubtract, GPU::kFactorSourceAlpha, GPU::kFactorOne},
    {GPU::kBlendAdd, GPU::kFactorOtherColor, GPU::kFactorZero},
    {GPU::kBlendMinimum, GPU::kFactorOne, GPU::kFactorOne},
    {GPU::kBlendMaximum, GPU::kFactorOne, GPU::kFactorOne},
};

bool IsLattice(int shape)
{
    return shape == AnimatedParticlesProcessor::kSphere || shape == AnimatedParticlesProcessor::kCylinder ||
           shape == AnimatedParticlesProcessor::kDonut;
}

// The vertices one particle's shape takes; sphere, cylinder and donut are
// lattices of (resolution + 1) squared.
double ShapeVertices(int shape, double resolution)
{
    // A resolution of 10 gives 11 * 11 = 121 vertices, against 36 for a cube and 4 for a plane.
    if (IsLattice(shape))
        return (resolution + 1) * (resolution + 1);
    return shape == AnimatedParticlesProcessor::kCube ? 36 : 4;
}

} // namespace

GeneratorModuleProcessor* AnimatedParticles::CreateProcessor()
{
    return new AnimatedParticlesProcessor;
}

AnimatedParticlesProcessor::AnimatedParticlesProcessor() = default;

// The generator always stops a processor before deleting it; what Start made
// is owned and goes in any case.
AnimatedParticlesProcessor::~AnimatedParticlesProcessor() = default;

// Start alone reads size, resolution, initialRotation, particles and shape, so a change to these
// waits for the next Start. The others are read while rendering and act from the next frame.
bool AnimatedParticlesProcessor::SetParameter(const std::wstring& name, const std::wstring& value)
{
    const ModuleParameter rows[] = {
        ModuleParameter::Setting(L"size", m_size),
        ModuleParameter::Setting(L"resolution", m_resolution),
        ModuleParameter::Setting(L"maxRotationSpeed", m_maxRotationSpeed),
        ModuleParameter::Setting(L"initialRotation", m_initialRotation),
        ModuleParameter::Setting(L"rotationAxis", m_rotationAxis),
        ModuleParameter::Setting(L"particles", m_count),
        ModuleParameter::Setting(L"repulsion", m_repulsion),
        ModuleParameter::Setting(L"aspectRatio", m_aspectRatio),
        ModuleParameter::Setting(L"fov", m_fov),
        ModuleParameter::Texture(L"texture", m_texture),
        ModuleParameter::Camera(L"camera", m_camera),
        ModuleParameter::Word(L"shape", kShapeWords, m_shape),
        ModuleParameter::Word(L"face_visibility", kFaceVisibilityWords, m_faceVisibility),
    };
    if (const ModuleParameter* row = ModuleParameter::Find(rows, name))
        return row->Set(*this, value);
    // The one word whose refusal the log names.
    if (name != L"mode")
        return false;
    if (ModuleParameter::Word(L"mode", kModeWords, m_mode).Set(*this, value))
        return true;
    TraceLog(L"Error: unknown copy mode %ls", value);
    return false;
}

bool AnimatedParticlesProcessor::Start(double time)
{
    if (!m_camera || !m_texture || !m_renderer)
        return false;
    // Particles are appended below, so those of an earlier Start have to go first.
    Stop();

    // Kept apart from the parameter, which may change while running: Render steps with the count
    // that the particle array was made for.
    m_startedCount = LimitSwarmCount(m_count.value);
    const int count = SwarmParticleCount(m_startedCount);
    // A lattice takes at least one cell each way.
    const double resolution = std::max(1.0, std::trunc(double(m_resolution.value)));
    // Worked out in doubles because a large resolution squared could overflow an integer. For
    // example, resolution 20 with 100 particles comes to 441 * 100 = 44100.
    const double vertices = ShapeVertices(m_shape, resolution) * count;
    // The cap of 1e18 keeps the conversion to an integer in range; the check comes before anything
    // is allocated.
    if (!AcceptGeneratorVertexCount(kModuleName, std::size_t(std::min(vertices, 1e18))))
        return false;

    // Made before the shape, which receives it as a plain pointer.
    m_mapping.reset(CreateModulatedTextureMapping(m_renderer));
    if (!m_mapping)
        return false;

    m_shapeObject = MakeShape(IsLattice(m_shape) ? int(resolution) : 0);
    const GPU::Mesh* mesh = m_shapeObject->GetMesh();
    // A negative vertex count would turn into a huge unsigned one, hence the floor of 0. A shape
    // without a mesh is drawn particle by particle.
    m_batched = mesh && MeshBatch::Worthwhile(std::size_t(std::max(mesh->vertexCount, 0)));
    if (m_batched && !m_batch.Build(m_renderer, m_shapeObject.get(), std::size_t(count))) {
        // Dropping the mapping too makes a later Render return at once instead of drawing a
        // half-built swarm.
        Stop();
        return false;
    }
    m_particles.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        m_particles.push_back(PlaceSwarmParticle(std::size_t(i), m_initialRotation.value));
    // The first Render then measures its step from the moment of starting.
    m_lastTime = time;
    return true;
}

std::unique_ptr<GPU::GraphicalObject> AnimatedParticlesProcessor::MakeShape(int resolution) const
{
    const GPU::MeshArraysConfiguration configuration(true, false, {2});
    const GPU::Color white(1, 1, 1, 1);
    const float size = m_size.value;
    GPU::Mapping* mapping = m_mapping.get();
    switch (m_shape) {
    case kCube: {
        auto cube = std::make_unique<GPU::Cube>(m_renderer, mapping, configuration, size);
        cube->SetColor(white);
        return cube;
    }
    case kPlane: {
        auto plane =
            std::make_unique<GPU::Quad>(m_renderer, mapping, configuration, IntSize(1, 1), Vector2(size, size));
        plane->SetColor(white);
        return plane;
    }
    case kCylinder: {
        auto cylinder = std::make_unique<GPU::SymetricCylinder>(m_renderer, mapping, configuration,
                                                                Vector3(size, size, size / 5),
                                                                IntSize(resolution, resolution));
        cylinder->SetColor(white);
        return cylinder;
    }
    case kDonut: {
        auto donut = std::make_unique<GPU::Donut>(m_renderer, mapping, configuration, Vector3(size, size, size),
                                                  Vector2(size / 3, size / 3), IntSize(resolution, resolution));
        donut->SetColor(white);
        return donut;
    }
    // Takes the sphere and any value that has no case of its own.
    default: {
        auto sphere = std::make_unique<GPU::SymetricSphere>(m_renderer, mapping, configuration,
                                                            Vector3(size, size, size), resolution);
        sphere->SetColor(white);
        return sphere;
    }
    }
}

void AnimatedParticlesProcessor::Stop()
{
    // Goes in reverse order of building: the batch before the shape it was built from, and the
    // mapping last, since the shape was given a pointer to it.
    m_batch.Clear();
    m_batched = false;
    m_shapeObject.reset();
    m_particles.clear();
    m_mapping.reset();
}

void AnimatedParticlesProcessor::Render(double time, GPU::RenderTarget2D*)
{
    // No mapping means that Start has not succeeded or that Stop has run.
    if (!m_mapping)
        return;
    SwarmStep step;
    // Motion is measured in steps of 0.025, so a frame 0.05 after the last gives f = 2 and the
    // pace does not hang on the frame rate.
    step.f = float((time - m_lastTime) / 0.025);
    m_lastTime = time;
    step.pulse = m_pulse.GetValue(0.1f);
    step.count = m_startedCount;
    step.repulsion = m_repulsion.value;
    step.maxRotationSpeed = m_maxRotationSpeed.value;
    step.beat = TempoService::GetInstance()->IsBeat();
    StepSwarm(m_particles.data(), m_particles.size(), step);
    Draw(time);
}

void AnimatedParticlesProcessor::Draw(double time)
{
    // Looked up at each draw, as a shared render target may hold another texture in the next
    // frame.
    m_mapping->SetTexture(0, m_texture->GetTextureToRead());
    // Depth left by earlier drawing would otherwise hide particles; now they are tested against
    // one another.
    m_renderer->ClearDepth(1.0f);
    m_renderer->Enable(GPU::kStateDepthTest, true);
    m_renderer->Enable(GPU::kStateLighting, false);
    m_renderer->SetCullMode(m_faceVisibility);
    m_renderer->GetProjectionMatrix()->SetPerspective(m_fov.value, m_aspectRatio.value, 0.01f, 100.0f);
    GPU::TransformationMatrix* world = m_renderer->GetWorldMatrix();
    // Camera processors multiply their moves onto the world matrix without resetting it, so it has
    // to be identity before Apply.
    world->LoadIdentity();
    m_renderer->Enable(GPU::kStateAlphaBlending, true);
    m_renderer->SetBlending(kModeBlending[m_mode]);
    m_camera->Apply(time);

    const Vector3 axis(m_rotationAxis.x, m_rotationAxis.y, m_rotationAxis.z);
    if (!m_batched) {
        for (const ParticleMotion& p : m_particles) {
            // The shape turns about its own centre, is placed, then moves
            // with the camera; the camera's transform comes back for the
            // next particle.
            world->Push();
            world->Translate(Vector3(p.position[0], p.position[1], p.position[2]));
            world->Rotate(p.angle, axis);
            m_shapeObject->Draw();
            world->Pop();
        }
    } else {
        // Each copy turns about its own centre and is placed; the one draw
        // moves them all with the camera.
        world->Push();
        // Start built the batch for exactly as many copies as there are particles, so i stays
        // within it.
        for (std::size_t i = 0; i < m_particles.size(); ++i) {
            const ParticleMotion& p = m_particles[i];
            // Clears the camera's transform, so that the matrix given to Place holds the
            // particle's own turn and position alone.
            world->LoadIdentity();
            world->Translate(Vector3(p.position[0], p.position[1], p.position[2]));
            world->Rotate(p.angle, axis);
            m_batch.Place(i, world->Get());
        }
        // The camera's transform must be back before the batch is drawn, because the copies were
        // placed without it.
        world->Pop();
        m_batch.Draw();
    }
    // Lets go of the texture, so the mapping keeps no pointer to a borrowed target between frames.
    m_mapping->SetTexture(0, nullptr);
}
