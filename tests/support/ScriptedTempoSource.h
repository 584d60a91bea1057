// A tempo source that answers a scripted beat flag: each IsBeat call takes
// the next flag of the script (a processor asks once a frame), false once
// the script is used up. It attaches itself to the tempo service while it
// lives.
#pragma once

#include "control/TempoService.h"

#include <cstddef>
#include <vector>

class ScriptedTempoSource : public TempoSource {
public:
    explicit ScriptedTempoSource(std::vector<bool> beats = {}) : m_beats(std::move(beats))
    {
        TempoService::GetInstance()->SetTempoSource(this);
    }
    ~ScriptedTempoSource()
    {
        if (TempoService* service = TempoService::PeekInstance())
            service->ForgetTempoSource(this);
    }
    ScriptedTempoSource(const ScriptedTempoSource&) = delete;
    ScriptedTempoSource& operator=(const ScriptedTempoSource&) = delete;

    float GetBPM() override { return 120.0f; }
    bool IsBeat() override
    {
        const bool beat = m_next < m_beats.size() && m_beats[m_next];
        ++m_next;
        return beat;
    }
    bool Update() override { return true; }

private:
    std::vector<bool> m_beats;
    std::size_t m_next = 0;
};
