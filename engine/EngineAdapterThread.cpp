// Starting and stopping the engine, and the render thread's life: set-up,
// initial events, the paced frame loop and the shutdown.
#include "engine/EngineAdapter.h"

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "core/ApplicationBase.h"
#include "core/FourCC.h"
#include "core/system/SysTime.h"
#include "core/ExceptionText.h"
#include "core/Trace.h"
#include "core/Variable.h"
#include "effects/EffectLibrary.h"
#include "effects/transitions/TransitionLibrary.h"
#include "effects/transitions/TransparencyTransitionEffect.h"
#include "engine/Cell.h"
#include "engine/GeneratorGpuResources.h"
#include "engine/graph/PVGraph.h"
#include "engine/graph/PVGraphEvent.h"
#include "engine/graph/PVSourceElement.h"
#include "engine/Preferences.h"
#include "gpu/display/Displayer.h"
#include "gpu/display/DisplayerService.h"
#include "gpu/GPUResourceService.h"
#include "gpu/display/Monitor.h"
#include "gpu/display/PointwisePasses.h"
#include "gpu/display/MonitorService.h"
#include "gpu/textures/BitmapTexturePool.h"
#include "gpu/targets/RenderTargetPool.h"
#include "gpu/Renderer.h"
#include "gpu/Service.h"
#include "sources/MainThreadWork.h"
#include "sources/MoviePlayer.h"

#include <wx/frame.h>
#include <wx/window.h>

#include <memory>

namespace {

constexpr std::uint32_t kFullScreenPeriodMs = 10;
constexpr std::uint32_t kWindowedPeriodMs = 30;
// Movies this short, or shorter, always report position 0.
constexpr double kShortestPositionedMovie = 0.4;

float VariableValue(FourCC id)
{
    const Variable* variable = ControlRoom::GetInstance()->FindVariable(id);
    return variable ? variable->GetValue() : 0.0f;
}

// Keeps the object only when it was made without an error.
template <class T> T* KeepIfSound(T* object)
{
    if (object && object->errorFlag) {
        delete object;
        return nullptr;
    }
    return object;
}

// The render thread moves the state on only from starting: once a stop has
// asked it to end, even one that gave up waiting, the state is the stop's.
void LeaveStarting(std::atomic<EngineState>& state, EngineState next)
{
    EngineState starting = EngineStateStarting;
    state.compare_exchange_strong(starting, next);
}

} // namespace

// ---- user-interface thread

bool EngineAdapter::OpenOutput(std::int32_t width, std::int32_t height)
{
    MonitorService* monitors = MonitorService::Get();
    if (m_fullScreen) {
        Monitor* monitor = monitors ? monitors->FindMonitorByName(Preferences::GetInstance()->GetSelectedMonitor())
                                    : nullptr;
        if (!monitor)
            return false;
        FullScreenRequest request;
        request.switchResolution = false;
        request.width = width;
        request.height = height;
        request.exclusive = m_exclusive;
        // Opening the output window takes the keyboard focus.
        wxWindow* focus = wxWindow::FindFocus();
        if (!monitor->StartFullScreen(request))
            return false;
        const DisplayProperties* properties = monitor->GetDisplayProperties();
        if (!properties) {
            monitor->StopFullScreen();
            return false;
        }
        m_outputTarget = *properties;
        m_monitor = monitor;
        ApplicationBase* application = ApplicationBase::Get();
        if (!focus && application)
            focus = application->GetFrame();
        if (focus)
            focus->SetFocus();
        return true;
    }
    DisplayProperties target;
    if (m_outputWindow && monitors) {
        const std::unique_ptr<DisplayProperties> properties(monitors->GetDisplayProperties(m_outputWindow));
        if (properties)
            target = *properties;
    }
    // Without an output window the mix is rendered off screen.
    if (!m_outputWindow) {
        target.width = width;
        target.height = height;
    }
    target.outputWindow = false;
    m_outputTarget = target;
    return true;
}

void EngineAdapter::Start()
{
    if (GetState() != EngineStateStopped)
        return;
    Preferences* preferences = Preferences::GetInstance();
    m_monitor = nullptr;
    const std::int32_t width = preferences->GetWidth();
    const std::int32_t height = preferences->GetHeight();
    m_exclusive = preferences->GetExclusiveMode();
    m_finalFxName = preferences->GetFinalFx();
    if (!OpenOutput(width, height))
        return;
    // Singletons are first made on this thread, never on the render thread.
    GPUResourceService::GetInstance();
    RenderTargetPool::GetInstance();
    // The displayer finds the previews' monitor by their X windows, which
    // windows shown since the previews were set have only now.
    DisplayerService::GetInstance()->TakeNativeWindows();
    ControlRoom::GetInstance();
    m_loopMeter.Reset();
    m_workMeter.Reset();
    {
        std::lock_guard<std::mutex> lock(EngineLock());
        m_deckPositions[0] = m_deckPositions[1] = 0.0f;
    }
    m_state = EngineStateStarting;
    // Joined by Stop: the thread's own end tears down its GPU context, which
    // must be over before the GPU service goes.
    if (!SysThread::StartJoinable()) {
        m_state = EngineStateFailed;
        ReportSurfaceLost();
    }
}

bool EngineAdapter::Stop()
{
    const EngineState state = GetState();
    if (state == EngineStateStopped)
        return true;
    m_state = EngineStateStopping;
    RequestStop();
    const std::uint32_t begin = ReadSysMilliseconds();
    while (!HasFinished()) {
        if (ReadSysMilliseconds() - begin >= kStopLimitMs) {
            // Deleting anything now would pull it from under the thread.
            TraceLog(L"ERROR: the render thread did not stop");
            return false;
        }
        // A player's command waiting for this thread lets the render thread end.
        SleepServingMainThread(&EngineAdapter::Sleep);
    }
    FinishStop();
    return true;
}

bool EngineAdapter::CompleteStop()
{
    const EngineState state = GetState();
    if (state == EngineStateStopped)
        return true;
    if (state != EngineStateStopping || !HasFinished())
        return false;
    FinishStop();
    return true;
}

void EngineAdapter::FinishStop()
{
    Join();
    delete m_renderer;
    m_renderer = nullptr;
    m_state = EngineStateStopped;
    if (m_monitor) {
        m_monitor->StopFullScreen();
        m_monitor = nullptr;
    }
}

// ---- render thread

bool EngineAdapter::Run()
{
    if (!CreateOutput())
        return false;
    m_displayer->Present(nullptr, nullptr, nullptr);
    bool ready = false;
    try {
        ready = SetUp();
    } catch (...) {
        TraceLog(L"ERROR: the mix could not be set up: %ls", CurrentExceptionText());
    }
    if (ready) {
        PostInitialEvents();
        RunFrames();
    } else {
        LeaveStarting(m_state, EngineStateFailed);
        ReportSurfaceLost();
        while (!IsStopRequested())
            Sleep(kStopPollMs);
    }
    ShutDown();
    return true;
}

bool EngineAdapter::CreateOutput()
{
    GPU::Service* service = GPU::Service::Get();
    GPU::RendererOptions options;
    options.option = m_outputTarget.outputWindow ? 1 : 0;
    const IntSize size(m_outputTarget.width, m_outputTarget.height);
    // A device made under a cap on memory may fail by throwing: the engine
    // fails as when it is refused, and the program runs on without output.
    std::wstring reason;
    try {
        m_renderer = KeepIfSound(service ? service->CreateRenderer(m_outputTarget, size, options) : nullptr);
        if (m_renderer)
            m_displayer = KeepIfSound(DisplayerService::GetInstance()->CreateDisplayer(m_renderer));
    } catch (...) {
        reason = L": " + CurrentExceptionText();
    }
    if (m_renderer && m_displayer) {
        // Live, the X server puts a frame in the window while the next one
        // is drawn; nothing here reads the window back.
        m_renderer->SetPresentationOverlapped(true);
        return true;
    }
    TraceLog(L"%ls%ls", m_renderer ? L"ERROR: Could not create displayer" : L"ERROR: Could not create renderer",
             reason);
    LeaveStarting(m_state, EngineStateFailed);
    ReportSurfaceLost();
    return false;
}

bool EngineAdapter::SetUp()
{
    if (!GPUResourceService::GetInstance()->CreateGpuResources(m_renderer)) {
        TraceLog(L"ERROR: Failed initializing GPU resource service");
        return false;
    }
    m_framePeriodMs = m_monitor ? kFullScreenPeriodMs : kWindowedPeriodMs;
    // The output shows no more frames than the loop's period lets through.
    m_workMeter.SetCeiling(1000.0f / static_cast<float>(m_framePeriodMs));
    if (!m_effectLibrary->CreateGPUResources(m_renderer)) {
        TraceLog(L"ERROR: Failed initializing effect library");
        return false;
    }
    if (!m_transitionLibrary->CreateGPUResources(m_renderer)) {
        TraceLog(L"ERROR: Failed initializing transition library");
        return false;
    }
    if (GeneratorGpuResources* generators = GeneratorGpuResources::Get())
        generators->CreateGPUResources(m_renderer);
    if (!RenderTargetPool::GetInstance()->Init(m_renderer, IntSize(m_outputTarget.width, m_outputTarget.height))) {
        TraceLog(L"ERROR: Failed initializing render target pool");
        return false;
    }
    BitmapTexturePool::GetInstance()->Init(m_renderer);
    // Runs of pointwise stages go in one pass from level 2 on (when enabled).
    GPU::PointwisePasses::Create(m_renderer);
    // Live, an effect that holds the output for seconds is switched off.
    m_graph->WatchEffectHolds(m_framePeriodMs);
    if (!m_graph->CreateGPUResources(m_renderer)) {
        TraceLog(L"ERROR: Failed initializing the graph");
        return false;
    }
    if (!m_graph->Start()) {
        TraceLog(L"ERROR: Failed starting the graph");
        return false;
    }
    return true;
}

void EngineAdapter::PostInitialEvents()
{
    Effect* finalEffect = m_effectLibrary->FindEffect(m_finalFxName.c_str());
    if (!finalEffect)
        finalEffect = m_effectLibrary->FindEffect(L"Contrast");
    // Under the start lock a deck change either comes before this reading or
    // posts its own event after these.
    std::lock_guard<std::mutex> lock(m_startLock);
    for (std::int32_t deck = 0; deck < 2; ++deck)
        if (m_deckCells[deck])
            PostCellUpdate(deck, *m_deckCells[deck], true, true, true, kEveryChange);
    if (m_masterEffect)
        m_graph->PostEvent(new UpdateMasterFXEvent(m_masterEffect, VariableValue(MakeFourCC("FXM1")),
                                                     VariableValue(MakeFourCC("FXM2"))));
    m_graph->PostEvent(new UpdateFinalFxEvent(finalEffect));
    m_transition0->CreateGPUResources(m_renderer);
    m_graph->PostEvent(new UpdateTransitionEvent(m_transition0.get(), 0));
    m_graph->PostEvent(new UpdateTransitionEvent(m_transition1, 1));
    if (m_background)
        m_graph->PostEvent(new UpdateBackgroundEvent(m_background));
    LeaveStarting(m_state, EngineStateRunning);
}

void EngineAdapter::RunFrames()
{
    std::uint32_t t0 = ReadSysMilliseconds();
    while (!IsStopRequested()) {
        m_loopMeter.BeginFrame();
        // On a software rasteriser most of the frame's work runs while its
        // pictures are waited for, in the presentation and the previews'
        // hand-over: the work meter takes it all, the sleep left out.
        m_workMeter.BeginFrame();
        try {
            ProcessOnePass();
            // With time left in the period, the previews get this frame now
            // instead of at the next one's presentation, a period later.
            if (!IsStopRequested() && ReadSysMilliseconds() - t0 < m_framePeriodMs &&
                m_displayer->HandOverPreviews() == GPU::kErrDeviceLost) {
                RequestStop();
                ReportSurfaceLost();
            }
        } catch (...) {
            TraceDebug(L"Exception trapped in process frame");
        }
        m_workMeter.EndFrame();
        // A pass that took no measurable time still sleeps out the period.
        const std::uint32_t elapsed = ReadSysMilliseconds() - t0;
        m_graph->FrameTook(elapsed);
        if (elapsed < m_framePeriodMs)
            Sleep(m_framePeriodMs - elapsed);
        t0 = ReadSysMilliseconds();
        m_loopMeter.EndFrame();
    }
}

void EngineAdapter::ProcessOnePass()
{
    m_renderer->BeginFrame();
    m_graph->ProcessFrame();
    m_renderer->EndFrame();
    UpdateDeckPositions();
    const GPU::ErrorCode result = m_displayer->PresentPictures(
        m_graph->GetMainOutPicture(), m_graph->GetPreviewPicture(0), m_graph->GetPreviewPicture(1));
    if (result == GPU::kErrDeviceLost) {
        RequestStop();
        ReportSurfaceLost();
    }
    RenderTargetPool::GetInstance()->EndFrame();
}

void EngineAdapter::UpdateDeckPositions()
{
    float positions[2] = {0.0f, 0.0f};
    for (std::int32_t deck = 0; deck < 2; ++deck) {
        MoviePlayer* movie = PVSourceElement::AsMovie(m_graph->GetDeckVisual(deck));
        if (!movie)
            continue;
        const double duration = movie->GetDuration();
        if (duration > kShortestPositionedMovie)
            positions[deck] = static_cast<float>(movie->GetCurrentTime() / duration);
    }
    std::lock_guard<std::mutex> lock(EngineLock());
    m_deckPositions[0] = positions[0];
    m_deckPositions[1] = positions[1];
}

void EngineAdapter::ShutDown()
{
    try {
        TraceDebug(L"closing graph");
        m_graph->Stop();
        // Blender 0 draws with transition 0 until the graph has stopped.
        m_transition0->ReleaseGPUResources();
        m_graph->ReleaseGPUResources();
        GPU::PointwisePasses::Release();
        TraceDebug(L"closing targetpool");
        RenderTargetPool::GetInstance()->ReleaseAll();
        BitmapTexturePool::GetInstance()->ReleaseAll();
        TraceDebug(L"closing effect library");
        m_effectLibrary->ReleaseGPUResources();
        TraceDebug(L"closing transition library");
        m_transitionLibrary->ReleaseGPUResources();
        TraceDebug(L"closing generator library");
        if (GeneratorGpuResources* generators = GeneratorGpuResources::Get())
            generators->ReleaseGPUResources();
        TraceDebug(L"releasing resources");
        GPUResourceService::GetInstance()->ReleaseGpuResources();
        TraceDebug(L"deleting displayer");
        delete m_displayer;
        m_displayer = nullptr;
        TraceDebug(L"notifying");
        EngineStoppedEvent event;
        Notify(event);
        TraceDebug(L"finished");
    } catch (...) {
        TraceDebug(L"Exception closing the engine");
    }
}
