// The one test entry point. wxWidgets is initialised before any test runs:
// without a display for unit and gl programs, with GTK on the virtual X
// server for x11 programs. wx logs go to stderr and a wx assert fails the
// running test instead of opening a dialog.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

namespace {

void FailOnWxAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assert in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
        << msg.utf8_str().data();
}

#ifdef PAVO_TEST_GUI
class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};
#endif

} // namespace

// wxWidgets tears down the internal mutex of every detached thread it ran
// without a synchronisation ThreadSanitizer can see (a bare detached wxThread
// shows it). Only a mutex destroy at the top of a report is silenced; std::mutex
// never calls it. GTK and the libraries beneath it (GLib's worker threads,
// fontconfig) synchronise inside uninstrumented code, which the sanitizer
// reports as races in window tests. So does Mesa's software rasteriser with
// its own worker threads, once a read-back waits for them. The X libraries,
// GObject and Mesa's EGL take their own locks in orders that differ between
// the toolkit's start-up and a window surface's present; none of them is ours.
extern "C" const char* __tsan_default_suppressions()
{
    return "race_top:pthread_mutex_destroy\n"
           "race:libglib-2.0.so\n"
           "race:libgio-2.0.so\n"
           "race:libgobject-2.0.so\n"
           "race:libdbus-1.so\n"
           "race:libgtk-3.so\n"
           "race:libgdk-3.so\n"
           "race:libfontconfig.so\n"
           "race:swrast_dri.so\n"
           "called_from_lib:swrast_dri.so\n"
           "deadlock:libEGL_mesa.so\n"
           "deadlock:libxcb.so\n"
           "deadlock:libX11.so\n"
           "deadlock:libgobject-2.0.so\n";
}

#ifdef PAVO_TEST_GUI
// GTK's start-up keeps blocks of D-Bus, GLib and fontconfig for the life of
// the process; LeakSanitizer would fail every window test on them.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libfontconfig.so\n";
}
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef PAVO_TEST_GUI
    wxApp::SetInstance(new TestApp);
#endif
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "test main: wxWidgets failed to initialise\n");
        return 2;
    }
#ifdef PAVO_TEST_GUI
    wxTheApp->CallOnInit();
#endif
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(FailOnWxAssert);
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
