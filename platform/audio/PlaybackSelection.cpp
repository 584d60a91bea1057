/*
 * Holds the process-wide choice of sound output and settles it when asked. GetPlaybackSelection
 * takes an explicitly set selection first, then the environment variable, and otherwise keeps the
 * default-constructed one. An ALSA choice without a name is filled in from the stored device name,
 * or "default". Setters and readers share two globals under one mutex.
 */
#include "platform/audio/Playback.h"

#include "platform/audio/WaveIn.h"

#include <cstdlib>
#include <optional>

namespace platform_audio {

namespace {

// Guards both globals below. It is not recursive, so a function here must release it before
// calling another that locks it.
std::mutex g_mutex;
std::optional<PlaybackSelection> g_setting;
std::string g_deviceName;

} // namespace

bool ParsePlaybackSelection(const std::string& text, PlaybackSelection& out)
{
    PlaybackSelection s;
    if (text == "alsa") {
        s.kind = PlaybackSelection::Kind::Alsa;
    } else if (text.rfind("alsa:", 0) == 0 && text.size() > 5) {
        // The name stays empty here, so GetPlaybackSelection can fill it in later; "alsa:hw:0"
        // gives "hw:0", while a bare "alsa:" is refused.
        s.kind = PlaybackSelection::Kind::Alsa;
        s.alsaName = text.substr(5);
    } else if (text == "record") {
        s.kind = PlaybackSelection::Kind::Record;
    } else if (text == "none") {
        s.kind = PlaybackSelection::Kind::None;
    } else {
        return false;
    }
    // Written only on success, so a refused text leaves the caller's selection as it was.
    out = s;
    return true;
}

std::string DescribePlayback(const PlaybackSelection& selection)
{
    switch (selection.kind) {
    case PlaybackSelection::Kind::Record: return "record";
    case PlaybackSelection::Kind::None: return "none";
    case PlaybackSelection::Kind::Alsa: break;
    }
    if (!selection.alsaName.empty())
        return "alsa:" + selection.alsaName;
    std::lock_guard<std::mutex> lock(g_mutex);
    return "alsa:" + (g_deviceName.empty() ? std::string("default") : g_deviceName);
}

void SetPlaybackSelection(const PlaybackSelection& selection)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_setting = selection;
}

void ClearPlaybackSelection()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_setting.reset();
}

void SetPlaybackDeviceName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_deviceName = name;
}

PlaybackSelection GetPlaybackSelection()
{
    PlaybackSelection s;
    bool set = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_setting) {
            s = *g_setting;
            set = true;
        }
    }
    if (!set) {
        if (const char* env = std::getenv("PAVO_AUDIO_OUTPUT")) {
            // A variable that is set but empty fails to parse too, and so turns sound off.
            if (!ParsePlaybackSelection(env, s)) {
                WaveInDebug("sound output: PAVO_AUDIO_OUTPUT names no playback device, sound is off");
                s.kind = PlaybackSelection::Kind::None;
            }
        }
    }
    if (s.kind == PlaybackSelection::Kind::Alsa && s.alsaName.empty()) {
        std::lock_guard<std::mutex> lock(g_mutex);
        s.alsaName = g_deviceName.empty() ? "default" : g_deviceName;
    }
    return s;
}

} // namespace platform_audio
