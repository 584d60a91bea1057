#include "sources/FFmpegLog.h"

#include "core/TextConversions.h"
#include "core/Trace.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstring>
#include <mutex>

namespace {

void OnFFmpegMessage(void* context, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_WARNING)
        return;
    // FFmpeg writes one message in several calls; the prefix belongs only
    // to the first piece of a line, and each thread has its own lines.
    thread_local int printPrefix = 1;
    char line[1024];
    va_list copy;
    va_copy(copy, arguments);
    av_log_format_line2(context, level, format, copy, line, sizeof line, &printPrefix);
    va_end(copy);
    std::size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        line[--length] = '\0';
    if (length == 0)
        return;
    // The text is FFmpeg's, never a format.
    std::wstring text = Utf8ToWide(line);
    if (text.empty())
        text = NarrowToWide(line);
    TraceDebug(L"FFmpeg: %ls", text);
}

} // namespace

void InstallFFmpegLogHook()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(OnFFmpegMessage); });
}
