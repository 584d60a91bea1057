#include "control/TempoService.h"

#include "core/TimeService.h"

#include <cmath>

TempoSource::~TempoSource()
{
    if (TempoService* service = TempoService::PeekInstance())
        service->ForgetTempoSource(this);
}

void TempoService::ForgetTempoSource(TempoSource* source)
{
    TempoSource* expected = source;
    m_source.compare_exchange_strong(expected, nullptr);
}

float TempoService::GetBPM()
{
    if (TempoSource* source = m_source.load())
        return source->GetBPM();
    return m_tempo.load();
}

bool TempoService::IsBeat()
{
    if (TempoSource* source = m_source.load())
        return source->IsBeat();
    return m_beat.load();
}

void TempoService::SetBPM(float bpm)
{
    if (!(bpm > 0.0f))
        bpm = 0.0f;
    else if (bpm > 1000.0f)
        bpm = 1000.0f;
    m_tempo.store(bpm);
}

void TempoService::Update() { UpdateAt(TimeService::GetInstance()->GetTime()); }

void TempoService::UpdateAt(double now)
{
    if (TempoSource* source = m_source.load()) {
        source->Update();
        return;
    }
    const float tempo = m_tempo.load();
    if (tempo <= 0.0f) {
        m_beat.store(false); // an infinite period never beats
        return;
    }
    const double period = 60.0 / tempo;
    if (now - m_lastBeatTime > period) {
        // Whole periods forward, to within (0, 1] period behind now, as
        // stepping one period at a time would end; computed, so that a long
        // gap costs nothing, then mended against rounding.
        m_lastBeatTime += std::floor((now - m_lastBeatTime) / period) * period;
        while (now - m_lastBeatTime <= 0.0)
            m_lastBeatTime -= period;
        while (now - m_lastBeatTime > period)
            m_lastBeatTime += period;
        m_beat.store(true);
    } else {
        m_beat.store(false);
    }
}
