#include "ui/shell/LostDisplay.h"

#include "core/ExceptionText.h"
#include "core/Trace.h"
#include "engine/Preferences.h"

#include <wx/thread.h>

#include <cstdlib>
#include <mutex>

// Last: Xlib's macros clash with other names.
#include <X11/Xlib.h>

namespace {

std::mutex g_saverLock;
std::function<void()> g_saver;

int OnConnectionLost(Display*)
{
    // One thread saves; another that finds the connection gone meanwhile
    // waits here until the process ends.
    static std::mutex once;
    once.lock();
    TraceAlert(L"ERROR: the connection to the display was lost: the preferences are saved and the program ends");
    std::function<void()> saver;
    {
        std::lock_guard<std::mutex> lock(g_saverLock);
        saver = g_saver;
    }
    try {
        if (saver && wxIsMainThread())
            saver();
        else if (Preferences* preferences = Preferences::PeekInstance())
            preferences->Save();
    } catch (...) {
        TraceLog(L"ERROR: the preferences could not be saved: %ls", CurrentExceptionText());
    }
    // Xlib ends the process when this returns; it ends here, without the
    // exit handlers, which would wait on threads and a toolkit that are gone.
    std::_Exit(1);
}

} // namespace

void LostDisplay::Install()
{
    XSetIOErrorHandler(OnConnectionLost);
}

void LostDisplay::SetSaver(std::function<void()> saver)
{
    std::lock_guard<std::mutex> lock(g_saverLock);
    g_saver = std::move(saver);
}
