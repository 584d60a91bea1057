/*
 * Formats alsa-lib's error reports into one line of text and passes it to WaveInDebug, through a
 * handler installed for the whole process.
 */
#include "platform/audio/AlsaErrors.h"

#include "platform/audio/WaveIn.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace platform_audio {

namespace {

void AlsaErrorToTrace(const char* file, int line, const char* function, int err, const char* fmt, ...)
{
    // Longer messages are cut to 511 characters, not overrun.
    char message[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    char text[768];
    if (err != 0)
        std::snprintf(text, sizeof text, "ALSA %s:%d (%s): %s: %s", file, line, function, message, snd_strerror(err));
    else
        std::snprintf(text, sizeof text, "ALSA %s:%d (%s): %s", file, line, function, message);
    WaveInDebug(text);
}

} // namespace

void RouteAlsaErrors()
{
    static std::once_flag once;
    // call_once lets several threads open devices at once and still installs a single time.
    std::call_once(once, [] { snd_lib_error_set_handler(AlsaErrorToTrace); });
}

} // namespace platform_audio
