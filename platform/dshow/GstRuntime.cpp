/*
 * Starts GStreamer under a call_once and keeps the outcome in statics, so later calls on other
 * threads get the first call's result, and a failed start is not tried again.
 */
#include "platform/dshow/GstRuntime.h"

#include <gst/gst.h>

#include <mutex>

namespace dshow {

bool EnsureGStreamer(std::wstring& error)
{
    static std::once_flag once;
    static bool started = false;
    static std::wstring failure;
    std::call_once(once, [] {
        GError* gerror = nullptr;
        started = gst_init_check(nullptr, nullptr, &gerror);
        if (!started) {
            const std::string text = gerror ? gerror->message : "GStreamer could not start";
            failure.assign(text.begin(), text.end());
        }
        if (gerror)
            g_error_free(gerror);
    });
    // Empty after a good start, which clears the caller's earlier text.
    error = failure;
    return started;
}

} // namespace dshow
