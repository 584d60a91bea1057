#include "sources/FFmpegLog.h"

#include "core/text/TextConversions.h"
#include "core/Trace.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>

namespace {

thread_local RefusedPictureSizeCatcher* t_catcher = nullptr;

// How FFmpeg's image size check begins both of its refusals.
constexpr char kRefusedSize[] = "Picture size %ux%u";

// Longer lines are sent in pieces of about this size.
constexpr std::size_t kLongestLine = 1000;

void OnFFmpegMessage(void* context, int level, const char* format, va_list arguments)
{
    if (t_catcher && format && std::strncmp(format, kRefusedSize, sizeof kRefusedSize - 1) == 0) {
        va_list copy;
        va_copy(copy, arguments);
        const unsigned width = va_arg(copy, unsigned);
        const unsigned height = va_arg(copy, unsigned);
        va_end(copy);
        NoteRefusedPictureSize(width, height);
    }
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

void NoteRefusedPictureSize(unsigned width, unsigned height)
{
    if (!t_catcher)
        return;
    t_catcher->m_caught = true;
    t_catcher->m_width = width;
    t_catcher->m_height = height;
}

RefusedPictureSizeCatcher::RefusedPictureSizeCatcher() : m_outer(t_catcher)
{
    InstallFFmpegLogHook();
    t_catcher = this;
}

RefusedPictureSizeCatcher::~RefusedPictureSizeCatcher()
{
    t_catcher = m_outer;
}

bool RefusedPictureSizeCatcher::Caught(unsigned& width, unsigned& height) const
{
    width = m_width;
    height = m_height;
    return m_caught;
}

void InstallFFmpegLogHook()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(OnFFmpegMessage); });
}
