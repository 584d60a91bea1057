// Closing the main window: the order of its steps, read off the real state
// at the points where the close reaches the test's own probes: the tempo
// switcher stopping its audio input (a probe input), the preferences file
// moved into place (a probe file system), and the close's end.
#include "tests/ui/MainWindowFixture.h"

#include "control/audio/AudioInput.h"
#include "control/audio/AudioInputEnumerator.h"
#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "core/files/SysFileSystem.h"
#include "core/files/WXWSysFileSystem.h"
#include "engine/EngineAdapter.h"
#include "engine/project/LongCommand.h"
#include "engine/PVTempoSwitcher.h"
#include "engine/TransitionSwitcher.h"
#include "sources/cameras/CameraPages.h"
#include "ui/InformationManager.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/HeldRenderThread.h"
#include "tests/support/RecordingTrace.h"
#include "ui/shell/PVSplashScreen.h"
#include "ui/shell/UnattendedRun.h"
#include "tests/support/FullFolderFileSystem.h"
#include "tests/support/LogFile.h"
#include "tests/support/ReadOnlyFolderFileSystem.h"
#include "tests/support/ScriptedModalHook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// An input that opens and starts, and tells the test when it is stopped.
class ProbeAudioInput : public AudioInput {
public:
    explicit ProbeAudioInput(std::function<void()>* onStop) : m_onStop(onStop) {}
    bool Open(const AudioFormat&) override { return true; }
    void Close() override {}
    bool Start() override { return true; }
    bool Stop() override
    {
        if (*m_onStop)
            (*m_onStop)();
        return true;
    }

private:
    std::function<void()>* m_onStop; // the fixture's, which outlives the input
};

// The real file system, which tells the test when the preferences file has
// been moved into place.
class ProbeFileSystem : public WXWSysFileSystem {
public:
    explicit ProbeFileSystem(std::function<void()>* onPreferences) : m_onPreferences(onPreferences) {}
    bool Rename(const wchar_t* source, const wchar_t* destination) override
    {
        const bool renamed = WXWSysFileSystem::Rename(source, destination);
        const std::wstring target = destination;
        const std::wstring name = L"Pavo_preferences.xml";
        if (renamed && *m_onPreferences && target.size() >= name.size() &&
            target.compare(target.size() - name.size(), name.size(), name) == 0)
            (*m_onPreferences)();
        return renamed;
    }

private:
    std::function<void()>* m_onPreferences;
};

// A long command that runs until it is cancelled, or, when it ignores the
// cancel, until the test lets it end.
class EndlessCommand : public LongCommand {
public:
    // The flag is the test's: a command that ends is deleted by the close.
    EndlessCommand(bool honoursCancel, std::atomic<bool>& cancelled)
        : m_honoursCancel(honoursCancel), m_cancelled(cancelled)
    {
    }
    void Cancel() override
    {
        m_cancelled = true;
        LongCommand::Cancel();
    }
    void Release() { m_released = true; }

protected:
    bool Run() override
    {
        while (!m_released && !(m_honoursCancel && IsStopRequested()))
            std::this_thread::yield();
        return true;
    }

private:
    const bool m_honoursCancel;
    std::atomic<bool>& m_cancelled;
    std::atomic<bool> m_released{false};
};

const char* const kCells[] = {"ID_DECKA_CELL1", "ID_DECKA_CELL2", "ID_DECKA_CELL3", "ID_DECKA_CELL4",
                              "ID_DECKA_CELL5", "ID_DECKA_CELL6", "ID_DECKA_CELL7", "ID_DECKA_CELL8",
                              "ID_DECKA_CELL9", "ID_DECKB_CELL1", "ID_DECKB_CELL2", "ID_DECKB_CELL3",
                              "ID_DECKB_CELL4", "ID_DECKB_CELL5", "ID_DECKB_CELL6", "ID_DECKB_CELL7",
                              "ID_DECKB_CELL8", "ID_DECKB_CELL9"};

struct MainWindowClose : MainWindowFixture {
    // Boots with the probe file system and without an audio input, then
    // gives the tempo switcher the probe input.
    void StartWithProbes()
    {
        ScopedEnvironment noInput("PAVO_AUDIO_INPUT", "none");
        ASSERT_TRUE(Boot({L"pavo"}, [this] { SysFileSystem::Install(new ProbeFileSystem(&onPreferences)); }));
        ASSERT_EQ(AudioInputEnumerator::Get()->GetFirst(), nullptr);
        AudioInputEnumerator::Get()->Append(new ProbeAudioInput(&onAudioStop));
        ASSERT_TRUE(PVTempoSwitcher::GetInstance()->Initialize());
        ASSERT_TRUE(RunStartupEvent());
    }

    // The close steps done so far, each read from what it changes.
    std::vector<std::string> Done()
    {
        EngineAdapter* engine = EngineAdapter::GetInstance();
        ControlRoom* room = ControlRoom::GetInstance();
        const bool roomShut = room->FindChannel(L"ID_DECKA_CELL1") == nullptr;
        std::vector<std::string> done;
        auto note = [&](const char* step, bool holds) {
            if (holds)
                done.push_back(step);
        };
        note("timer stopped", !frame->GetTimer().IsRunning());
        note("engine stopped", engine->GetState() == EngineStateStopped);
        note("engine no longer observed", engine->CountObservers() == engineObservers - 1);
        // The channels are the control room's: they can only be read before
        // its shutdown, which the cells must not outlast as observers.
        bool cellsDetached = true;
        for (std::size_t i = 0; i < cellChannels.size() && !roomShut; ++i)
            cellsDetached = cellsDetached && cellChannels[i]->CountObservers() == cellObservers[i] - 1;
        note("cells detached", roomShut || cellsDetached);
        note("tempo switcher shut down", PVTempoSwitcher::GetInstance()->GetTapChannel() == nullptr);
        note("transition switcher shut down", TransitionSwitcher::GetInstance()->GetChannel() == nullptr);
        note("control room shut down", roomShut);
        note("preferences saved", preferencesSaved);
        note("zone forgotten", InformationManager::GetInstance()->GetZone() == nullptr);
        note("splash closed", PVSplashScreen::GetInstance()->GetWidget() == nullptr);
        return done;
    }

    // Appends the steps that Done lists and no earlier point did.
    void Record(const std::string& point)
    {
        std::vector<std::string> fresh;
        for (const std::string& step : Done())
            if (std::find(seen.begin(), seen.end(), step) == seen.end()) {
                fresh.push_back(step);
                seen.push_back(step);
            }
        recorded.push_back({point, fresh});
    }

    // Boots on a fake clock, which the window's waits move on when advance
    // is set; otherwise they sleep for real, giving the command's thread time.
    void StartOnFakeClock(bool advance)
    {
        ASSERT_NO_FATAL_FAILURE(StartUpOnFakeClock());
        // No render thread: the close's waits are all the long command's.
        ASSERT_TRUE(EngineAdapter::GetInstance()->Stop());
        if (advance)
            EngineAdapter::SetSleeper([this](std::uint32_t ms) { (*clock)->Advance(ms); });
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        EngineAdapter::SetSleeper(nullptr);
        UnattendedRun::SetCloseAfterSeconds(-1);
    }
    // The window's timer going off, through the window's own handlers.
    void TimerFires()
    {
        wxTimerEvent event(frame->GetTimer());
        frame->GetEventHandler()->ProcessEvent(event);
    }

    std::atomic<bool> cancelled{false};
    std::function<void()> onAudioStop;
    std::function<void()> onPreferences;
    bool preferencesSaved = false;
    int engineObservers = 0;
    std::vector<Channel*> cellChannels;
    std::vector<int> cellObservers;
    std::vector<std::string> seen;
    std::vector<std::pair<std::string, std::vector<std::string>>> recorded;
};

} // namespace

TEST_F(MainWindowClose, TheStepsRunInOrderAndLetGoOfEverythingBeforeTheControlRoomGoes)
{
    StartWithProbes();
    EngineAdapter* engine = EngineAdapter::GetInstance();
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }));
    frame->GetTimer().Start(MyFrame::kTickMs);
    // What the close has to let go of is there to begin with.
    ASSERT_NE(PVTempoSwitcher::GetInstance()->GetAudioInput(), nullptr) << "the probe input";
    ASSERT_NE(PVTempoSwitcher::GetInstance()->GetTapChannel(), nullptr);
    ASSERT_NE(TransitionSwitcher::GetInstance()->GetChannel(), nullptr);
    ASSERT_NE(InformationManager::GetInstance()->GetZone(), nullptr);
    ASSERT_NE(PVSplashScreen::GetInstance()->GetWidget(), nullptr);
    for (const char* name : kCells) {
        Channel* channel = ControlRoom::GetInstance()->FindChannel(Wide(name));
        ASSERT_NE(channel, nullptr) << name;
        cellChannels.push_back(channel);
        cellObservers.push_back(channel->CountObservers());
    }
    engineObservers = engine->CountObservers();
    EXPECT_TRUE(Done().empty());

    onAudioStop = [&] { Record("the tempo switcher stops its input"); };
    onPreferences = [&] {
        preferencesSaved = true;
        Record("the preferences file is written");
    };
    EXPECT_TRUE(frame->Close());
    onAudioStop = nullptr;
    onPreferences = nullptr;
    Record("the close has returned");
    frame = nullptr; // destroyed by its close
    PumpPending();

    using Points = std::vector<std::pair<std::string, std::vector<std::string>>>;
    EXPECT_EQ(recorded, (Points{
                            {"the tempo switcher stops its input",
                             {"timer stopped", "engine stopped", "engine no longer observed", "cells detached",
                              "tempo switcher shut down"}},
                            {"the preferences file is written",
                             {"transition switcher shut down", "control room shut down", "preferences saved"}},
                            {"the close has returned", {"zone forgotten", "splash closed"}},
                        }));
}

// A close that cannot write the preferences says so in the log, with the
// file and the reason. The folder turns read-only once the log is open and
// before the engine starts.
TEST_F(MainWindowClose, APreferencesSaveThatFailsAtTheCloseIsLoggedWithTheFileAndTheReason)
{
    ScopedEnvironment noInput("PAVO_AUDIO_INPUT", "none");
    ASSERT_TRUE(Boot());
    const std::string prefs = ConfigFolder() + "/Pavo";
    SysFileSystem::Install(new ReadOnlyFolderFileSystem(Wide(prefs)));
    ASSERT_TRUE(RunStartupEvent());
    EXPECT_TRUE(frame->Close());
    frame = nullptr; // destroyed by its close
    PumpPending();
    const std::string wanted =
        "Error: the preferences could not be saved to " + prefs + "/Pavo_preferences.xml: " + std::strerror(EACCES);
    bool logged = false;
    for (const std::string& line : LogLines(LogFile()))
        logged = logged || line.find(wanted) != std::string::npos;
    EXPECT_TRUE(logged) << wanted;
    SysFileSystem::Install(new WXWSysFileSystem);
}

// A settings folder on a full disk from the start: the log goes to standard
// error after one line that says why, the artist gets the box, and the
// failed save at the close is on standard error too.
TEST_F(MainWindowClose, AFullSettingsFolderIsSaidOnStandardErrorAndInABoxAndSoIsTheFailedSave)
{
    ScopedEnvironment noInput("PAVO_AUDIO_INPUT", "none");
    const std::string prefs = ConfigFolder() + "/Pavo";
    Dialogs().AnswerMessage(wxOK); // the settings folder's box
    ::testing::internal::CaptureStderr();
    const bool booted =
        Boot({L"pavo"}, [&] { SysFileSystem::Install(new FullFolderFileSystem(Wide(prefs))); });
    const bool started = booted && RunStartupEvent();
    if (frame && frame->Close())
        frame = nullptr; // destroyed by its close
    PumpPending();
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started);
    EXPECT_EQ(frame, nullptr);
    const std::string full = std::strerror(ENOSPC);
    EXPECT_NE(said.find("log.txt cannot be written (" + full + "): the log goes to standard error"), std::string::npos)
        << said;
    EXPECT_NE(said.find("LOG: Error: the preferences could not be saved to " + prefs + "/Pavo_preferences.xml: " +
                        full),
              std::string::npos)
        << said;
    const std::vector<std::string> boxes = Dialogs().Messages();
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const std::string& box) {
        return box.find("The settings folder " + prefs) == 0 && box.find("(" + full + ")") != std::string::npos;
    })) << testing::PrintToString(boxes);
    SysFileSystem::Install(new WXWSysFileSystem);
}

// A step of the close that throws (here the tempo switcher's input, with
// something that is no standard exception, as a library may throw) is
// logged, and the preferences are written all the same.
TEST_F(MainWindowClose, AnErrorThrownDuringTheCloseIsLoggedAndThePreferencesAreStillSaved)
{
    StartWithProbes();
    onAudioStop = [] { throw 42; };
    onPreferences = [&] { preferencesSaved = true; };
    EXPECT_NO_THROW(frame->Close());
    onAudioStop = nullptr;
    onPreferences = nullptr;
    frame = nullptr; // destroyed by its close
    PumpPending();
    EXPECT_TRUE(preferencesSaved);
    const std::string wanted =
        "ERROR: the close met an error (an unknown error); the preferences are saved all the same";
    bool logged = false;
    for (const std::string& line : LogLines(LogFile()))
        logged = logged || line.find(wanted) != std::string::npos;
    EXPECT_TRUE(logged) << wanted;
}

namespace {

// Closes the window while the command runs, on the fake clock.
void CloseDuring(MainWindowClose& test, EndlessCommand* command, bool advance)
{
    test.StartOnFakeClock(advance);
    test.frame->PostLongCommand(command);
    const std::uint32_t before = (*test.clock)->GetMilliseconds();
    EXPECT_TRUE(test.frame->Close());
    test.frame = nullptr; // destroyed by its close
    PumpPending();
    EXPECT_TRUE(test.cancelled.load());
    const std::uint32_t waited = (*test.clock)->GetMilliseconds() - before;
    EXPECT_LE(waited, EngineAdapter::kStopLimitMs + EngineAdapter::kStopPollMs);
}

constexpr const wchar_t* kGaveUp = L"ERROR: the project load did not end in time; the window closes without it";

} // namespace

TEST_F(MainWindowClose, ACloseDuringALongCommandCancelsIt)
{
    auto* command = new EndlessCommand(true, cancelled);
    CloseDuring(*this, command, false);
    EXPECT_FALSE(trace->Has(kGaveUp));
}

TEST_F(MainWindowClose, ACloseGivesUpALongCommandThatRunsOnAfterTheEnginesStopLimit)
{
    auto* command = new EndlessCommand(false, cancelled);
    const std::uint32_t before = 5000;
    CloseDuring(*this, command, true);
    EXPECT_TRUE(trace->Has(kGaveUp));
    EXPECT_GE((*clock)->GetMilliseconds() - before, EngineAdapter::kStopLimitMs);
    // The given-up command was kept for its thread, which ends now.
    command->Release();
    while (!command->HasFinished())
        std::this_thread::yield();
}

// The unattended close comes at a tick, and the timer also fires in a modal
// loop: with a camera's set-up page open over the window, the window stays
// until the page has ended, and the next tick after it closes the window.
TEST_F(MainWindowClose, AnUnattendedCloseWaitsUntilACameraSetUpPageOverTheWindowHasEnded)
{
    ScopedEnvironment noInput("PAVO_AUDIO_INPUT", "none");
    ASSERT_TRUE(Boot());
    ASSERT_TRUE(RunStartupEvent());
    UnattendedRun::SetCloseAfterSeconds(0);
    // Written by the close alone from here on.
    std::filesystem::remove(PreferencesFile());
    bool closedUnderThePage = false;
    bool pageShown = false;
    {
        ScriptedModalHook hook;
        hook.Show([&](wxDialog& page) {
            pageShown = page.IsModal() && page.GetParent() == frame;
            TimerFires();
            PumpPending();
            closedUnderThePage = wxTheApp->IsScheduledForDestruction(frame) || frame->IsBeingDeleted();
            page.EndModal(wxID_CANCEL);
        });
        CameraPageModel model;
        model.camera = L"Desk";
        model.inputs = {dshow::CaptureInput{}};
        EXPECT_FALSE(ShowCameraPageDialog(3, model, frame));
    }
    EXPECT_TRUE(pageShown);
    EXPECT_FALSE(closedUnderThePage);
    EXPECT_FALSE(std::filesystem::exists(PreferencesFile()));

    TimerFires();
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
    frame = nullptr; // destroyed by its close
    PumpPending();
    EXPECT_TRUE(std::filesystem::exists(PreferencesFile()));
}

namespace {

// Exit statuses of the close's run in its own process, each naming what
// went wrong there.
constexpr int kClosedTooLate = 3, kNoPreferences = 4, kExitWentOn = 5;

} // namespace

// A render thread that never stops: the close gives up on it at the stop's
// limit and writes the preferences, and the exit that follows ends the
// process at once, with the fault's status, instead of waiting for the
// thread again and taking down what it still uses. Run in a process of its
// own, which the exit ends.
TEST_F(MainWindowClose, ACloseWithARenderThreadThatNeverStopsEndsAfterOneStopLimit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto closeAndExit = [this] {
        ScopedEnvironment noInput("PAVO_AUDIO_INPUT", "none");
        if (!Boot({L"pavo"}, [this] { clock.emplace(5000); }) || !RunStartupEvent())
            std::_Exit(2);
        EngineAdapter* engine = EngineAdapter::GetInstance();
        engine->Stop();
        HeldRenderThread held(**clock);
        engine->Start();
        PumpUntil([&] { return engine->GetState() == EngineStateRunning; });
        held.Hold();
        std::filesystem::remove(PreferencesFile());
        const std::uint32_t before = (*clock)->GetMilliseconds();
        frame->Close();
        frame = nullptr; // destroyed by its close
        PumpPending();
        if ((*clock)->GetMilliseconds() - before > EngineAdapter::kStopLimitMs + EngineAdapter::kStopPollMs)
            std::_Exit(kClosedTooLate);
        if (!std::filesystem::exists(PreferencesFile()))
            std::_Exit(kNoPreferences);
        (*app)->OnExit();
        std::_Exit(kExitWentOn);
    };
    EXPECT_EXIT(closeAndExit(), ::testing::ExitedWithCode(1), "");
}
