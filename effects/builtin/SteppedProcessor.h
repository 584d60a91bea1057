// A built-in processor that moves on by the time between frames: SetTime
// keeps the step from the previous frame time as well as the time itself.
#pragma once

#include "effects/builtin/BuiltInEffect.h"

class SteppedProcessor : public BuiltInProcessor {
public:
    using BuiltInProcessor::BuiltInProcessor;
    void SetTime(const double& time) override
    {
        m_step = time - m_time;
        m_time = time;
    }

protected:
    double m_step = 0;
};
