/*
 * Parses the environment variable into seconds and keeps the result in a function-local static,
 * which the getter reads and the setter overwrites.
 */
#include "ui/shell/UnattendedRun.h"

#include "core/text/NumberReader.h"
#include "core/Trace.h"

#include <wx/string.h>

#include <cstdlib>

namespace {

double ReadCloseAfter()
{
    const char* text = std::getenv("PAVO_CLOSE_AFTER");
    if (!text)
        return -1.0;
    const std::wstring wide = wxString::FromUTF8(text).ToStdWstring();
    double seconds = 0.0;
    const wchar_t* end = nullptr;
    // The number must reach the end of the text, so "5s" is refused.
    if (!TryReadFiniteDouble(wide.c_str(), seconds, &end) || *end != L'\0' || seconds < 0.0) {
        TraceLog(L"PAVO_CLOSE_AFTER is not a number of seconds, ignored: %ls", wide.substr(0, 64));
        return -1.0;
    }
    return seconds;
}

double& CloseAfter()
{
    // Even a setter called first reads the variable once, then replaces it.
    static double seconds = ReadCloseAfter();
    return seconds;
}

} // namespace

double UnattendedRun::CloseAfterSeconds()
{
    return CloseAfter();
}

void UnattendedRun::SetCloseAfterSeconds(double seconds)
{
    CloseAfter() = seconds;
}
