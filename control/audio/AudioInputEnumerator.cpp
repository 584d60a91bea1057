/*
 * Routes the wave input's notes to the trace, then appends the default capture device if any is
 * counted.
 */
#include "control/audio/AudioInputEnumerator.h"

#include "control/audio/W32AudioInput.h"

W32AudioInputEnumerator::W32AudioInputEnumerator()
{
    RouteWaveInToTrace();
    if (platform_audio::WaveInGetDeviceCount() > 0)
        Append(new W32AudioInput(platform_audio::kWaveMapper));
}
