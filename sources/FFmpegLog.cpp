#include "sources/FFmpegLog.h"

#include "core/TextConversions.h"
#include "core/Trace.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <mutex>
#include <string>

namespace {

// Longer lines are sent in pieces of about this size.
constexpr std::size_t kLongestLine = 1000;

void OnFFmpegMessage(void* context, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_WARNING)
        return;
    // FFmpeg may write one line in several calls: the prefix belongs to its
    // first piece only, and the pieces are gathered until the line ends.
    // Each thread writes lines of its own.
    thread_local int printPrefix = 1;
    thread_local std::string pending;
    char piece[kLongestLine];
    va_list copy;
    va_copy(copy, arguments);
    av_log_format_line2(context, level, format, copy, piece, sizeof piece, &printPrefix);
    va_end(copy);
    pending += piece;
    const bool ended = !pending.empty() && pending.back() == '\n';
    if (!ended && pending.size() < kLongestLine)
        return;
    while (!pending.empty() && (pending.back() == '\n' || pending.back() == '\r'))
        pending.pop_back();
    if (!pending.empty()) {
        std::wstring text = Utf8ToWide(pending);
        if (text.empty())
            text = NarrowToWide(pending);
        // The text is FFmpeg's, never a format.
        TraceDebug(L"FFmpeg: %ls", text);
    }
    pending.clear();
}

} // namespace

void InstallFFmpegLogHook()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(OnFFmpegMessage); });
}
