// The one test entry point. wxWidgets is initialised before any test runs:
// without a display for unit and gl programs, with GTK on the virtual X
// server for x11 programs. wx logs go to stderr and a wx assert fails the
// running test instead of opening a dialog.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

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

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef PAVO_TEST_GUI
    wxApp::SetInstance(new TestApp);
#endif
    {
#if defined(PAVO_TEST_GUI) && defined(__SANITIZE_ADDRESS__)
        // GTK's start-up keeps blocks of GLib, D-Bus and the accessibility
        // bridge for the life of the process. LeakSanitizer leaves out what
        // this thread allocates until the toolkit is up, and no more; of our
        // code only the test application's empty start runs meanwhile.
        __lsan::ScopedDisabler toolkitStartUp;
#endif
        if (!wxEntryStart(argc, argv)) {
            std::fprintf(stderr, "test main: wxWidgets failed to initialise\n");
            return 2;
        }
#ifdef PAVO_TEST_GUI
        wxTheApp->CallOnInit();
#endif
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(FailOnWxAssert);
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
