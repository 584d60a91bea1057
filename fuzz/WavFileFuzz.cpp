// Feeds arbitrary bytes to the WAV reader that a file given as the audio
// input goes through. Any crash, hang, leak or undefined behaviour is a
// finding.
#include "platform/audio/WavFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform_audio::WavSamples samples;
    std::string error;
    platform_audio::ParseWav(data, size, samples, error);
    return 0;
}
