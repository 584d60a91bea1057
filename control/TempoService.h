// The tempo clock: the current tempo in beats per minute and whether the
// current timer tick is a beat. With a TempoSource attached every query goes
// to it; without one the service runs its own clock at its own tempo (120
// unless set), whose beats stay on the grid of the last beat time.
//
// Threads: Update, SetBPM and the source changes run on the user-interface
// thread; GetBPM and IsBeat may also be called from the render thread. The
// source pointer, the tempo and the beat flag are atomic.
#pragma once

#include "control/TempoSource.h"
#include "core/Singleton.h"

#include <atomic>

class TempoService : public T_Singleton<TempoService> {
public:
    float GetBPM();
    bool IsBeat();
    // Once per tick at the program clock's current time.
    void Update();
    // The same at a given program time in seconds.
    void UpdateAt(double now);

    // The own tempo, clamped to [0, 1000]; a source stays attached.
    void SetBPM(float bpm);
    float GetOwnBPM() const { return m_tempo.load(); }

    // Null detaches.
    void SetTempoSource(TempoSource* source) { m_source.store(source); }
    void ClearTempoSource() { m_source.store(nullptr); }
    TempoSource* GetTempoSource() const { return m_source.load(); }
    // Detaches source only if it is the one attached.
    void ForgetTempoSource(TempoSource* source);

    double GetLastBeatTime() const { return m_lastBeatTime; }

private:
    friend class T_Singleton<TempoService>;
    TempoService() = default;

    std::atomic<TempoSource*> m_source{nullptr};
    double m_lastBeatTime = 0.0;
    std::atomic<bool> m_beat{false};
    std::atomic<float> m_tempo{120.0f};
};
