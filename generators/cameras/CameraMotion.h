// What the camera processors share: the bass level and the frame step.
#pragma once

#include "control/audio/AudioAnalyzer.h"
#include "control/Channel.h"

#include <string>

// The audio analyser's "bass" channel now; read without a lock, as the
// user-interface tick writes it.
inline float ReadCameraBass()
{
    static const std::wstring kBass = L"bass"; // no allocation per frame
    Channel* bass = AudioAnalyzer::GetInstance()->GetChannel(kBass);
    return bass ? bass->GetValue() : 0.0f;
}

// Seconds since the previous frame (0 for the first one since Start, which
// lastTime -1 marks); lastTime becomes time.
inline float StepCameraTime(double& lastTime, double time)
{
    if (lastTime == -1)
        lastTime = time;
    const float dt = float(time - lastTime);
    lastTime = time;
    return dt;
}
