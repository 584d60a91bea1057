// The two report channels: the debug trace (which the installed service
// discards) and the log (which it appends to the log file); an alert is a
// log message that whoever started the program must see at once too (the
// installed service also writes it to standard error). The front ends
// format on the calling thread into a buffer of their own of 4096 characters
// and take no lock; with no trace service installed they return 0 and do
// nothing. Formats are those of WideFormat.h.
#pragma once

#include "core/Singleton.h"
#include "core/text/WideFormat.h"

#include <string>

class Trace : public T_Installable<Trace> {
public:
    // One finished message each; called from any thread.
    virtual void Debug(const wchar_t* message) = 0;
    virtual void Log(const wchar_t* message) = 0;
    virtual void Alert(const wchar_t* message) { Log(message); }
};

// Characters of a trace buffer; a message is cut to one less.
constexpr std::size_t kTraceBufferSize = 4096;

int TraceDebugArgs(const wchar_t* format, const FormatArg* args, std::size_t count);
int TraceLogArgs(const wchar_t* format, const FormatArg* args, std::size_t count);
int TraceAlertArgs(const wchar_t* format, const FormatArg* args, std::size_t count);
int TraceDebugNarrowArgs(const char* format, const FormatArg* args, std::size_t count);

template <class... A> int TraceDebug(const wchar_t* format, const A&... args)
{
    const FormatArg list[sizeof...(A) + 1] = {FormatArg(args)..., FormatArg(0)};
    return TraceDebugArgs(format, list, sizeof...(A));
}

template <class... A> int TraceLog(const wchar_t* format, const A&... args)
{
    const FormatArg list[sizeof...(A) + 1] = {FormatArg(args)..., FormatArg(0)};
    return TraceLogArgs(format, list, sizeof...(A));
}

template <class... A> int TraceAlert(const wchar_t* format, const A&... args)
{
    const FormatArg list[sizeof...(A) + 1] = {FormatArg(args)..., FormatArg(0)};
    return TraceAlertArgs(format, list, sizeof...(A));
}

template <class... A> int TraceDebugNarrow(const char* format, const A&... args)
{
    const FormatArg list[sizeof...(A) + 1] = {FormatArg(args)..., FormatArg(0)};
    return TraceDebugNarrowArgs(format, list, sizeof...(A));
}
