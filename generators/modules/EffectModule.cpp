/*
 * Runs a library effect on a generator texture and lets it draw into the pass's target.
 * SetParameter picks the texture and effect and fills four base values with their bass influences;
 * Start asks the effect for a processor and starts it. Each Render mixes the current bass into the
 * four values and hands them over, and Stop ends and deletes the processor. A processor is held
 * only while it is running, so its presence is what Render and Stop test.
 */
#include "generators/modules/EffectModule.h"

#include "core/Trace.h"
#include "effects/Effect.h"
#include "effects/EffectLibrary.h"
#include "effects/Processor.h"
#include "generators/modules/ModuleParameters.h"
#include "generators/GeneratorTexture.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/Renderer.h"

GeneratorModuleProcessor* EffectModule::CreateProcessor()
{
    return new EffectModuleProcessor;
}

EffectModuleProcessor::EffectModuleProcessor()
    : m_parameters{GeneratorValue(0), GeneratorValue(0), GeneratorValue(0), GeneratorValue(0)},
      m_bassInfluences{GeneratorValue(0), GeneratorValue(0), GeneratorValue(0), GeneratorValue(0)}
{
}

// Placed where Processor is a complete type, which unique_ptr needs to delete it.
EffectModuleProcessor::~EffectModuleProcessor() = default;

namespace {

// 0 to 3 for "param1" to "param4" followed by suffix, else -1.
int ParameterIndex(const std::wstring& name, const wchar_t* suffix)
{
    const std::wstring tail = suffix;
    // The exact length is checked first, so name[5] exists and longer names fail: "param2" with an
    // empty suffix gives 1, "param12" gives -1 for its length and "param5" gives -1 for its digit.
    if (name.size() != 6 + tail.size() || name.compare(0, 5, L"param") != 0 || name.compare(6, tail.size(), tail) != 0)
        return -1;
    const wchar_t digit = name[5];
    return digit >= L'1' && digit <= L'4' ? int(digit - L'1') : -1;
}

} // namespace

bool EffectModuleProcessor::SetParameter(const std::wstring& name, const std::wstring& value)
{
    const ModuleParameter rows[] = {ModuleParameter::AnyTexture(L"texture", m_texture)};
    if (const ModuleParameter* row = ModuleParameter::Find(rows, name))
        return row->Set(*this, value);
    if (name == L"name") {
        m_name.Parse(value);
        // The result replaces the earlier effect even when nothing is found, so a wrong name after
        // a good one leaves no effect and Start will refuse. A running processor is not touched by
        // a new name.
        m_effect = EffectLibrary::GetInstance()->FindEffect(m_name.value.c_str());
        if (!m_effect) {
            TraceLog(L"GENERATORS: EffectModuleProcessor could not find effect: %ls", m_name.value);
            return false;
        }
        return true;
    }
    // The effect's parameters by number, and how far the bass moves each.
    if (const int k = ParameterIndex(name, L""); k >= 0) {
        m_parameters[k].Parse(value);
        return true;
    }
    if (const int k = ParameterIndex(name, L"_bass_influence"); k >= 0) {
        m_bassInfluences[k].Parse(value);
        return true;
    }
    return false;
}

std::array<float, EffectModuleProcessor::kParameterCount> EffectModuleProcessor::ComputeParameters(float bass) const
{
    std::array<float, kParameterCount> values{};
    // A base of 0.2 with influence 0.5 gives 0.5 at bass 0.6. A negative influence lets the bass
    // lower the value.
    for (int k = 0; k < kParameterCount; ++k)
        values[k] = m_parameters[k].value + bass * m_bassInfluences[k].value;
    return values;
}

bool EffectModuleProcessor::Start(double time)
{
    if (!m_texture || !m_effect)
        return false;
    // An effect that failed its GPU set-up has nothing to run with.
    m_processor.reset(m_effect->HasFailed() ? nullptr : m_effect->CreateProcessor());
    if (!m_processor) {
        TraceDebug(L"Error in EffectModuleProcessor: could not create effect processor: effect %ls", m_name.value);
        return false;
    }
    if (!m_processor->Start(m_renderer, time)) {
        // A processor that did not start is deleted by its owner, never stopped.
        m_processor.reset();
        return false;
    }
    return true;
}

void EffectModuleProcessor::Stop()
{
    if (!m_processor)
        return;
    // Stop comes before the deletion, and only processors whose Start succeeded get here.
    m_processor->Stop();
    m_processor.reset();
}

void EffectModuleProcessor::Render(double time, GPU::RenderTarget2D* target)
{
    if (!m_processor || !m_renderer)
        return;
    // The effect opens scenes of its own, so the pass's scene has to be closed before it runs.
    m_renderer->EndScene();
    // Nothing thrown by the effect may leave this method, because the pass expects its scene to be
    // open again afterwards. If Process throws, EndFrame is skipped for that frame and the
    // processor is kept for the next one.
    try {
        const std::array<float, kParameterCount> values = ComputeParameters(m_bass.Read().value_or(0.0f));
        m_processor->SetTime(time);
        // What Process answers does not matter: when the effect draws
        // nothing, the target keeps what the pass's clean left in it.
        m_processor->Process(m_renderer, target, m_texture->GetTextureToRead(), kParameterCount, values.data());
        m_processor->EndFrame();
    } catch (...) {
        TraceDebug(L"Exception trapped doing EffectModuleProcessor");
    }
    // Reached on both paths, after success and after a caught exception, so each EndScene above is
    // matched by a new scene on the same target.
    m_renderer->BeginSceneOnTexture(target);
}
