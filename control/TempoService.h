// The tempo clock: the current tempo in beats per minute and whether the
// current timer tick is a beat. With a TempoSource attached every query goes
// to it; without one the service runs its own clock at its own tempo (120
// unless set), whose beats stay on the grid of the last beat time.
//
// Threads: Update, SetBPM and the source changes run on the user-interface
// thread; GetBPM and IsBeat may also be called from the render thread. The
// source pointer, the tempo and the beat flag are atomic. A reader counts
// itself in while it calls through the source, and every change of source
// returns only once no reader is left inside the old one, so its owner may
// delete it as soon as it has detached it.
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
    void SetTempoSource(TempoSource* source);
    void ClearTempoSource() { SetTempoSource(nullptr); }
    TempoSource* GetTempoSource() const { return m_source.load(); }
    // Detaches source only if it is the one attached.
    void ForgetTempoSource(TempoSource* source);

    double GetLastBeatTime() const { return m_lastBeatTime; }

private:
    friend class T_Singleton<TempoService>;
    TempoService() = default;

    // Returns once no reader is calling through a source it read before.
    void WaitForReaders() const;

    std::atomic<TempoSource*> m_source{nullptr};
    std::atomic<int> m_readers{0};
    double m_lastBeatTime = 0.0;
    std::atomic<bool> m_beat{false};
    std::atomic<float> m_tempo{120.0f};
};
