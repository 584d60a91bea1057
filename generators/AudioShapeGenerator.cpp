/*
 * Stores the parameters that sound-driven shapes have in common and switches the audio system they
 * read from, starting on the waveform.
 */
#include "generators/AudioShapeGenerator.h"

#include "generators/GeneratorAudioSystem.h"
#include "gpu/TexturedRectangle.h"

AudioShapeGenerator::AudioShapeGenerator() : m_audio(GeneratorWaveformSystem::GetInstance()) {}

AudioShapeGenerator::~AudioShapeGenerator() = default;

bool AudioShapeGenerator::SetParameter(const std::wstring& name, const std::wstring& value)
{
    if (name == L"resolution")
        m_resolution.Parse(value);
    else if (name == L"scale")
        m_scale.Parse(value);
    else if (name == L"offset")
        m_offset.Parse(value);
    else if (name == L"source") {
        if (value == L"waveform") {
            // The flag and the system pointer change together here, so they agree on the source; a
            // refused value leaves both untouched.
            m_useWaveform = true;
            m_audio = GeneratorWaveformSystem::GetInstance();
        } else if (value == L"spectrum") {
            m_useWaveform = false;
            m_audio = GeneratorSpectrumSystem::GetInstance();
        } else {
            return false;
        }
    }
    return true;
}
