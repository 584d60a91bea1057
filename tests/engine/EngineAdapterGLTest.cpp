// The engine's life on the software GL: every way the start can fail, a lost
// device full screen and windowed, stopping in every state, a render thread
// that never ends, cells triggered before and during the start, and the
// pace of the frame loop. The clock is fake: the engine's sleep steps it,
// and the render thread parks in its sleep once a test has seen enough
// fake time, until it is asked to stop.
#include "core/ApplicationBase.h"
#include "core/Memory.h"
#include "core/system/SysThread.h"
#include "core/pixels/W32BlitterService.h"
#include "core/system/WXWSysThreadExecuter.h"
#include "gpu/display/DisplayerService.h"
#include "gpu/GPUResourceService.h"
#include "gpu/targets/RenderTargetPool.h"
#include "gpu/Service.h"
#include "platform/d3d9/TestControls.h"
#include "tests/engine/EngineAdapterFixture.h"
#include "tests/support/FakeOutputMonitors.h"
#include "tests/support/FakeVisualSource.h"
#include "tests/support/IdleApplication.h"
#include "tests/support/ScriptedDisplayer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// Counts the main-thread work that Stop serves while it waits.
class CountingApplication : public IdleApplication {
public:
    bool ProcessMainThreadWork() override
    {
        ++served;
        return false;
    }
    std::atomic<int> served{0};
};

// A transition whose GPU set-up fails, or waits at a gate the test opens.
class GatedTransition : public RecordingTransition {
public:
    bool CreateGPUResources(GPU::Renderer*) override
    {
        if (gate)
            gate();
        return !fail;
    }
    bool fail = false;
    std::function<void()> gate;
};

// Deck A's source with switches for a failing set-up or start and a frame
// that does not return until the test lets it.
class FaultySource : public RecordingSourceElement {
public:
    FaultySource(GraphCallLog& log) : RecordingSourceElement("A.src", 0, log) {}
    bool CreateGPUResources(GPU::Renderer* renderer) override
    {
        return !failGpu && RecordingSourceElement::CreateGPUResources(renderer);
    }
    bool Start(const double& t) override { return !failStart && RecordingSourceElement::Start(t); }
    void Process() override
    {
        if (hang) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                hanging = true;
            }
            if (onHang)
                onHang();
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return !hang; });
        }
        RecordingSourceElement::Process();
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        hang = false;
        changed.notify_all();
    }

    bool failGpu = false;
    bool failStart = false;
    std::atomic<bool> hang{false};
    bool hanging = false;
    std::function<void()> onHang;  // tells the test, outside the element's lock
    std::mutex mutex;
    std::condition_variable changed;
};

// The recording elements, with FaultySource as deck A's source.
class FaultyElementFactory : public PVGraphElementFactory {
public:
    explicit FaultyElementFactory(RecordingElementFactory& inner) : m_inner(inner) {}
    PVMainOutElement* CreateMainOut() override { return m_inner.CreateMainOut(); }
    PVSourceElement* CreateSource(std::int32_t index) override
    {
        if (index != 0)
            return m_inner.CreateSource(index);
        source = new FaultySource(m_inner.log);
        m_inner.sources[0] = source;
        return source;
    }
    PVFXElement* CreateEffect(std::int32_t index) override { return m_inner.CreateEffect(index); }
    PVMasterFXElement* CreateMasterEffect() override { return m_inner.CreateMasterEffect(); }
    PVBlenderElement* CreateBlender(std::int32_t index) override { return m_inner.CreateBlender(index); }
    PVPreviewElement* CreatePreview() override { return m_inner.CreatePreview(); }
    PVSwitcher* CreateSwitcher() override { return m_inner.CreateSwitcher(); }

    FaultySource* source = nullptr;  // owned by the graph

private:
    RecordingElementFactory& m_inner;
};

struct EngineAdapterGLTest : EngineAdapterFixture, Observer {
    void SetUp() override
    {
        d3d9::test::ResetControls();
        Memory::Install(new WXWMemory);
        BlitterService::Install(new W32BlitterService);
        SysThreadExecuter::Install(new WXWSysThreadExecuter);
        application = new CountingApplication;
        ApplicationBase::Install(application);
        GPU::Service::Install(new GPU::ServiceD3D);
        DeleteSingleton<GPUResourceService>();
        DeleteSingleton<RenderTargetPool>();
        DeleteSingleton<DisplayerService>();
        EngineAdapterFixture::SetUp();
        // What the level probe at boot would have kept of the card.
        GPUCaps caps;
        caps.RenderTargetSupport = true;
        caps.MultitextureUnits = 8;
        caps.NpotTextureSupport = true;
        caps.TextureSizeMax = 4096;
        caps.BlendSubtractSupport = caps.BlendMinMaxSupport = true;
        caps.PixelShaderMajorVersion = caps.VertexShaderMajorVersion = 3;
        GPULevelService::GetInstance()->ApplyCaps(caps);
        PreferencesData data = Preferences::GetInstance()->GetData();
        data.width = 320;
        data.height = 240;
        Preferences::GetInstance()->SetData(data);
        testThread = std::this_thread::get_id();
        EngineAdapter::SetSleeper([this](std::uint32_t ms) { FakeSleep(ms); });
        engine->AddObserver(this);
    }
    void TearDown() override
    {
        if (factory.source)
            factory.source->Release();
        engine->Stop();
        engine->RemoveObserver(this);
        displayers.reset();
        EngineAdapterFixture::TearDown();
        DeleteSingleton<DisplayerService>();
        DeleteSingleton<GPUResourceService>();
        DeleteSingleton<RenderTargetPool>();
        GPU::Service::Uninstall();
        ApplicationBase::Uninstall();
        SysThreadExecuter::Uninstall();
        BlitterService::Uninstall();
        Memory::Uninstall();
        d3d9::test::ResetControls();
    }
    void BuildGraph() override
    {
        PVGraph::SetElementFactory(&factory);
        graph = PVGraph::GetInstance();
        PVGraph::SetElementFactory(nullptr);
    }

    // The engine's sleep. On the render thread it steps the fake clock and
    // parks once the clock reaches parkAt, until a stop is asked for. On this
    // thread (Stop's polls) it wakes whoever waits and steps the clock only
    // when the test wants Stop's limit to pass: the render thread's shutdown
    // takes real time that no fake step may overtake.
    void FakeSleep(std::uint32_t ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (std::this_thread::get_id() == testThread) {
            if (stopPollsAdvance)
                (*clock)->Advance(ms);
            changed.notify_all();
            lock.unlock();
            std::this_thread::yield();
            return;
        }
        (*clock)->Advance(ms);
        ParkIfDue(lock);
    }
    // Render thread: wakes the test and, once the clock reached parkAt, waits
    // for a stop request.
    void ParkIfDue(std::unique_lock<std::mutex>& lock)
    {
        changed.notify_all();
        changed.wait(lock, [&] { return Now() < parkAt || engine->IsStopRequested(); });
    }
    std::uint32_t Now() const { return (*clock)->GetMilliseconds(); }

    void Update(Observable*, ObservableData* data) override
    {
        auto* event = static_cast<EngineAdapterEvent*>(data);
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event->GetType());
        statesSeen.push_back(engine->GetState());
        changed.notify_all();
    }

    // Waits for the render thread to get there; a generous guard turns a
    // hang into a failure.
    bool WaitFor(const std::function<bool()>& done)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), done);
    }
    int Count(EngineAdapterEventType type)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return int(std::count(events.begin(), events.end(), type));
    }
    bool Parked()
    {
        return WaitFor([&] { return Now() >= parkAt; });
    }
    // Starts, lets the loop run for fake milliseconds and stops.
    void RunFor(std::uint32_t ms)
    {
        parkAt = Now() + ms;
        engine->Start();
        ASSERT_TRUE(Parked());
        engine->Stop();
    }
    ScriptedDisplayers& Displayers()
    {
        if (!displayers)
            displayers = std::make_unique<ScriptedDisplayers>();
        return *displayers;
    }
    // The shutdown's steps, in the order the render thread announces them.
    static std::vector<std::wstring> AllShutdownLines()
    {
        return {L"closing graph",       L"closing targetpool",        L"closing effect library",
                L"closing transition library", L"closing generator library", L"releasing resources",
                L"deleting displayer",  L"notifying",                 L"finished"};
    }
    // The shutdown steps the trace holds, in its order.
    std::vector<std::wstring> ShutdownLines() const
    {
        const std::vector<std::wstring> steps = AllShutdownLines();
        std::vector<std::wstring> seen;
        for (const std::wstring& line : trace->DebugLines())
            if (std::find(steps.begin(), steps.end(), line) != steps.end())
                seen.push_back(line);
        return seen;
    }

    CountingApplication* application = nullptr;
    FaultyElementFactory factory{elements};
    std::unique_ptr<ScriptedDisplayers> displayers;
    std::thread::id testThread;
    std::mutex mutex;
    std::condition_variable changed;
    bool stopPollsAdvance = false;
    std::uint32_t parkAt = 0;  // fake clock; 0 parks the render thread at its first sleep
    std::vector<EngineAdapterEventType> events;
    std::vector<EngineState> statesSeen;
};

// ---- the start fails

struct FailureCase {
    const char* name;
    std::function<void(EngineAdapterGLTest&)> arrange;
    const wchar_t* line;
    bool shutsDown;  // the render thread got far enough to tear the mix down
};

class EngineAdapterSetUpFailure : public EngineAdapterGLTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EngineAdapterSetUpFailure, LogsFailsReportsTheLostSurfaceAndStillStops)
{
    const FailureCase& c = GetParam();
    c.arrange(*this);
    engine->Start();
    ASSERT_TRUE(WaitFor([&] { return !events.empty(); }));
    EXPECT_EQ(engine->GetState(), EngineStateFailed);
    EXPECT_EQ(Count(EngineAdapterEventSurfaceLost), 1);
    EXPECT_TRUE(trace->Has(c.line)) << "missing: " << std::string(c.line, c.line + wcslen(c.line));

    engine->Stop();
    EXPECT_EQ(engine->GetState(), EngineStateStopped);
    EXPECT_EQ(Count(EngineAdapterEventSurfaceLost), 1);
    EXPECT_EQ(Count(EngineAdapterEventStopped), c.shutsDown ? 1 : 0);
    EXPECT_EQ(ShutdownLines(), c.shutsDown ? AllShutdownLines() : std::vector<std::wstring>{});
    // Nothing of the mix ran.
    EXPECT_FALSE(trace->Has(L"ERROR: the render thread did not stop"));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, EngineAdapterSetUpFailure,
    ::testing::Values(
        FailureCase{"Renderer",
                    [](EngineAdapterGLTest&) {
                        d3d9::test::Controls controls;
                        controls.creationFailure = d3d9::test::CreationFailure::Both;
                        d3d9::test::SetControls(controls);
                    },
                    L"ERROR: Could not create renderer", false},
        FailureCase{"NoDisplayer", [](EngineAdapterGLTest& t) { t.Displayers().refuse = true; },
                    L"ERROR: Could not create displayer", false},
        FailureCase{"DisplayerInError", [](EngineAdapterGLTest& t) { t.Displayers().inError = true; },
                    L"ERROR: Could not create displayer", false},
        FailureCase{"OutOfMemory", [](EngineAdapterGLTest& t) { t.Displayers().outOfMemory = true; },
                    L"ERROR: Could not create displayer: out of memory", false},
        FailureCase{"GpuResources",
                    [](EngineAdapterGLTest&) {
                        d3d9::test::Controls controls;
                        controls.profile.refusedTextureSizes = {{320, 240}};
                        d3d9::test::SetControls(controls);
                    },
                    L"ERROR: Failed initializing GPU resource service", true},
        FailureCase{"TransitionLibrary",
                    [](EngineAdapterGLTest&) {
                        auto* failing = new GatedTransition;
                        failing->fail = true;
                        TransitionLibrary::GetInstance()->AddTransition(failing);
                    },
                    L"ERROR: Failed initializing transition library", true},
        FailureCase{"GraphSetUp", [](EngineAdapterGLTest& t) { t.factory.source->failGpu = true; },
                    L"ERROR: Failed initializing the graph", true},
        FailureCase{"GraphStart", [](EngineAdapterGLTest& t) { t.factory.source->failStart = true; },
                    L"ERROR: Failed starting the graph", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineAdapterGLTest, AThreadThatCannotStartFailsAtOnce)
{
    SysThreadExecuter::Uninstall();
    engine->Start();
    EXPECT_EQ(engine->GetState(), EngineStateFailed);
    EXPECT_EQ(Count(EngineAdapterEventSurfaceLost), 1);
    engine->Stop();
    EXPECT_EQ(engine->GetState(), EngineStateStopped);
    SysThreadExecuter::Install(new WXWSysThreadExecuter);
}

// ---- full screen

TEST_F(EngineAdapterGLTest, FullScreenOpensTheChosenMonitorAtThePreferredSize)
{
    FakeOutputMonitors monitors(2);
    PreferencesData data = Preferences::GetInstance()->GetData();
    data.selectedMonitor = L"2- Fake 2";
    data.exclusiveMode = true;
    Preferences::GetInstance()->SetData(data);
    engine->SetOutputMode(true, nullptr);
    RunFor(100);
    FakeOutputMonitor* second = monitors.At(1);
    ASSERT_EQ(second->requests.size(), 1u);
    EXPECT_FALSE(second->requests[0].switchResolution);
    EXPECT_EQ(second->requests[0].width, 320);
    EXPECT_EQ(second->requests[0].height, 240);
    EXPECT_TRUE(second->requests[0].exclusive);
    EXPECT_TRUE(engine->IsExclusiveMode());
    EXPECT_TRUE(monitors.At(0)->requests.empty());
    // Stop closed the output again.
    EXPECT_EQ(second->stops, 1);
    EXPECT_FALSE(second->IsOpen());
}

TEST_F(EngineAdapterGLTest, FullScreenWithoutAMonitorOrWithAFailingOneDoesNotStart)
{
    engine->SetOutputMode(true, nullptr);
    {
        FakeOutputMonitors none(0);
        engine->Start();
        EXPECT_EQ(engine->GetState(), EngineStateStopped);
    }
    FakeOutputMonitors one(1);
    one.At(0)->failStart = true;
    engine->Start();
    EXPECT_EQ(engine->GetState(), EngineStateStopped);
    EXPECT_TRUE(events.empty());
}

TEST_F(EngineAdapterGLTest, ALostDeviceFullScreenEndsTheThreadButKeepsTheStateUntilStop)
{
    FakeOutputMonitors monitors(1);
    d3d9::test::Controls controls;
    controls.lostOnPresent = 3;  // the empty frame, one pass, then lost
    d3d9::test::SetControls(controls);
    engine->SetOutputMode(true, nullptr);
    parkAt = 0xFFFFFFFF;
    engine->Start();
    ASSERT_TRUE(WaitFor([&] { return events.size() >= 2; }));
    EXPECT_EQ(events, (std::vector<EngineAdapterEventType>{EngineAdapterEventSurfaceLost, EngineAdapterEventStopped}));
    EXPECT_EQ(statesSeen, (std::vector<EngineState>{EngineStateRunning, EngineStateRunning}));
    EXPECT_EQ(engine->GetState(), EngineStateRunning);
    engine->Stop();
    EXPECT_EQ(engine->GetState(), EngineStateStopped);
    EXPECT_EQ(ShutdownLines(), AllShutdownLines());
    EXPECT_EQ(monitors.At(0)->stops, 1);
}

TEST_F(EngineAdapterGLTest, ALostDeviceWindowedComesFromTheDisplayer)
{
    Displayers().lostOnPresent = 4;
    parkAt = 0xFFFFFFFF;
    engine->Start();
    ASSERT_TRUE(WaitFor([&] { return events.size() >= 2; }));
    EXPECT_EQ(events, (std::vector<EngineAdapterEventType>{EngineAdapterEventSurfaceLost, EngineAdapterEventStopped}));
    // The pass that lost the device was the last.
    EXPECT_EQ(displayers->presents.load(), 4);
    EXPECT_EQ(displayers->deleted.load(), 1);
    EXPECT_EQ(engine->GetState(), EngineStateRunning);
    engine->Stop();
    EXPECT_EQ(engine->GetState(), EngineStateStopped);
    EXPECT_EQ(ShutdownLines(), AllShutdownLines());
}

TEST_F(EngineAdapterGLTest, ALostDeviceWhileHandingThePreviewsOverEndsTheThreadToo)
{
    Displayers().lostOnHandOver = 3;
    parkAt = 0xFFFFFFFF;
    engine->Start();
    ASSERT_TRUE(WaitFor([&] { return events.size() >= 2; }));
    EXPECT_EQ(events, (std::vector<EngineAdapterEventType>{EngineAdapterEventSurfaceLost, EngineAdapterEventStopped}));
    // The start's empty frame, then three passes: the third was the last.
    EXPECT_EQ(displayers->handOvers.load(), 3);
    EXPECT_EQ(displayers->presents.load(), 4);
    engine->Stop();
    EXPECT_EQ(engine->GetState(), EngineStateStopped);
}

// ---- starting and stopping

TEST_F(EngineAdapterGLTest, StopWhileStoppedDoesNothing)
{
    trace->Clear();
    engine->Stop();
    EXPECT_EQ(engine->GetState(), EngineStateStopped);
    EXPECT_TRUE(trace->Lines().empty());
    EXPECT_EQ(application->served.load(), 0);
}

TEST_F(EngineAdapterGLTest, AStartWhileRunningIsIgnored)
{
    Displayers();
    parkAt = Now() + 100;
    engine->Start();
    ASSERT_TRUE(Parked());
    engine->Start();
    engine->Stop();
    EXPECT_EQ(displayers->made.load(), 1);
    EXPECT_EQ(trace->Count(L"closing graph"), 1);
    EXPECT_EQ(engine->GetState(), EngineStateStopped);
}

TEST_F(EngineAdapterGLTest, StartThenStopAtOnceAHundredTimes)
{
    Displayers();
    for (int i = 0; i < 100; ++i) {
        engine->Start();
        engine->Stop();
        ASSERT_EQ(engine->GetState(), EngineStateStopped) << "round " << i;
    }
    // Every round made its displayer and shut down: the renderer was only
    // deleted once the thread had finished with it.
    EXPECT_EQ(displayers->made.load(), 100);
    EXPECT_EQ(displayers->deleted.load(), 100);
    EXPECT_EQ(Count(EngineAdapterEventStopped), 100);
    EXPECT_EQ(Count(EngineAdapterEventSurfaceLost), 0);
}

TEST_F(EngineAdapterGLTest, ARenderThreadThatNeverEndsIsGivenUpAfterTheLimit)
{
    Displayers();
    factory.source->hang = true;
    factory.source->onHang = [this] {
        std::lock_guard<std::mutex> lock(mutex);
        changed.notify_all();
    };
    stopPollsAdvance = true;
    parkAt = 0xFFFFFFFF;
    engine->Start();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(factory.source->mutex);
        return factory.source->hanging;
    }));
    EXPECT_FALSE(engine->Stop());
    EXPECT_TRUE(trace->Has(L"ERROR: the render thread did not stop"));
    EXPECT_EQ(engine->GetState(), EngineStateStopping);
    EXPECT_FALSE(engine->CompleteStop()) << "the thread still runs";
    // The main-thread work was served at every poll of the limit.
    EXPECT_EQ(application->served.load(), int(EngineAdapter::kStopLimitMs / EngineAdapter::kStopPollMs));
    // Nothing may start over a thread that still runs.
    engine->Start();
    EXPECT_EQ(engine->GetState(), EngineStateStopping);
    EXPECT_EQ(displayers->made.load(), 1);

    stopPollsAdvance = false;
    factory.source->Release();
    // The stop is completed, without a wait, once the thread has ended.
    ASSERT_TRUE(WaitFor([&] { return engine->HasFinished(); }));
    EXPECT_TRUE(engine->CompleteStop());
    EXPECT_EQ(engine->GetState(), EngineStateStopped);
    EXPECT_EQ(displayers->deleted.load(), 1);
    EXPECT_TRUE(engine->CompleteStop()) << "a stopped engine stays stopped";
    EXPECT_TRUE(engine->Stop());
}

// A stop that gave up while the set-up was slow: the set-up ending later,
// well or badly, leaves the state stopping, and the next stop ends it.
TEST_F(EngineAdapterGLTest, ASetUpThatEndsAfterAStopGaveUpLeavesTheStateStopping)
{
    bool inSetUp = false, released = false;
    auto* gated = new GatedTransition;
    gated->gate = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        inSetUp = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    };
    TransitionLibrary::GetInstance()->AddTransition(gated);
    Displayers();
    for (bool setUpFails : {false, true}) {
        SCOPED_TRACE(setUpFails ? "the set-up fails" : "the set-up succeeds");
        gated->fail = setUpFails;
        inSetUp = released = false;
        parkAt = 0xFFFFFFFF;
        stopPollsAdvance = true;
        engine->Start();
        ASSERT_TRUE(WaitFor([&] { return inSetUp; }));
        engine->Stop();
        EXPECT_EQ(engine->GetState(), EngineStateStopping);
        stopPollsAdvance = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
            changed.notify_all();
        }
        ASSERT_TRUE(WaitUntil([&] { return engine->HasFinished(); }, std::chrono::seconds(60)));
        EXPECT_EQ(engine->GetState(), EngineStateStopping);
        engine->Stop();
        EXPECT_EQ(engine->GetState(), EngineStateStopped);
    }
    // And the engine starts again.
    gated->fail = false;
    parkAt = Now() + 100;
    engine->Start();
    ASSERT_TRUE(Parked());
    EXPECT_EQ(engine->GetState(), EngineStateRunning);
    engine->Stop();
}

// ---- cells and the start

TEST_F(EngineAdapterGLTest, ACellTriggeredWhileStoppedIsAppliedBeforeTheStartsOwnEvents)
{
    FakeVisualSource still;
    still.SetPath(Path(L"/clips/early.png"));
    Pavo::Cell cell;
    cell.SetVisual(&still);
    engine->TriggerCell(0, &cell);
    Displayers();
    RunFor(100);
    const int early = IndexOf("A.src SetVisual /clips/early.png");
    ASSERT_GE(early, 0);
    EXPECT_LT(early, IndexOf("final effect Contrast"));
    EXPECT_LT(early, IndexOf("A.blend transition"));
}

TEST_F(EngineAdapterGLTest, TheFinalEffectIsThePreferredOneOrElseContrast)
{
    PreferencesData data = Preferences::GetInstance()->GetData();
    data.finalFx = L"Wobble";
    Preferences::GetInstance()->SetData(data);
    Displayers();
    RunFor(100);
    data.finalFx = L"No such effect";
    Preferences::GetInstance()->SetData(data);
    RunFor(100);
    EXPECT_LT(IndexOf("final effect Wobble"), IndexOf("final effect Contrast"));
    EXPECT_GE(IndexOf("final effect Wobble"), 0);
}

TEST_F(EngineAdapterGLTest, ACellTriggeredDuringTheSetUpIsKept)
{
    FakeVisualSource first, second;
    first.SetPath(Path(L"/clips/first.png"));
    second.SetPath(Path(L"/clips/second.png"));
    Pavo::Cell before, during;
    before.SetVisual(&first);
    during.SetVisual(&second);
    engine->TriggerCell(0, &before);

    // The transition library's set-up waits until the test has triggered.
    bool inSetUp = false, triggered = false;
    auto* gated = new GatedTransition;
    gated->gate = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        inSetUp = true;
        changed.notify_all();
        changed.wait(lock, [&] { return triggered; });
    };
    TransitionLibrary::GetInstance()->AddTransition(gated);
    Displayers();
    parkAt = Now() + 100;
    engine->Start();
    ASSERT_TRUE(WaitFor([&] { return inSetUp; }));
    EXPECT_EQ(engine->GetState(), EngineStateStarting);
    engine->TriggerCell(0, &during);
    {
        std::lock_guard<std::mutex> lock(mutex);
        triggered = true;
        changed.notify_all();
    }
    ASSERT_TRUE(Parked());
    engine->Stop();
    EXPECT_EQ(engine->GetDeckCell(0), &during);
    std::string last;
    for (const std::string& entry : log())
        if (entry.rfind("A.src SetVisual", 0) == 0)
            last = entry;
    EXPECT_EQ(last, "A.src SetVisual /clips/second.png");
}

TEST_F(EngineAdapterGLTest, TheBackgroundAndMasterEffectSetWhileStoppedArriveWithTheStart)
{
    FakeVisualSource back;
    back.SetPath(Path(L"/clips/back.png"));
    engine->SetBackground(&back);
    engine->SetMasterFX(wobble);
    room->Find("FXM1")->SetValue(0.4f);
    room->Find("FXM2")->SetValue(0.6f);
    Displayers();
    RunFor(100);
    EXPECT_TRUE(Logged("bg SetVisual /clips/back.png"));
    // The defaults went with the change; the start brings the variables' values.
    EXPECT_TRUE(Logged("master params 0.25 0.75"));
    EXPECT_TRUE(Logged("master params 0.40 0.60"));
}

TEST_F(EngineAdapterGLTest, AShortMovieOnADeckReportsPositionZeroWhileRunning)
{
    PlacedMovie shortMovie(L"/clips/short.mov", VisualKindMovie, 0.3, 0.2);
    Pavo::Cell cell;
    cell.SetVisual(&shortMovie);
    engine->TriggerCell(0, &cell);
    Displayers();
    parkAt = Now() + 300;
    engine->Start();
    ASSERT_TRUE(Parked());
    EXPECT_EQ(engine->GetDeckPosition(0), 0.0f);
    engine->Stop();
}

// ---- the pace of the frame loop

struct PaceCase {
    const char* name;
    bool fullScreen;
    std::uint32_t passMs;  // fake time each pass takes
    int passesPerSecond;
    bool handedOver;  // each pass hands its previews over in its own period
};

class EngineAdapterPace : public EngineAdapterGLTest, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(EngineAdapterPace, TheLoopSleepsOutTheRestOfItsPeriodAfterHandingThePreviewsOver)
{
    const PaceCase& c = GetParam();
    FakeOutputMonitors monitors(1);
    engine->SetOutputMode(c.fullScreen, nullptr);
    ScriptedDisplayers& scripted = Displayers();
    // The first presentation is the start's empty frame.
    // A pass slower than the period does not sleep: it parks here instead.
    scripted.onPresent = [&](int number) {
        if (number == 1)
            return;
        (*clock)->Advance(c.passMs);
        std::unique_lock<std::mutex> lock(mutex);
        ParkIfDue(lock);
    };
    parkAt = Now() + 1000;
    engine->Start();
    ASSERT_TRUE(Parked());
    const int passes = scripted.presents.load() - 1;
    const int handOvers = scripted.handOvers.load();
    // On past the first second's window: the graph's figure is the rate of
    // a pass's own work, the presentation's wait for its pictures included.
    {
        std::lock_guard<std::mutex> lock(mutex);
        parkAt = Now() + 200;
    }
    changed.notify_all();
    ASSERT_TRUE(Parked());
    float graphRate = 0.0f, loopRate = 0.0f;
    engine->GetFrameRates(graphRate, loopRate);
    engine->Stop();
    EXPECT_NEAR(passes, c.passesPerSecond, 1);
    // A pass that has used up its period leaves its previews to the next
    // presentation, so that the card may finish them meanwhile.
    EXPECT_NEAR(handOvers, c.handedOver ? passes : 0, 1);
    // Never above what the output shows: one frame a period.
    const float period = c.fullScreen ? 10.0f : 30.0f;
    EXPECT_NEAR(graphRate, c.passMs ? std::min(1000.0f / c.passMs, 1000.0f / period) : 0.0f, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Outputs, EngineAdapterPace,
                         ::testing::Values(PaceCase{"Windowed", false, 5, 33, true},
                                           PaceCase{"WindowedInstant", false, 0, 33, true},
                                           PaceCase{"FullScreen", true, 3, 100, true},
                                           PaceCase{"FullScreenInstant", true, 0, 100, true},
                                           PaceCase{"SlowerThanThePeriod", false, 50, 20, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- two threads at once (meant for the ThreadSanitizer build)

TEST_F(EngineAdapterGLTest, ChangesPositionsAndObserversWhileFramesRun)
{
    PlacedMovie movie(L"/clips/long.mov", VisualKindMovie, 10, 4);
    FakeVisualSource still;
    still.SetPath(Path(L"/clips/still.png"));
    Pavo::Cell cells[2];
    cells[0].SetVisual(&movie);
    cells[1].SetVisual(&still);
    ScriptedDisplayers& scripted = Displayers();
    parkAt = 0xFFFFFFFF;
    engine->Start();
    ASSERT_TRUE(WaitFor([&] { return scripted.presents.load() > 2; }));

    struct Silent : Observer {
        void Update(Observable*, ObservableData*) override {}
    } silent;
    // Each round waits for the render thread to present again, so the
    // changes land between and during real frames.
    for (int round = 0; round < 50; ++round) {
        const int seen = scripted.presents.load();
        engine->TriggerCell(round % 2, &cells[round % 2]);
        engine->TriggerCell(round % 2, &cells[round % 2]);
        engine->SetMasterFX(round % 3 ? wobble : nullptr);
        engine->SetTransition(transition);
        engine->SetBackground(round % 2 ? &still : nullptr);
        engine->AddObserver(&silent);
        engine->GetDeckPosition(0);
        engine->RemoveObserver(&silent);
        ASSERT_TRUE(WaitFor([&] { return scripted.presents.load() > seen; }));
    }
    engine->Stop();
    EXPECT_EQ(engine->GetState(), EngineStateStopped);
}

} // namespace
