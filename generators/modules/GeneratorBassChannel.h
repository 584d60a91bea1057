// The bass level that generator modules follow: the controller service's
// channel "audio:0:bass", looked up every frame because the audio source
// may come and go while a generator runs.
#pragma once

#include <optional>

// The channel's value now, or nothing while there is no such channel.
std::optional<float> ReadGeneratorBass();
