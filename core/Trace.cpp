/*
 * Formats a message and hands it to the installed trace service. The header's templates pack the
 * arguments into an array and call in here; the service is fetched before formatting, so without
 * one no formatting work is done. The functions differ in the channel they call, and the narrow
 * one also widens its format.
 */
#include "core/Trace.h"

#include "core/text/TextConversions.h"

// count leaves out the extra last element the templates add, which is there so that a call without
// arguments still has an array.
int TraceDebugArgs(const wchar_t* format, const FormatArg* args, std::size_t count)
{
    Trace* trace = Trace::Get();
    if (!trace)
        return 0;
    wchar_t buffer[kTraceBufferSize];
    const std::size_t n = FormatWideArgs(buffer, kTraceBufferSize, format, args, count);
    trace->Debug(buffer);
    return static_cast<int>(n);
}

int TraceLogArgs(const wchar_t* format, const FormatArg* args, std::size_t count)
{
    Trace* trace = Trace::Get();
    if (!trace)
        return 0;
    wchar_t buffer[kTraceBufferSize];
    const std::size_t n = FormatWideArgs(buffer, kTraceBufferSize, format, args, count);
    trace->Log(buffer);
    return static_cast<int>(n);
}

// A service that does not override Alert receives the message through Log.
int TraceAlertArgs(const wchar_t* format, const FormatArg* args, std::size_t count)
{
    Trace* trace = Trace::Get();
    if (!trace)
        return 0;
    wchar_t buffer[kTraceBufferSize];
    const std::size_t n = FormatWideArgs(buffer, kTraceBufferSize, format, args, count);
    trace->Alert(buffer);
    return static_cast<int>(n);
}

int TraceDebugNarrowArgs(const char* format, const FormatArg* args, std::size_t count)
{
    Trace* trace = Trace::Get();
    // A null format must stop here: NarrowToWide takes a std::string, which cannot be made from
    // null.
    if (!trace || !format)
        return 0;
    // The 8-bit format is widened first; its text and arguments then format as wide.
    const std::wstring wideFormat = NarrowToWide(format);
    wchar_t buffer[kTraceBufferSize];
    const std::size_t n = FormatWideArgs(buffer, kTraceBufferSize, wideFormat.c_str(), args, count);
    trace->Debug(buffer);
    return static_cast<int>(n);
}
