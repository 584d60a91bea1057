// The modules family: the generator modules (particles, planes, audio shapes,
// spectrum, volume, copier, deformator and the rest) and the helpers only they
// use. It uses the top of generators/ (GeneratorModule, parameters, textures).

// The generator module "AnimatedParticles": a swarm of textured shapes
// (cubes, spheres, planes, cylinders or donuts) that drift to the centre,
// pull on each other as hard as the bass pulse drives them, spin, and stop
// dead on every beat, seen through a camera of the generator and laid on
// the target in one of six blend modes. The motion is ParticleSwarm's. The
// particles' shapes are alike: one shape is made, and drawn once per
// particle, or when it is small, in one batch of a copy per particle.
#pragma once

#include "control/HeldChannel.h"
#include "generators/GeneratorModule.h"
#include "generators/GeneratorParameter.h"
#include "generators/modules/MeshBatch.h"
#include "generators/modules/ParticleSwarm.h"

#include <cstdint>
#include <memory>
#include <vector>

class GeneratorCamera;
class GeneratorTexture;

namespace GPU {
class GraphicalObject;
class Mapping;
} // namespace GPU

class AnimatedParticles : public GeneratorModule {
public:
    AnimatedParticles() : GeneratorModule(L"AnimatedParticles") {}
    GeneratorModuleProcessor* CreateProcessor() override;
};

class AnimatedParticlesProcessor : public GeneratorModuleProcessor {
public:
    enum Shape : std::int32_t { kCube = 0, kSphere = 1, kPlane = 2, kCylinder = 3, kDonut = 4 };
    enum Mode : std::int32_t { kCopy = 0, kAdd = 1, kSubtract = 2, kMultiply = 3, kMinimum = 4, kMaximum = 5 };

    AnimatedParticlesProcessor();
    ~AnimatedParticlesProcessor() override;

    // Refuses without a camera or a texture, and when the shapes would take
    // more vertices than a generator may ask for (one log line). Makes
    // ceil("particles") particles, at most 1024, around the centre.
    bool Start(double time) override;
    // Deletes the particles, the shape, its batch and the mapping.
    void Stop() override;
    // One step of the swarm over the time since the previous frame, then
    // the shapes drawn through the camera.
    void Render(double time, GPU::RenderTarget2D* target) override;
    // "texture" and "camera" answer whether the name was found; "shape",
    // "face_visibility" and "mode" whether the word is known (an unknown
    // mode is logged); the numbers answer true even when they do not parse;
    // any other name is refused.
    bool SetParameter(const std::wstring& name, const std::wstring& value) override;

    // While started: the particles' motion, in table order.
    const std::vector<ParticleMotion>& GetParticles() const { return m_particles; }
    std::vector<ParticleMotion>& GetParticles() { return m_particles; }
    std::int32_t GetShape() const { return m_shape; }
    std::int32_t GetMode() const { return m_mode; }
    std::int32_t GetFaceVisibility() const { return m_faceVisibility; }

private:
    std::unique_ptr<GPU::GraphicalObject> MakeShape(int resolution) const;
    void Draw(double time);

    std::vector<ParticleMotion> m_particles;
    std::unique_ptr<GPU::Mapping> m_mapping;             // the shape's
    std::unique_ptr<GPU::GraphicalObject> m_shapeObject; // every particle's
    MeshBatch m_batch;                                   // a copy of it per particle
    bool m_batched = false;                              // drawn by the batch
    GeneratorTexture* m_texture = nullptr;                       // the generator's
    GeneratorCamera* m_camera = nullptr;                         // the generator's
    std::int32_t m_shape = kSphere;
    GeneratorValue m_size{1};
    GeneratorValue m_fov{90};
    GeneratorValue m_resolution{20};
    GeneratorValue m_count{10};
    GeneratorValue m_repulsion{1};
    GeneratorValue m_maxRotationSpeed{1};
    GeneratorValue m_initialRotation{0};
    GeneratorValue m_aspectRatio{1.3333334f};
    GeneratorVector3D m_rotationAxis{0, 0, 1};
    std::int32_t m_faceVisibility = 2;
    std::int32_t m_mode = kCopy;
    float m_startedCount = 0; // "particles" limited to the table, from Start
    double m_lastTime = 0;
    HeldChannel m_pulse{L"audio:0:basspulse"};
};
