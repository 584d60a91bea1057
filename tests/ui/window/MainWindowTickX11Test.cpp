// The main window's tick on a fake clock and fake free memory: the decks'
// sound volumes from the crossfader, the engine restart after a failed start
// or a lost device, the purges, the status line, and a load posted in the
// tick that restarted the engine.
#include "tests/ui/MainWindowFixture.h"

#include "control/ControlRoom.h"
#include "core/FourCC.h"
#include "core/system/System.h"
#include "core/Variable.h"
#include "core/system/W32System.h"
#include "engine/project/Bank.h"
#include "engine/Cell.h"
#include "engine/EngineAdapter.h"
#include "engine/project/LoadProjectCommand.h"
#include "engine/project/LongCommand.h"
#include "engine/project/ProjectGuard.h"
#include "engine/Preferences.h"
#include "engine/project/Project.h"
#include "tests/support/FakeOutputMonitors.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/FakeVisualSource.h"
#include "tests/support/HeldRenderThread.h"
#include "tests/support/RecordingMoviePlayer.h"
#include "tests/support/RecordingTrace.h"
#include "tests/support/ScriptedDisplayer.h"
#include "ui/PVApplication.h"

#include <wx/statusbr.h>

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <memory>
#include <regex>

namespace {

// The system service with free memory the test scripts: each question takes
// the next answer, the last one repeating.
class ScriptedMemorySystem : public W32System {
public:
    int GetFreeMemoryMB() override
    {
        const int answer = answers.empty() ? 1000 : answers.front();
        if (answers.size() > 1)
            answers.pop_front();
        return answer;
    }
    std::deque<int> answers;
};

// A long command that runs until the test lets it end.
class HeldCommand : public LongCommand {
public:
    void Release() { m_release.set_value(); }

protected:
    bool Run() override
    {
        m_released.wait();
        return true;
    }

private:
    std::promise<void> m_release;
    std::shared_future<void> m_released = m_release.get_future().share();
};

struct MainWindowTick : MainWindowFixture {
    void StartUp()
    {
        ASSERT_NO_FATAL_FAILURE(StartUpOnFakeClock());
        // The system service too, while the render thread is stopped.
        EngineAdapter* engine = EngineAdapter::GetInstance();
        engine->Stop();
        memory = new ScriptedMemorySystem;
        memory->SetMainWindow(frame);
        System::Install(memory);
        engine->Start();
    }
    void SetPurges(std::int32_t minutes, std::int32_t megabytes)
    {
        PreferencesData data = Preferences::GetInstance()->GetData();
        data.autoPurgeTimer = minutes;
        data.autoPurgeMemory = megabytes;
        Preferences::GetInstance()->SetData(data);
    }
    int Purges() const { return trace->Count(L"Purging visuals..."); }
    void SetCrossfader(float x) { ControlRoom::GetInstance()->FindVariable(MakeFourCC("MXAB"))->SetValue(x); }
    Pavo::Cell* ProjectCell(int bank, int cell)
    {
        IteratorPtr<Bank> banks(Project::GetInstance()->CreateIterator());
        for (int i = 0; i < bank; ++i)
            banks->Next();
        return banks->Current()->GetCell(cell);
    }

    // Destroyed after the close has stopped the engine.
    std::unique_ptr<HeldRenderThread> held;
    ScriptedMemorySystem* memory = nullptr; // owned by the system slot
};

} // namespace

TEST_F(MainWindowTick, TheCrossfaderSetsTheDecksMovieVolumes)
{
    StartUp();
    EngineAdapter* engine = EngineAdapter::GetInstance();
    engine->Stop();
    RecordingMoviePlayer movieA(L"a.mov"), movieB(L"b.mov");
    FakeVisualSource still;
    Pavo::Cell* cellA = ProjectCell(0, 0);
    Pavo::Cell* cellB = ProjectCell(1, 0);

    const struct {
        const char* name;
        VisualSource* a;
        VisualSource* b;
        float x;
        std::vector<float> volumesA, volumesB;
    } cases[] = {
        {"one movie on both decks", &movieA, &movieA, 0.2f, {1.0f}, {}},
        {"crossfader at 0", &movieA, &movieB, 0.0f, {1.0f}, {0.0f}},
        {"crossfader at 1", &movieA, &movieB, 1.0f, {0.0f}, {1.0f}},
        {"a still on deck A", &still, &movieB, 0.25f, {}, {0.25f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        movieA.ClearRecords();
        movieB.ClearRecords();
        cellA->SetVisual(c.a);
        cellB->SetVisual(c.b);
        engine->TriggerCell(0, cellA);
        engine->TriggerCell(1, c.a == c.b ? cellA : cellB);
        SetCrossfader(c.x);
        Tick();
        EXPECT_EQ(movieA.volumes, c.volumesA);
        EXPECT_EQ(movieB.volumes, c.volumesB);
    }
    engine->StopDeck(0);
    engine->StopDeck(1);
    cellA->ClearVisual();
    cellB->ClearVisual();
}

TEST_F(MainWindowTick, AFailedStartIsReportedAndTheEngineStartsAgainWindowed)
{
    ASSERT_TRUE(Boot());
    ScriptedDisplayers displayers;
    displayers.inError = true;
    ASSERT_TRUE(RunStartupEvent());
    ASSERT_TRUE(PumpUntil([&] { return frame->IsRestartRequested(); }));
    EngineAdapter* engine = EngineAdapter::GetInstance();
    EXPECT_EQ(engine->GetState(), EngineStateFailed);

    displayers.inError = false;
    Dialogs().AnswerMessage(wxOK);
    Tick();
    ASSERT_EQ(Dialogs().GetShown().size(), 1u);
    EXPECT_EQ(Dialogs().GetShown()[0].message, "The engine failed to start, please check the display preferences.");
    EXPECT_EQ(Dialogs().GetShown()[0].caption, "Pavo 1.5");
    EXPECT_EQ(Dialogs().GetShown()[0].style, wxOK | wxICON_ERROR);
    EXPECT_FALSE(frame->IsRestartRequested());
    EXPECT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }));
    EXPECT_FALSE(engine->IsFullScreen());
    engine->Stop();
}

TEST_F(MainWindowTick, ALostDeviceRestartsTheEngineAndSkipsTheRestOfThatTick)
{
    StartUp();
    EngineAdapter* engine = EngineAdapter::GetInstance();
    engine->Stop();
    FakeOutputMonitors monitors(2);
    ScriptedDisplayers displayers;
    SetPurges(1, 0);
    for (const bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "not exclusive");
        PreferencesData data = Preferences::GetInstance()->GetData();
        data.exclusiveMode = exclusive;
        data.selectedMonitor = L"2- Fake 2";
        Preferences::GetInstance()->SetData(data);
        displayers.lostOnPresent = displayers.presents + 2;
        engine->SetOutputMode(true, nullptr);
        engine->Start();
        ASSERT_TRUE(PumpUntil([&] { return frame->IsRestartRequested(); }));
        displayers.lostOnPresent = 0;
        frame->GetStatusBar()->SetStatusText("before", 0);
        (*clock)->Advance(61000);
        const int purges = Purges();
        Tick();
        EXPECT_EQ(engine->IsFullScreen(), !exclusive);
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "before");
        EXPECT_EQ(Purges(), purges);
        EXPECT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }));
        engine->Stop();
    }
    engine->SetOutputMode(false, nullptr);
}

TEST_F(MainWindowTick, PurgesComeOnTimeAndOnLowMemoryButNotDuringALoad)
{
    StartUp();
    // No purge of either kind while both are off.
    SetPurges(0, 0);
    memory->answers = {1};
    (*clock)->Advance(3600 * 1000);
    Tick();
    EXPECT_EQ(Purges(), 0);

    // Timed: the first m minutes after the program clock started, then
    // every m minutes after the last one.
    // The same fake clock is set back, since the engine's threads keep reading it.
    (*clock)->Set(0);
    TimeService::GetInstance()->Restart();
    SetPurges(2, 0);
    const struct {
        std::uint32_t advanceMs;
        int purges;
    } timed[] = {{119000, 0}, {2000, 1}, {60000, 1}, {61000, 2}};
    for (const auto& t : timed) {
        (*clock)->Advance(t.advanceMs);
        Tick();
        EXPECT_EQ(Purges(), t.purges);
    }

    // Low memory: a purge that helps stays armed; one that does not disarms it.
    trace->Clear();
    SetPurges(0, 100);
    memory->answers = {50, 200};
    Tick();
    EXPECT_EQ(Purges(), 1);
    EXPECT_TRUE(frame->IsLowMemoryPurgeArmed());
    memory->answers = {50};
    Tick();
    EXPECT_EQ(Purges(), 2);
    EXPECT_FALSE(frame->IsLowMemoryPurgeArmed());
    Tick();
    EXPECT_EQ(Purges(), 2);

    // During a long command neither runs.
    trace->Clear();
    SetPurges(1, 0);
    auto* held = new HeldCommand;
    frame->PostLongCommand(held);
    (*clock)->Advance(3600 * 1000);
    Tick();
    EXPECT_EQ(Purges(), 0);
    EXPECT_FALSE(frame->IsEnabled());
    held->Release();
    ASSERT_TRUE(TickUntil([&] { return !frame->GetLongCommand(); }));
    EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(MainWindowTick, ALoadPostedInTheTickThatRestartedTheEngineStopsItAgain)
{
    StartUp();
    EngineAdapter* engine = EngineAdapter::GetInstance();
    EXPECT_TRUE(std::regex_match(
        (Tick(), frame->GetStatusBar()->GetStatusText(0).utf8_string()),
        std::regex(R"(controller offline, graph:\d+\.\d{3}, total:\d+\.\d{3}, bpm:\d+\.\d{3})")));

    // A lost surface and a pending load meet in one tick.
    SurfaceLostEvent lost;
    frame->Update(engine, &lost);
    frame->OpenProjectFile(DemoProject());
    Tick();
    ASSERT_NE(frame->GetLongCommand(), nullptr);
    EXPECT_EQ(frame->GetProjectPath(), DemoProject());
    EXPECT_EQ(frame->GetTitle(), "Demo.pavo - Sorvex Pavo 1.5");
    EXPECT_EQ(engine->GetState(), EngineStateStopped);
    EXPECT_FALSE(frame->IsEnabled());
    ASSERT_TRUE(TickUntil([&] { return !frame->GetLongCommand(); }));
    EXPECT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }));
}

TEST_F(MainWindowTick, AStopThatGaveUpLeavesTheProjectAloneUntilTheRenderThreadHasEnded)
{
    StartUp();
    EngineAdapter* engine = EngineAdapter::GetInstance();
    ASSERT_TRUE(engine->Stop());
    held = std::make_unique<HeldRenderThread>(**clock);
    engine->Start();
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }));
    Modify();
    Pavo::Cell* cell = ProjectCell(0, 0);
    held->Hold();

    // A new set: its stop gives up, and nothing of the old set is deleted.
    Dialogs().AnswerMessage(wxNO);
    wxCommandEvent command;
    frame->OnNew(command);
    EXPECT_EQ(engine->GetState(), EngineStateStopping);
    EXPECT_TRUE(frame->IsOutputStuck());
    EXPECT_TRUE(PVApplication::GetInstance()->IsModified());
    EXPECT_NE(cell->GetEffect(), nullptr);
    EXPECT_TRUE(trace->Has(L"ERROR: the render thread did not stop"));
    EXPECT_EQ(trace->Count(L"ERROR: the output is stuck: the render thread has not stopped; the engine starts again "
                           L"once it has"),
              1);
    // Then a load: it waits as well, the window saying why.
    Dialogs().AnswerMessage(wxNO);
    frame->OpenProjectFile(DemoProject());
    Tick();
    Tick();
    EXPECT_TRUE(frame->IsLoadPending());
    EXPECT_EQ(frame->GetLongCommand(), nullptr);
    EXPECT_FALSE(LoadProjectCommand::IsLoading());
    EXPECT_TRUE(PVApplication::GetInstance()->IsModified());
    EXPECT_NE(cell->GetEffect(), nullptr);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "OUTPUT STUCK: the render thread has not stopped");
    EXPECT_EQ(engine->GetState(), EngineStateStopping);

    // Once the thread has ended, a tick completes the stop, clears the set,
    // runs the load, and the engine plays again.
    held->Release();
    ASSERT_TRUE(TickUntil([&] { return !frame->IsOutputStuck(); }));
    EXPECT_TRUE(trace->Has(L"The render thread has ended: the output runs again"));
    ASSERT_TRUE(TickUntil([&] { return !frame->GetLongCommand(); }));
    EXPECT_FALSE(ProjectGuard::IsBusy());
    EXPECT_EQ(frame->GetTitle(), "Demo.pavo - Sorvex Pavo 1.5");
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }));
    Tick();
    EXPECT_NE(frame->GetStatusBar()->GetStatusText(0), "OUTPUT STUCK: the render thread has not stopped");
}
