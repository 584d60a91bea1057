/*
 * Gives the audio shapes their common parameters, audio source and surface setup. SetParameter
 * keeps m_audio and m_useWaveform in step, and AdoptSurface takes over a finished drawable only
 * once it has passed the check. The colour is read when the surface is adopted, so a later change
 * of it needs another SetColor.
 */
#include "generators/modules/AudioShapeGenerator.h"

#include "generators/modules/ModuleParameters.h"
#include "generators/GeneratorAudioSystem.h"
#include "generators/GeneratorColor.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/shapes/TexturedRectangle.h"

AudioShapeGenerator::AudioShapeGenerator() : m_audio(GeneratorWaveformSystem::GetInstance()) {}

AudioShapeGenerator::~AudioShapeGenerator() = default;

GPU::Color AudioShapeGenerator::CurrentColour(const GeneratorColor& colour)
{
    const Vector4 c = colour.GetColor();
    return GPU::Color(c.x, c.y, c.z, c.w);
}

bool AudioShapeGenerator::AdoptSurface(std::unique_ptr<GPU::TexturedRectangle> surface, const GeneratorColor& colour)
{
    // Tested first because the mapping is used below without a check of its own; on failure the
    // new surface is deleted and an earlier m_surface stays.
    if (!GPU::IsSound(surface.get()))
        return false;
    GPU::Mapping* mapping = surface->GetMapping();
    mapping->SetColorOperation(0, GPU::ColorOperation(GPU::kColorModulate, GPU::kColorArgTexture,
                                                      GPU::kColorArgCurrent, 0));
    mapping->SetAlphaOperation(0, GPU::AlphaOperation(GPU::kAlphaSelectArg1, GPU::kAlphaArgCurrent, 0, 0));
    surface->SetColor(CurrentColour(colour));
    m_surface = std::move(surface);
    return true;
}

bool AudioShapeGenerator::SetParameter(const std::wstring& name, const std::wstring& value)
{
    const ModuleParameter rows[] = {
        ModuleParameter::Setting(L"resolution", m_resolution),
        ModuleParameter::Setting(L"scale", m_scale),
        ModuleParameter::Setting(L"offset", m_offset),
    };
    if (const ModuleParameter* row = ModuleParameter::Find(rows, name))
        return row->Set(*this, value);
    if (name != L"source")
        return true;  // the audio shapes take any other parameter and ignore it
    // The flag and the system change together; any other word returns false and leaves both as
    // they were.
    if (value == L"waveform") {
        m_useWaveform = true;
        m_audio = GeneratorWaveformSystem::GetInstance();
    } else if (value == L"spectrum") {
        m_useWaveform = false;
        m_audio = GeneratorSpectrumSystem::GetInstance();
    } else {
        return false;
    }
    return true;
}
