// alsa-lib prints its own errors on stderr; every ALSA user of ours sends
// them to the audio debug lines instead (WaveInDebug).
#pragma once

namespace platform_audio {

// Installs the handler once; later calls do nothing.
void RouteAlsaErrors();

} // namespace platform_audio
