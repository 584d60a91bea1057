// The generator module "ParticleAudio": one small textured square per
// point across the target, at the height of the waveform or the spectrum
// there. It draws additively, brightening what the target holds; depth,
// culling and projection stay as the pass's scene set them. The squares go
// in one batch, one draw a frame.
#pragma once

#include "generators/modules/AudioShapeGenerator.h"
#include "generators/GeneratorColor.h"
#include "generators/GeneratorModule.h"
#include "generators/modules/MeshBatch.h"

#include <cstdint>

class GeneratorTexture;

class ParticleAudio : public GeneratorModule {
public:
    ParticleAudio() : GeneratorModule(L"ParticleAudio") {}
    GeneratorModuleProcessor* CreateProcessor() override;
};

class ParticleAudioProcessor : public AudioShapeGenerator {
public:
    ParticleAudioProcessor();
    ~ParticleAudioProcessor() override;

    // False, building nothing, without a texture, or when the squares would
    // take more vertices than a processor may draw (logged).
    bool Start(double time) override;
    void Stop() override;
    void Render(double time, GPU::RenderTarget2D* target) override;
    // "texture" is accepted whether or not the name was found (Start then
    // fails without one); "color" and "size" keep their value when the text
    // does not parse. Other names go to the base.
    bool SetParameter(const std::wstring& name, const std::wstring& value) override;

    // Where square i of the row is centred, reading audio.
    Vector2 ParticleCentre(std::int32_t i, const GeneratorAudioSystem& audio) const;
    // The squares Start counted; 0 before.
    std::int32_t GetParticleCount() const { return m_particles; }
    float GetSize() const { return m_size.value; }

private:
    GeneratorColor m_colour{1, 1, 1, 1};
    GeneratorTexture* m_texture = nullptr; // not owned
    GeneratorValue m_size{0.02f};
    std::int32_t m_particles = 0;
    MeshBatch m_batch; // a copy of the surface per square
};
