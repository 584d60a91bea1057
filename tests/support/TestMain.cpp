// The one test entry point. wxWidgets is initialised before any test runs:
// without a display for unit and gl programs, with GTK on the virtual X
// server for x11 programs. wx logs go to stderr and a wx assert fails the
// running test instead of opening a dialog. In x11 programs a GLib or GTK
// critical message fails the running test too, and so does a modal dialog
// that no test script answers (tests/support/ScriptedModalHook.h).
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <string_view>

#ifdef PAVO_TEST_GUI
#include <glib.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>

#include "tests/support/ScriptedModalHook.h"
#endif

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

// Beneath every scripted hook: a dialog that reaches it would wait for a user.
class UnscriptedDialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        if (dialog == DialogShownForReal())
            return wxID_NONE;
        ADD_FAILURE() << "unscripted modal dialog \"" << dialog->GetTitle().utf8_string() << "\"";
        return wxID_CANCEL;
    }
};

// Criticals are GLib's and GTK's reports of a broken call (a null widget, a
// wrong type); they fail the test that made them. The rest is written as usual.
GLogWriterOutput FailOnCritical(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data)
{
    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) {
        const char* domain = "";
        const char* message = "";
        for (gsize i = 0; i < count; ++i) {
            if (std::string_view(fields[i].key) == "GLIB_DOMAIN" && fields[i].length < 0)
                domain = static_cast<const char*>(fields[i].value);
            else if (std::string_view(fields[i].key) == "MESSAGE" && fields[i].length < 0)
                message = static_cast<const char*>(fields[i].value);
        }
        ADD_FAILURE() << "GLib critical from " << domain << ": " << message;
    }
    return g_log_writer_default(level, fields, count, data);
}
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
#ifdef PAVO_TEST_GUI
    g_log_set_writer_func(FailOnCritical, nullptr, nullptr);
#endif
    int result = 0;
    {
#ifdef PAVO_TEST_GUI
        UnscriptedDialogHook unscripted;
        unscripted.Register();
#endif
        result = RUN_ALL_TESTS();
    }
    wxEntryCleanup();
    return result;
}
