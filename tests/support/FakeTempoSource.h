// A tempo source whose tempo and beat the test sets by hand.
#pragma once

#include "control/TempoSource.h"

class FakeTempoSource : public TempoSource {
public:
    float GetBPM() override { return bpm; }
    bool IsBeat() override { return beat; }
    bool Update() override
    {
        ++updates;
        return true;
    }
    float bpm = 133.0f;
    bool beat = true;
    int updates = 0;
};
