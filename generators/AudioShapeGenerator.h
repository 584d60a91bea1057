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

namespace GPU {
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
    GeneratorAudioSystem* m_audio;
    GeneratorValue m_offset{0.0f};
    GeneratorValue m_scale{1.0f};
    GeneratorValue m_resolution{200.0f};
    bool m_useWaveform = true;
    std::unique_ptr<GPU::TexturedRectangle> m_surface; // a surface or a grid
};
