/*
 * Forwards channel lookups and ticks to the analyser; with a null analyser, lookups give null and
 * ticks do nothing.
 */
#include "control/audio/AudioControllerSource.h"

#include "control/audio/AudioAnalyzer.h"

AudioControllerSource::AudioControllerSource(AudioAnalyzer* analyzer)
    : ControllerSource(L"audio", L"AudioControllerSource"), m_analyzer(analyzer)
{
}

Channel* AudioControllerSource::GetChannel(const std::wstring& spec)
{
    return m_analyzer ? m_analyzer->GetChannel(spec) : nullptr;
}

void AudioControllerSource::Update(double)
{
    if (m_analyzer)
        m_analyzer->Analyze();
}
