/*
 * Turns the text forms into a CaptureSelection and decides which one holds. A setting stored under
 * g_mutex wins; without one, the environment variable is read and parsed anew at each
 * GetCaptureSelection, and without that the struct's defaults, live ALSA capture, stand. The
 * parser fills a local selection and copies it out only at the end, so a refused text changes
 * nothing for the caller.
 */
#include "platform/audio/CaptureSelection.h"

#include "platform/audio/WaveIn.h"

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace platform_audio {

namespace {

std::mutex g_mutex;
std::optional<CaptureSelection> g_setting;

// A whole-text number in the C notation, whatever the process locale is.
bool ParseNumber(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Characters left over refuse the text: 440Hz stops at H, before the end.
    if (ec != std::errc() || ptr != end)
        return false;
    out = value;
    return true;
}

// "A[:B]" into one or two numbers.
bool ParseOneOrTwo(const std::string& text, double& first, double& second)
{
    // Without a colon, second keeps the caller's value, so tone:440 leaves the amplitude at 8000.
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return ParseNumber(text, first);
    return ParseNumber(text.substr(0, colon), first) && ParseNumber(text.substr(colon + 1), second);
}

} // namespace

bool ParseCaptureSelection(const std::string& text, CaptureSelection& out)
{
    CaptureSelection s;
    // Only the first colon splits, so alsa:hw:1,0 names the PCM hw:1,0.
    const auto colon = text.find(':');
    const std::string kind = text.substr(0, colon);
    const std::string rest = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    const bool hasRest = colon != std::string::npos;

    if (kind == "none" && !hasRest) {
        s.kind = CaptureSelection::Kind::None;
    } else if (kind == "alsa") {
        s.kind = CaptureSelection::Kind::Alsa;
        if (hasRest) {
            if (rest.empty())
                return false;
            s.alsaName = rest;
        }
    } else if (kind == "tone" && hasRest) {
        s.kind = CaptureSelection::Kind::Tone;
        if (!ParseOneOrTwo(rest, s.frequency, s.amplitude) || s.frequency <= 0 || s.frequency > 100000)
            return false;
    } else if (kind == "click" && hasRest) {
        s.kind = CaptureSelection::Kind::Click;
        if (!ParseOneOrTwo(rest, s.bpm, s.amplitude) || s.bpm <= 0 || s.bpm > 1000)
            return false;
    } else if (kind == "wav" && hasRest && !rest.empty()) {
        s.kind = CaptureSelection::Kind::WavFile;
        s.path = rest;
    } else {
        return false;
    }
    // Checked for every kind, the default of 8000 passing: tone:440:40000 is refused here.
    if (s.amplitude < 0 || s.amplitude > 32767)
        return false;
    out = s;
    return true;
}

void SetCaptureSelection(const CaptureSelection& selection)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_setting = selection;
}

void ClearCaptureSelection()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_setting.reset();
}

CaptureSelection GetCaptureSelection()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_setting)
            return *g_setting;
    }
    CaptureSelection s;
    // A variable that is set but empty also fails to parse and turns input off; a failed parse
    // leaves s on live ALSA, hence the explicit None.
    if (const char* env = std::getenv("PAVO_AUDIO_INPUT")) {
        if (!ParseCaptureSelection(env, s)) {
            WaveInDebug("wave input: PAVO_AUDIO_INPUT names no capture device, audio input is off");
            s.kind = CaptureSelection::Kind::None; // a misspelt test device must not fall back to live capture
        }
    }
    return s;
}

} // namespace platform_audio
