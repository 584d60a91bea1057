// Which capture device the wave input opens. Live runs use ALSA; the
// simulated devices (a WAV file, a tone, a click track, played as if
// captured) are chosen by name only, by a setting or by the environment
// variable PAVO_AUDIO_INPUT, never picked automatically.
//
// Text forms:
//   alsa              the default ALSA capture device
//   alsa:NAME         the ALSA PCM NAME (for example hw:1,0)
//   tone:HZ[:AMP]     a sine of HZ hertz, amplitude AMP (default 8000) of full scale 32767
//   click:BPM[:AMP]   a click track at BPM beats per minute
//   wav:PATH          a PCM WAV file (8 or 16 bits), played in a loop
//   none              no capture device at all
#pragma once

#include <string>

namespace platform_audio {

struct CaptureSelection {
    enum class Kind { Alsa, Tone, Click, WavFile, None };
    Kind kind = Kind::Alsa;
    std::string alsaName = "default";
    double frequency = 440.0;
    double bpm = 120.0;
    double amplitude = 8000.0;
    std::string path;
    // Simulator settings for tests: opening is refused, or the n-th read (1 for
    // the first) fails as a device error; 0 for never.
    bool refuseOpen = false;
    unsigned failOnRead = 0;
};

// Parses a text form; false (and out unchanged) for anything else.
bool ParseCaptureSelection(const std::string& text, CaptureSelection& out);

// The setting, which wins over the environment; ClearCaptureSelection goes
// back to the environment, and without it to ALSA's default device.
void SetCaptureSelection(const CaptureSelection& selection);
void ClearCaptureSelection();
CaptureSelection GetCaptureSelection();

} // namespace platform_audio
