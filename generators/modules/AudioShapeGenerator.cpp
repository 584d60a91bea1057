#include "generators/modules/AudioShapeGenerator.h"

#include "generators/GeneratorAudioSystem.h"
#include "generators/GeneratorColor.h"
#include "gpu/Mapping.h"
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
    if (name == L"resolution")
        m_resolution.Parse(value);
    else if (name == L"scale")
        m_scale.Parse(value);
    else if (name == L"offset")
        m_offset.Parse(value);
    else if (name == L"source") {
        if (value == L"waveform") {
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
