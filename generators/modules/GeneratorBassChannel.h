// The bass level that generator modules follow: the controller service's
// channel "audio:0:bass", held from the module's making (HeldChannel.h), so
// that the audio source may leave while a generator runs (ControllerService.h)
// and a frame allocates nothing.
#pragma once

#include "control/HeldChannel.h"

#include <optional>

class GeneratorBassChannel {
public:
    GeneratorBassChannel() : m_channel(L"audio:0:bass") {}
    // The channel's value now, or nothing while there is no such channel.
    std::optional<float> Read();

private:
    HeldChannel m_channel;
};
