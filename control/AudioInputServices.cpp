/*
 * Connects one audio input to beat detection and to the shared analyser, and undoes both in
 * Detach. The two succeed or fail independently, and only the analyser's answer is returned.
 */
#include "control/AudioInputServices.h"

#include "control/audio/AudioAnalyzer.h"
#include "control/audio/AudioControllerSource.h"
#include "control/beat/BeatDetection.h"
#include "control/TempoService.h"
#include "core/Trace.h"

AudioInputServices::AudioInputServices() = default;

AudioInputServices::~AudioInputServices()
{
    Detach();
}

bool AudioInputServices::Attach(AudioSource* input)
{
    // Drops the previous input first, so attaching twice never leaves two detections.
    Detach();
    TraceLog(L"Initialize beat detection and tempo services");
    m_beatDetection = std::make_unique<BeatDetection>();
    if (m_beatDetection->SetAudioSource(input)) {
        TempoService::GetInstance()->SetTempoSource(m_beatDetection.get());
    } else {
        TraceLog(L"Couldn't initialize beat detection service\n");
        m_beatDetection.reset();
    }

    TraceLog(L"Initialize audio analyser and controller source");
    AudioAnalyzer* analyzer = AudioAnalyzer::GetInstance();
    const bool result = analyzer->SetAudioSource(input);
    // Set even after a refusal, so the next Detach still calls the analyser.
    m_analysing = true;
    // Created once and kept across later inputs, because Detach leaves it alone.
    if (!m_channels)
        m_channels = std::make_unique<AudioControllerSource>(analyzer);
    if (!result)
        TraceLog(L"Couldn't initialize audio analyzer\n");
    return result;
}

void AudioInputServices::Detach()
{
    if (m_beatDetection) {
        m_beatDetection->ReleaseTracker();
        m_beatDetection.reset(); // also lets go of the tempo service
    }
    if (m_analysing) {
        if (AudioAnalyzer* analyzer = AudioAnalyzer::PeekInstance())
            analyzer->DetachAudioSource();
        m_analysing = false;
    }
}
