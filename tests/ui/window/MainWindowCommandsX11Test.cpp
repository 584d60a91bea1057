// The main window's commands over the real layout, their dialogs scripted:
// the project commands behind the save prompt, saves that fail, the recent
// projects, full screen and Escape with one and two monitors, quitting and
// closing, the documents and the site, a click on a deck preview, the input
// volume, and the start-up dialog.
#include "tests/ui/MainWindowFixture.h"

#include "control/audio/AudioInputEnumerator.h"
#include "core/files/Path.h"
#include "core/system/RegistryService.h"
#include "core/files/SysFileSystem.h"
#include "core/files/WXWSysFileSystem.h"
#include "engine/project/Bank.h"
#include "engine/EngineAdapter.h"
#include "engine/project/MRUList.h"
#include "engine/Preferences.h"
#include "engine/project/Project.h"
#include "tests/support/FakeOutputMonitors.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/RenameRefusingFileSystem.h"
#include "tests/support/ScriptedDisplayer.h"
#include "ui/PVApplication.h"
#include "ui/controls/PVVolumeSlider.h"
#include "ui/dialogs/StartupDialog.h"
#include "ui/shell/UnattendedRun.h"
#include "ui/window/VexDeckPreview.h"

#include <wx/dirctrl.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>
#include <wx/xrc/xmlres.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>

// Last: Xlib's macros clash with other names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// A key press sent to the window by another client of the X server, as the
// server delivers a key pressed while that window has the keyboard.
void PressKey(monitors::NativeWindow window, KeySym symbol)
{
    // The key goes over a connection of its own, opened and closed in this call. The ASSERT leaves
    // just this function when the display cannot be opened; the calling test goes on without the
    // key.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    // Keycodes belong to the server's keyboard mapping, so the symbol is looked up on this display
    // instead of being written as a number.
    event.xkey.keycode = XKeysymToKeycode(display, symbol);
    XSendEvent(display, window, False, KeyPressMask, &event);
    // Closing the connection also flushes it, so the event has reached the server when PressKey
    // returns. Left in Xlib's buffer, it would not arrive at the window at all.
    XCloseDisplay(display);
}

// Sends the window its commands and keys as events through its own handlers. The handlers run
// inside the call, so a test can read the result on the next line, and scripted dialog answers
// must be queued before the command is sent.
struct MainWindowCommands : MainWindowFixture {
    // The menu command as the menu sends it.
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }
    // XRCID hands out a fresh id for a name it does not know, so a misspelled name raises no error
    // here: the event would just find no handler.
    void Command(const char* name) { Command(XRCID(name)); }
    // Runs the engine with the output full screen on the last fake monitor.
    void GoFullScreen(int monitors)
    {
        // The data is read, changed in one field and written back, so the other preferences stay.
        // The name joins number and title: for 2 monitors it is "2- Fake 2", the last one.
        PreferencesData data = Preferences::GetInstance()->GetData();
        data.selectedMonitor = std::to_wstring(monitors) + L"- Fake " + std::to_wstring(monitors);
        Preferences::GetInstance()->SetData(data);
        EngineAdapter* engine = EngineAdapter::GetInstance();
        // The full-screen command does nothing while the engine is not running, so the start has
        // to be over before it is sent.
        ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }));
        Command("ID_MENU_FULLSCREEN");
        ASSERT_TRUE(engine->IsFullScreen());
        // The change of mode starts the engine anew, so a second wait is needed before the caller
        // may count on a running engine.
        ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }));
        // With the timer stopped, later pumping brings no tick that the test did not send itself.
        frame->GetTimer().Stop();
    }
    // Puts the output back in the window directly on the engine, past the frame's commands and
    // their guards. The engine is left stopped, so a caller that goes on must start it again.
    void Windowed()
    {
        EngineAdapter* engine = EngineAdapter::GetInstance();
        engine->Stop();
        engine->SetOutputMode(false, nullptr);
    }
    // Escape as the frame gets it when the key is pressed in the main window. A key pressed in the
    // output window takes another way in, which PressKey covers.
    void Escape()
    {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(frame);
        frame->ProcessWindowEvent(key);
        frame->GetTimer().Stop();
    }
};

} // namespace

// Runs three commands with two answers each, six rounds in all. Each round queues exactly the
// dialogs it should meet, so an answer left over shows a question that was not asked.
TEST_F(MainWindowCommands, NewOpenAndRecentProjectsGoOnlyPastTheSavePrompt)
{
    StartUp();
    const std::wstring recent = Wide(File("recent.pavo"));
    MRUList::GetInstance()->Add(recent);
    frame->BuildRecentFilesMenu();
    const std::wstring chosen = Wide(File("chosen.pavo"));
    const struct {
        const char* name;
        int command;
        bool asksForFile;
        std::wstring pending; // the load it posts; "" for none
    } commands[] = {
        {"new", XRCID("ID_NEW"), false, L""},
        {"open", XRCID("ID_LOAD"), true, chosen},
        {"recent", MyFrame::kFirstRecentId, false, recent},
    };
    for (const auto& c : commands)
        for (const int answer : {wxCANCEL, wxNO}) {
            SCOPED_TRACE(std::string(c.name) + (answer == wxCANCEL ? ", cancelled" : ", not saved"));
            // The prompt appears just for a changed project, so the flag is set anew in each
            // round; the end of the round clears it.
            Modify();
            Dialogs().AnswerMessage(answer);
            // The file chooser comes after the prompt: with Cancel it is not reached, and an
            // answer queued for it would be left over and fail the check below.
            if (answer == wxNO && c.asksForFile)
                Dialogs().AnswerFile(chosen);
            Command(c.command);
            frame->GetTimer().Stop();
            EXPECT_EQ(Dialogs().Pending(), 0u);
            // Cancel changes nothing; No discards the changes (new) or posts the load.
            const bool wentOn = answer == wxNO;
            // For "open" this is false after Cancel and true after No; for "new" it is false both
            // times, since its pending path is empty.
            EXPECT_EQ(frame->IsLoadPending(), wentOn && !c.pending.empty());
            if (wentOn && !c.pending.empty()) {
                EXPECT_EQ(frame->GetPendingProjectPath(), c.pending);
            }
            // Just "new" is checked here, as it discards the changes at once: Cancel leaves the
            // flag set, No clears it. The other two have merely posted a load at this point.
            if (c.pending.empty()) {
                EXPECT_EQ(PVApplication::GetInstance()->IsModified(), !wentOn);
            }
            if (frame->IsLoadPending())
                Dialogs().AnswerMessage(wxOK); // the file does not exist
            Tick();
            // Waits for a load's command to be gone, so that the next round starts with none under
            // way.
            ASSERT_TRUE(TickUntil([&] { return !frame->GetLongCommand(); }));
            PVApplication::GetInstance()->ClearModified();
        }
    // Without changes nothing is asked.
    Command("ID_NEW");
    frame->GetTimer().Stop();
    // The engine starts on its own thread, so the check takes a start still under way as well as a
    // running engine.
    EXPECT_EQ(EngineAdapter::GetInstance()->GetState() != EngineStateStopped, true);
    EXPECT_EQ(frame->GetTitle(), "Untitled - Sorvex Pavo 1.5");
}

// Both save commands first fail at the rename and then succeed. The project has no path during the
// failures, so plain Save asks for a file just as Save As does, and each pass needs one file
// answer and one for the error message.
TEST_F(MainWindowCommands, FailingSavesKeepTheModifiedFlagAndTheRecentList)
{
    StartUp();
    for (const char* command : {"ID_SAVE", "ID_SAVEAS"}) {
        SCOPED_TRACE(command);
        Modify();
        SysFileSystem::Install(new RenameRefusingFileSystem);
        const std::vector<std::wstring> recent = RecentProjects();
        Dialogs().AnswerFile(Wide(File("refused")));
        Dialogs().AnswerMessage(wxOK);
        Command(command);
        // The real file system is back before anything is checked, so the refusal is met by the
        // save command alone.
        SysFileSystem::Install(new WXWSysFileSystem);
        EXPECT_TRUE(PVApplication::GetInstance()->IsModified());
        EXPECT_EQ(RecentProjects(), recent);
        // The path must stay empty after a failure; the working Save further down counts on it,
        // since it is expected to ask for a file again.
        EXPECT_TRUE(frame->GetProjectPath().empty());
        EXPECT_EQ(Dialogs().Pending(), 0u);
    }
    // Working saves clear it; Save As always asks.
    Dialogs().AnswerFile(Wide(File("kept")));
    Command("ID_SAVE");
    EXPECT_FALSE(PVApplication::GetInstance()->IsModified());
    // The chooser answered "kept", without an extension; the save adds ".pavo" to it.
    EXPECT_EQ(frame->GetProjectPath(), Wide(File("kept.pavo")));
    Modify();
    Command("ID_SAVE");
    EXPECT_FALSE(PVApplication::GetInstance()->IsModified()) << "saved under its own name, nothing asked";
    Modify();
    Dialogs().AnswerFile(Wide(File("copy.pavo")));
    Command("ID_SAVEAS");
    // The chooser starts at the set: its folder and its name.
    EXPECT_EQ(Dialogs().GetShown().back().folder.ToStdWstring(),
              std::filesystem::path(File("kept.pavo")).parent_path().wstring());
    EXPECT_EQ(Dialogs().GetShown().back().file, "kept.pavo");
    EXPECT_FALSE(PVApplication::GetInstance()->IsModified());
    EXPECT_EQ(frame->GetProjectPath(), Wide(File("copy.pavo")));
    EXPECT_EQ(RecentProjects().front(), Wide(File("copy.pavo")));
    EXPECT_TRUE(std::filesystem::is_regular_file(File("copy.pavo")));
}

// The demo project is copied under the old extension and loaded from the command line. Plain Save
// then asks for a name although the project has a path, because it must not write over the old
// file.
TEST_F(MainWindowCommands, SavingAnOldPvoProjectWritesANewPavoFile)
{
    std::filesystem::copy_file(RunFolder() + "/Demo/Demo.pavo", File("old.pvo"));
    StartUp({L"pavo", Wide(File("old.pvo"))});
    // The load is posted first and then run as a long command, so both have to be over; with one
    // test alone the wait could end between the two.
    ASSERT_TRUE(TickUntil([&] { return !frame->IsLoadPending() && !frame->GetLongCommand(); }));
    // Taken after the load has ended and before the save, so that the comparison at the end covers
    // the save.
    const auto before = std::filesystem::last_write_time(File("old.pvo"));
    Modify();
    Dialogs().AnswerFile(Wide(File("new")));
    Command("ID_SAVE");
    EXPECT_EQ(Dialogs().GetShown().back().wildcard, "Pavo files (*.pavo)|*.pavo");
    EXPECT_EQ(Dialogs().GetShown().back().file, "old.pavo") << "proposed under the new extension";
    EXPECT_EQ(frame->GetProjectPath(), Wide(File("new.pavo")));
    EXPECT_TRUE(std::filesystem::is_regular_file(File("new.pavo")));
    EXPECT_EQ(std::filesystem::last_write_time(File("old.pvo")), before);
    EXPECT_FALSE(PVApplication::GetInstance()->IsModified());
}

// Adds five paths and opens them from the menu newest first: entry 0 must give files[4],
// "five.pavo", and entry 3 files[1]. That one has an ampersand, which menus read as a mnemonic
// mark, so it shows that the path does not come from the label. No tick is sent in the loop, so
// each load stays posted and the next replaces it.
TEST_F(MainWindowCommands, EachRecentEntryOpensItsOwnPath)
{
    StartUp();
    const std::vector<std::wstring> files = {L"/shows/one.pavo", L"/shows/rock&roll.pavo", L"/shows/three.pavo",
                                             L"/shows/four.pavo", L"/shows/five.pavo"};
    for (const std::wstring& file : files)
        MRUList::GetInstance()->Add(file);
    frame->BuildRecentFilesMenu();
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        Command(MyFrame::kFirstRecentId + k);
        EXPECT_TRUE(frame->IsLoadPending());
        EXPECT_EQ(frame->GetPendingProjectPath(), files[4 - k]) << "newest first";
    }
}

// A menu item's help shows in the status line while the item is highlighted,
// whatever the tick writes there meanwhile, until the pointer leaves the item
// or the menu closes.
TEST_F(MainWindowCommands, AHighlightedMenuItemsHelpShowsInTheStatusLineUntilTheMenuCloses)
{
    StartUp();
    wxStatusBar* status = frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    // Field 0 holds both the help and the controller's state. The state is compared by its
    // beginning, with rfind at position 0, so whatever follows it does not matter.
    const auto line = [&] { return status->GetStatusText(0).ToStdWstring(); };
    const auto highlight = [&](int id) {
        wxMenuEvent event(wxEVT_MENU_HIGHLIGHT, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    };
    const std::wstring controllerLine = L"controller offline";
    Tick();
    ASSERT_EQ(line().rfind(controllerLine, 0), 0u) << wxString(line());
    const struct {
        const char* item;
        const wchar_t* help;
    } items[] = {
        {"ID_MENU_FULLSCREEN", L"Switch the output between the window and full screen (Escape leaves full screen)"},
        {"ID_PREFERENCE_MENU", L"Output, mixing, controller and memory settings"},
        {"ID_MENU_PASTECELL", L"Put the clipboard's content into the selected cell"},
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.item);
        highlight(XRCID(item.item));
        EXPECT_EQ(line(), item.help);
        Tick();
        EXPECT_EQ(line(), item.help) << "the tick leaves it";
    }
    highlight(wxID_NONE); // the pointer left the items
    EXPECT_EQ(line().rfind(controllerLine, 0), 0u) << wxString(line());

    // The item is still highlighted when the menu closes: no wxID_NONE comes in between, so the
    // close event alone has to bring the controller line back, and at once, before a tick.
    highlight(XRCID("ID_QUIT"));
    EXPECT_EQ(line(), L"Leave Pavo");
    wxMenuEvent closed(wxEVT_MENU_CLOSE, 0, frame->GetMenuBar()->GetMenu(0));
    closed.SetEventObject(frame);
    frame->ProcessWindowEvent(closed);
    EXPECT_EQ(line().rfind(controllerLine, 0), 0u) << wxString(line());
    Tick();
    EXPECT_EQ(line().rfind(controllerLine, 0), 0u) << wxString(line());
}

TEST_F(MainWindowCommands, FullScreenOnlyWhileRunningAndEscapeLeavesIt)
{
    StartUp();
    EngineAdapter* engine = EngineAdapter::GetInstance();
    for (const int count : {1, 2}) {
        SCOPED_TRACE(count == 1 ? "one monitor" : "two monitors");
        FakeOutputMonitors monitors(count);
        // The start-up leaves the engine running or starting, and so does the pass before, so each
        // pass stops it first to try the command without it.
        engine->Stop();
        Command("ID_MENU_FULLSCREEN");
        EXPECT_FALSE(engine->IsFullScreen()) << "the engine is not running";
        engine->Start();

        Escape();
        EXPECT_FALSE(engine->IsFullScreen()) << "Escape while windowed does nothing";
        GoFullScreen(count);
        // On the only monitor no menu may open over the output, nor a message.
        wxMenuBar* bar = frame->GetMenuBar();
        ASSERT_NE(bar, nullptr);
        for (std::size_t menu = 0; menu < bar->GetMenuCount(); ++menu)
            EXPECT_EQ(bar->IsEnabledTop(menu), count == 2) << menu;
        EXPECT_EQ(WxDialogs::AreMessagesHeld(), count == 1);
        // A size unlike the default 1010 by 750, so that the check after Escape can tell a window
        // that was put back from one left alone.
        frame->SetSize(30, 20, 1100, 800); // the layout keeps it from getting smaller
        Escape();
        EXPECT_FALSE(engine->IsFullScreen());
        for (std::size_t menu = 0; menu < bar->GetMenuCount(); ++menu)
            EXPECT_TRUE(bar->IsEnabledTop(menu)) << menu;
        EXPECT_FALSE(WxDialogs::AreMessagesHeld());
        EXPECT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }));
        frame->GetTimer().Stop();
        // Only the sole screen's window goes back to its default placement.
        const wxSize size = frame->GetSize();
        if (count == 1)
            EXPECT_EQ(size, wxSize(1010, 750));
        else
            EXPECT_EQ(size, wxSize(1100, 800));
        // Ends the pass in the window with the engine started, whatever the checks above found;
        // the next pass begins from there with its own monitors.
        Windowed();
        engine->Start();
    }
}

TEST_F(MainWindowCommands, EscapePressedInTheFullScreenOutputWindowLeavesFullScreen)
{
    StartUp();
    EngineAdapter* engine = EngineAdapter::GetInstance();
    for (const int count : {1, 2}) {
        SCOPED_TRACE(count == 1 ? "one monitor" : "two monitors");
        // Real windows are needed here, since the key is sent through the X server and must have a
        // window to go to.
        FakeOutputMonitors monitors(count, FakeOutputMonitors::kRealWindows);
        GoFullScreen(count);
        // Monitors count from 0 here but from 1 in the preferences: with two, At(1) is the one
        // GoFullScreen chose as "2- Fake 2".
        const monitors::NativeWindow output = monitors.At(count - 1)->window;
        ASSERT_NE(output, 0u) << "the output window is open";
        frame->SetSize(30, 20, 1100, 800);
        // Another key stays with the output window and changes nothing.
        PressKey(output, XK_a);
        // PressKey used another connection, so this one is synced first. Otherwise the pumps could
        // run before the key has come in, and the check that nothing changed would pass without
        // having tested anything.
        XSync(wxGetX11Display(), False); // its event is here: handled by the pumps below
        PumpPending();
        PumpPending();
        EXPECT_TRUE(engine->IsFullScreen());
        PressKey(output, XK_Escape);
        EXPECT_TRUE(PumpUntil([&] { return !engine->IsFullScreen(); }));
        EXPECT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }));
        frame->GetTimer().Stop();
        EXPECT_EQ(monitors.At(count - 1)->window, 0u) << "the output window is closed";
        // Only the sole screen's window goes back to its default placement.
        EXPECT_EQ(frame->GetSize(), count == 1 ? wxSize(1010, 750) : wxSize(1100, 800));
        // Stopped before its monitors go.
        engine->Stop();
        engine->Start();
    }
}

// A start may take seconds (a slow machine compiles its shaders): what the
// performer asks of the output meanwhile is kept and carried out by the
// tick once the engine runs, and two Escapes still mean "leave".
TEST_F(MainWindowCommands, AnOutputModeAskedDuringTheStartIsCarriedOutOnceTheEngineRuns)
{
    StartUp();
    FakeOutputMonitors monitors(2);
    EngineAdapter* engine = EngineAdapter::GetInstance();
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }));
    PreferencesData data = Preferences::GetInstance()->GetData();
    data.selectedMonitor = L"2- Fake 2";
    Preferences::GetInstance()->SetData(data);
    ScriptedDisplayers displayers;
    // Each start's first presentation waits until the test lets it go.
    std::promise<void> letGo;
    // A shared future can be waited on more than once, and returns at once when the value is set,
    // so further presentations during the start do not get stuck.
    const std::shared_future<void> released = letGo.get_future().share();
    std::atomic<bool> holding{true};
    displayers.onPresent = [&](int) {
        if (holding && engine->GetState() == EngineStateStarting)
            released.wait();
    };
    // One tick by hand. The timer is stopped after it because the handler or a command may have
    // started it again, and a stray tick would blur which one carried out the request.
    auto tick = [&] {
        wxTimerEvent event(frame->GetTimer());
        frame->GetEventHandler()->ProcessEvent(event);
        frame->GetTimer().Stop();
    };
    // May be called once: a promise takes its value a single time and throws at the second.
    auto release = [&] {
        holding = false;
        letGo.set_value();
    };

    Command("ID_MENU_FULLSCREEN");
    frame->GetTimer().Stop();
    ASSERT_TRUE(engine->IsFullScreen());
    ASSERT_TRUE(PumpUntil([&] { return displayers.presents.load() > 0; })) << "the start is held";
    EXPECT_EQ(engine->GetState(), EngineStateStarting);
    // If each Escape were kept as a switch of its own, the second would undo the first and the
    // output would end up full screen again.
    Escape();
    Escape();
    tick();
    EXPECT_TRUE(engine->IsFullScreen()) << "nothing changes during the start";
    EXPECT_EQ(engine->GetState(), EngineStateStarting);
    release();
    // The tick is sent inside the condition because it is what carries out the kept request;
    // waiting without it would change nothing.
    EXPECT_TRUE(PumpUntil([&] {
        tick();
        return !engine->IsFullScreen();
    })) << "the Escapes leave full screen once the engine runs";
    EXPECT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }));
    tick();
    EXPECT_FALSE(engine->IsFullScreen()) << "two Escapes are one";
    // Stopped while the displayers' script is still there.
    engine->Stop();
}

TEST_F(MainWindowCommands, FullScreenGuardsAndRefusalsWithOneAndTwoMonitors)
{
    StartUp();
    const std::string refusal =
        "Cannot exit application while fullscreen is activated. Please leave fullscreen first.";
    for (const int count : {1, 2}) {
        SCOPED_TRACE(count == 1 ? "one monitor" : "two monitors");
        FakeOutputMonitors monitors(count);
        GoFullScreen(count);
        // With changes in the project, New, Open and Quit would bring up the save prompt if the
        // guard let them through, and the count of shown dialogs would give them away.
        Modify();
        const std::size_t shown = Dialogs().GetShown().size();
        if (count == 1) {
            // The output covers the only screen: these do nothing at all.
            for (const char* command : {"ID_NEW", "ID_LOAD", "ID_SAVE", "ID_SAVEAS", "ID_QUIT"})
                Command(command);
            EXPECT_EQ(Dialogs().GetShown().size(), shown);
        } else {
            Dialogs().AnswerMessage(wxOK);
            Command("ID_QUIT");
            ASSERT_EQ(Dialogs().GetShown().size(), shown + 1);
            EXPECT_EQ(Dialogs().GetShown().back().message, refusal);
            EXPECT_EQ(Dialogs().GetShown().back().caption, "Sorvex Pavo");
        }
        // A close that may be refused is, with the message.
        Dialogs().AnswerMessage(wxOK);
        EXPECT_FALSE(frame->Close());
        EXPECT_EQ(Dialogs().GetShown().back().message, refusal);
        EXPECT_TRUE(EngineAdapter::GetInstance()->IsFullScreen());
        // The flag is cleared so that the fixture is left without unsaved changes, which a later
        // close would ask about.
        PVApplication::GetInstance()->ClearModified();
        Windowed();
        EngineAdapter::GetInstance()->Start();
    }
}

// The refusal to close over the full-screen output is for the performer's
// own quit: the unattended run's close (as a signal's) goes on through it.
TEST_F(MainWindowCommands, AnUnattendedCloseInFullScreenIsNotRefused)
{
    StartUp();
    FakeOutputMonitors monitors(2);
    GoFullScreen(2);
    const std::size_t shown = Dialogs().GetShown().size();
    // Zero seconds makes the close due at the next tick. The setting is not the window's but
    // shared, so it is put back to -1 right after that tick.
    UnattendedRun::SetCloseAfterSeconds(0);
    wxTimerEvent tick(frame->GetTimer());
    frame->GetEventHandler()->ProcessEvent(tick);
    UnattendedRun::SetCloseAfterSeconds(-1);
    EXPECT_EQ(Dialogs().GetShown().size(), shown) << "a refusal was shown";
    // The close does not delete the frame on the spot but schedules it, so the pointer can still
    // be used here. It must be cleared before PumpPending, which deletes the window.
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
    EXPECT_EQ(EngineAdapter::GetInstance()->GetState(), EngineStateStopped);
    EXPECT_TRUE(std::filesystem::is_regular_file(PreferencesFile()));
    frame = nullptr; // destroyed by its close
    PumpPending();
}

TEST_F(MainWindowCommands, ACancelledSavePromptRefusesTheCloseAndNoClosesInOrder)
{
    StartUp();
    Modify();
    Dialogs().AnswerMessage(wxCANCEL);
    EXPECT_FALSE(frame->Close());
    // Cancel must come before any step of the close: an accepted one stops both the timer and the
    // engine, as the second half of this test checks.
    EXPECT_TRUE(frame->GetTimer().IsRunning() || EngineAdapter::GetInstance()->GetState() != EngineStateStopped);

    // The folder must exist before the tree can select it. The selected path is what the close
    // stores as the last path.
    std::filesystem::create_directories(File("shows"));
    Window<wxGenericDirCtrl>("ID_DIRCTRL")->SetPath(wxString::FromUTF8(File("shows")));
    // Cancel kept the changes, so the second close asks again and needs an answer of its own.
    Dialogs().AnswerMessage(wxNO);
    EXPECT_TRUE(frame->Close());
    EXPECT_FALSE(frame->GetTimer().IsRunning());
    EXPECT_EQ(EngineAdapter::GetInstance()->GetState(), EngineStateStopped);
    EXPECT_EQ(std::wstring(Preferences::GetInstance()->GetLastPath()), Wide(File("shows")));
    EXPECT_TRUE(std::filesystem::is_regular_file(PreferencesFile()));
    frame = nullptr; // destroyed by its close
    PumpPending();
}

TEST_F(MainWindowCommands, TheDocumentsAndTheSiteOpenWithTheSystemsPrograms)
{
    StartUp();
    // Takes the place of the system's launcher and keeps each command line, so no program is
    // started.
    InstalledRecordingLauncher launcher;
    Command("ID_MENU_DOCSTARTED");
    Command("ID_MENU_DOCDOC");
    Command("ID_MENU_DOCRELEASE");
    // In the program "bin:" is the run folder; here it is the test's.
    const std::string documents = wxString(Path(L"bin:Documentation/").GetFullPath()).utf8_string();
    EXPECT_EQ(launcher.calls, (std::vector<std::vector<std::string>>{
                                  {"xdg-open", documents + "QuickStart.pdf"},
                                  {"xdg-open", documents + "Documentation.pdf"},
                                  {"xdg-open", documents + "ReleaseNotes.pdf"},
                              }));

    wxMenuBar* bar = frame->GetMenuBar();
    frame->DoMenuUpdates();
    EXPECT_FALSE(bar->IsEnabled(XRCID("ID_MENU_SITE"))) << "this build knows no address";
    ASSERT_TRUE(RegistryService::Get()->WriteString(L"SITEURL", L"https://pavo.example/"));
    // The menu does not follow the stored address by itself; its state changes at the next update.
    frame->DoMenuUpdates();
    EXPECT_TRUE(bar->IsEnabled(XRCID("ID_MENU_SITE")));
    Command("ID_MENU_SITE");
    ASSERT_EQ(launcher.calls.size(), 4u);
    EXPECT_EQ(launcher.calls.back(), (std::vector<std::string>{"xdg-open", "https://pavo.example/"}));
}

TEST_F(MainWindowCommands, APreviewClickBringsBackThePlayedBankAndTheSliderSetsTheInputGain)
{
    StartUp();
    PVApplication* application = PVApplication::GetInstance();
    Project* project = Project::GetInstance();
    Bank* played = project->GetDeckBank(0).Get();
    // Makes this bank the played one on deck 0. The deck then shows another bank, and the preview
    // click must find its way back to this one.
    application->TriggerCell(0, played->GetCell(0));
    IteratorPtr<Bank> banks(project->CreateIterator());
    banks->Next();
    banks->Next();
    application->ShowBankOnDeck(0, banks->Current());
    ASSERT_NE(project->GetDeckBank(0).Get(), played);

    auto* preview = Window<VexDeckPreview>("ID_DECKA_PREVIEW");
    wxCommandEvent click(wxEVT_BUTTON, preview->GetId());
    click.SetEventObject(preview);
    // The click is posted, not handled in place, so it takes effect in the pump that follows.
    wxPostEvent(preview, click);
    PumpPending();
    EXPECT_EQ(project->GetDeckBank(0).Get(), played);

    auto* slider = Window<PVVolumeSlider>("ID_VOLUME_SLIDER");
    slider->SetValue(0.5f, false);
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), 50);
    scroll.SetEventObject(slider);
    // The slider was set without relying on its own notification; the scroll event is what makes
    // the window pass the value on. At 0.5 the first input's gain must come to 20.
    slider->GetEventHandler()->ProcessEvent(scroll);
    AudioInput* input = AudioInputEnumerator::Get()->GetFirst();
    ASSERT_NE(input, nullptr) << "the test tone";
    EXPECT_FLOAT_EQ(input->GetGain(), 20.0f);
}

// Boots the window anew for each way the start-up dialog can end. The order of the cases matters:
// the empty-list case has to come before those that fill the list.
TEST_F(MainWindowCommands, TheStartUpDialogsChoices)
{
    const std::string wanted = File("wanted.pavo");
    const struct {
        const char* name;
        int result; // what ends the dialog
        bool recentList;
        bool loads;
    } cases[] = {
        // The list stays in the configuration folder from case to case.
        {"Last with an empty list", XRCID("ID_STARTUP_LAST"), false, false},
        {"Open", XRCID("ID_STARTUP_OPEN"), false, true},
        {"the close box acts as New", wxID_CANCEL, true, false},
        {"New", XRCID("ID_STARTUP_NEW"), true, false},
        {"Last", XRCID("ID_STARTUP_LAST"), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework has already called SetUp once and will call TearDown after the body,
        // so this pair in this order keeps the calls balanced while giving each case a fresh
        // window.
        TearDown();
        SetUp();
        ASSERT_TRUE(Boot({L"pavo"}));
        if (c.recentList) {
            // The wanted file is added second and so is the newest; "Last" must load it and not
            // "older.pavo".
            MRUList::GetInstance()->Add(Wide(File("older.pavo")));
            MRUList::GetInstance()->Add(Wide(wanted));
            frame->BuildRecentFilesMenu();
        }
        if (c.result == XRCID("ID_STARTUP_OPEN"))
            Dialogs().AnswerFile(Wide(wanted));
        bool shown = false;
        // Has to be set before the start-up event, which shows the dialog. The value returned ends
        // it, and the cast confirms that it was the start-up dialog and no other.
        startupAnswer = [&](wxDialog& dialog) {
            shown = dynamic_cast<StartupDialog*>(&dialog) != nullptr;
            return c.result;
        };
        ASSERT_TRUE(RunStartupEvent());
        EXPECT_TRUE(shown);
        EXPECT_EQ(frame->IsLoadPending(), c.loads);
        if (c.loads)
            EXPECT_EQ(frame->GetPendingProjectPath(), Wide(wanted));
        else
            EXPECT_TRUE(PumpUntil(
                [&] { return EngineAdapter::GetInstance()->GetState() == EngineStateRunning; }));
    }
}

TEST_F(MainWindowCommands, WithoutItsSidePictureTheStartUpDialogStillWorks)
{
    StartUp();
    // The skin archive lacks sidebar.jpg here: the bitmap stays empty.
    Path::SetAlias(L"bitmap", Wide(File("no-skin")));
    StartupDialog dialog;
    ASSERT_TRUE(wxXmlResource::Get()->LoadDialog(&dialog, frame, "ID_STARTUPDIALOG"));
    // Init works on the dialog's controls, which exist once the layout has been loaded into it.
    dialog.Init();
    auto* bitmap = dynamic_cast<wxStaticBitmap*>(dialog.FindWindow(XRCID("ID_STARTUP_BITMAP")));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_FALSE(bitmap->GetBitmap().IsOk());
    // Ends the modal loop with the scripted answer; without it ShowModal would wait for a user.
    ScriptedModalHook hook;
    hook.Answer(XRCID("ID_STARTUP_NEW"));
    EXPECT_EQ(dialog.ShowModal(), XRCID("ID_STARTUP_NEW"));
}
