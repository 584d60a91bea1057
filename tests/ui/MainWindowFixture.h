// The whole program's main window for the window tests: the boot application
// starts over the build's run folder (its layout, skin, mapping file, effects
// and demo) with a temporary configuration folder (so the preferences, the
// settings and the log are the test's own), no cameras and a 440 Hz test tone
// as the audio input. Each test ends with the exit handler, so that every
// service is taken down again.
//
//     MainWindowFixture-derived test:
//         ASSERT_TRUE(Boot({L"pavo", DemoProject()}));
//         RunTicksUntil([&] { return !frame->GetLongCommand(); });
//
// The frame's own timer runs the tick while the test pumps events; Tick runs
// one tick by hand and stops the timer again, for tests on a fake clock.
#pragma once

#include "tests/support/BootTestSupport.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/ScriptedModalHook.h"
#include "tests/support/UiTestSupport.h"
#include "ui/window/MyFrame.h"

#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class RecordingTrace;
class wxWindow;

// UTF-8 text (a test's file names) as the program's wide text.
std::wstring Wide(const std::string& text);
// The recent projects, newest first.
std::vector<std::wstring> RecentProjects();

struct MainWindowFixture : ::testing::Test {
    void SetUp() override;
    void TearDown() override;

    // Boots the program with the command line (the program's name first);
    // before runs just before the application object is made (after the
    // platform services). False when start-up failed; the frame, when one
    // was made, is in frame either way.
    bool Boot(const std::vector<std::wstring>& arguments = {L"pavo"}, std::function<void()> before = {});

    // The run folder and its demo project.
    static std::string RunFolder();
    static std::wstring DemoProject();
    // The configuration folder that stands in for the user's.
    std::string ConfigFolder() const { return dir.File("config"); }
    std::string PreferencesFile() const { return ConfigFolder() + "/Pavo/Pavo_preferences.xml"; }
    std::string LogFile() const { return ConfigFolder() + "/Pavo/log.txt"; }
    // The folder's own scratch files.
    std::string File(const std::string& name) const { return dir.File(name); }

    // Runs the posted start-up event and, unless the timer is to run, stops
    // the timer it started at once, before any tick; false when the event
    // did not come. After a boot without a start file its start-up dialog
    // gets startupAnswer (unless that is null: the test scripts it).
    bool RunStartupEvent(bool keepTimer = false);
    // One tick by hand, the timer stopped again afterwards.
    void Tick();
    // Ticks by hand until done holds or the bound passes, pumping events in
    // between; the bound only keeps a broken display from hanging the test.
    bool TickUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 2 * kPumpBound);
    // The frame's window of that layout name.
    template <class T = wxWindow> T* Window(const char* name) const
    {
        return frame ? dynamic_cast<T*>(frame->FindWindow(XRCID(name))) : nullptr;
    }
    ScriptedDialogs& Dialogs();
    // Boots, then runs the start-up event; fails the test when either fails.
    void StartUp(const std::vector<std::wstring>& arguments = {L"pavo"});
    // StartUp without a start file, on clock (at 5000 ms) and with trace
    // recording, both put in before any of the program's threads can use them.
    void StartUpOnFakeClock();
    // Gives deck A's first cell an effect, which marks the project modified.
    void Modify();

    // Answers the start-up dialog as its new-project button does.
    std::function<int(wxDialog&)> startupAnswer = [](wxDialog&) { return XRCID("ID_STARTUP_NEW"); };
    bool startFileGiven = false;
    // Runs once the application object has installed its services, before
    // its start-up; a test replaces one of them here.
    std::function<void()> afterServices;

    TempDir dir;
    std::optional<ScopedEnvironment> config;
    ScopedEnvironment cameras{"PAVO_CAMERAS", "none"};
    ScopedEnvironment audio{"PAVO_AUDIO_INPUT", "tone:440"};
    std::unique_ptr<InstalledScriptedDialogs> scripted;
    std::optional<ScopedTestApp<TestBootApp>> app;
    MyFrame* frame = nullptr; // owned by wxWidgets
    // Set by StartUpOnFakeClock; the clock goes in TearDown, once the close
    // has stopped the threads that read it.
    std::optional<ScopedFakeSysTime> clock;
    RecordingTrace* trace = nullptr; // owned by the trace slot
};
