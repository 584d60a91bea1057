// The shared base of the processors that draw the audio as a flat shape: the
// parameters "resolution", "scale", "offset" and "source", the audio system
// chosen by "source" (the waveform unless it says "spectrum") and the
// drawable the subclass builds. Subclasses try their own parameter names
// first and pass the others here.
#pragma once

#include "generators/GeneratorModule.h"
#include "generators/GeneratorParameter.h"

#include <memory>

class GeneratorAudioSystem;
class GeneratorColor;

namespace GPU {
struct Color;
class TexturedRectangle;
} // namespace GPU

class AudioShapeGenerator : public GeneratorModuleProcessor {
public:
    AudioShapeGenerator();
    ~AudioShapeGenerator() override;

    // A number that does not parse keeps the old value; "source" takes only
    // "waveform" or "spectrum"; unknown names are accepted and change nothing.
    bool SetParameter(const std::wstring& name, const std::wstring& value) override;

protected:
    // The colour's value now, as the GPU takes it.
    static GPU::Color CurrentColour(const GeneratorColor& colour);
    // Keeps the drawable a subclass built, its stage 0 taking the texture's
    // colour times the vertex colour and the vertex alpha, in the colour's
    // current value; false, keeping nothing, when it has no mapping or mesh.
    bool AdoptSurface(std::unique_ptr<GPU::TexturedRectangle> surface, const GeneratorColor& colour);

    GeneratorAudioSystem* m_audio;
    GeneratorValue m_offset{0.0f};
    GeneratorValue m_scale{1.0f};
    GeneratorValue m_resolution{200.0f};
    bool m_useWaveform = true;
    std::unique_ptr<GPU::TexturedRectangle> m_surface; // a surface or a grid
};
