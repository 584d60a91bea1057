#include "control/beat/BeatDetection.h"

#include "control/TempoService.h"
#include "core/system/TimeService.h"

#include <cstring>

BeatDetection::BeatDetection()
{
    // The program clock is read on the audio thread; make sure it exists
    // before then, here on the user-interface thread.
    TimeService::GetInstance();
}

BeatDetection::~BeatDetection()
{
    // The render thread may be asking the tempo through the service: it
    // lets go of this source before any of it is torn down.
    if (TempoService* service = TempoService::PeekInstance())
        service->ForgetTempoSource(this);
    ReleaseTracker();
}

bool BeatDetection::SetAudioSource(AudioSource* source)
{
    ReleaseTracker();
    m_source = source;
    if (!source)
        return false;

    const int bytesPerFrame = source->GetBitsPerSample() * source->GetChannels() / 8;
    if (bytesPerFrame <= 0)
        return false;
    const int samplesPerBuffer = source->GetBufferSize() / bytesPerFrame;
    auto tracker = std::make_unique<BeatTracker>();
    if (!tracker->Setup(source->GetSampleRate(), samplesPerBuffer))
        return false;
    m_samples.assign(samplesPerBuffer, 0);
    m_tracker = std::move(tracker);
    source->AddObserver(this);
    return true;
}

void BeatDetection::ReleaseTracker()
{
    // Once RemoveObserver has returned no notification runs into the tracker.
    if (m_source)
        m_source->RemoveObserver(this);
    m_source = nullptr;
    if (m_tracker) {
        m_tracker->Reset();
        m_tracker.reset();
    }
}

void BeatDetection::Update(Observable* source, ObservableData* data)
{
    OnAudio(static_cast<AudioSource*>(source), dynamic_cast<AudioBuffer*>(data));
}

void BeatDetection::OnAudio(AudioSource*, AudioBuffer* buffer)
{
    if (!buffer)
        return;
    const TimeService* clock = TimeService::PeekInstance();
    OnAudioAt(*buffer, clock ? clock->GetTime() * 1000.0 : 0.0);
}

void BeatDetection::OnAudioAt(const AudioBuffer& buffer, double timeMs)
{
    if (!m_tracker || !buffer.GetSamples())
        return;
    const size_t bytes = m_samples.size() * sizeof(std::int16_t);
    if (buffer.GetByteCount() < 0 || static_cast<size_t>(buffer.GetByteCount()) < bytes)
        return;
    std::memcpy(m_samples.data(), buffer.GetSamples(), bytes);
    // The input is mono: the same samples are both of the tracker's inputs.
    const std::int32_t result = m_tracker->Process(m_samples.data(), m_samples.data(), timeMs);
    if (BeatTracker::IsBeatResult(result))
        m_pendingBeat.store(true);
    if (result != 0) {
        const float tempo = BeatTracker::ResultTempo(result);
        if (tempo > 0.0f)
            m_tempo.store(tempo);
    }
}

bool BeatDetection::Update()
{
    m_tickBeat.store(m_pendingBeat.exchange(false));
    return true;
}
