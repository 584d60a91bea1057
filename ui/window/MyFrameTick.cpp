// The main window's timer tick, its long commands and the engine restart.
#include "ui/window/MyFrame.h"

#include "control/ControlRoom.h"
#include "control/ControllerService.h"
#include "control/TempoService.h"
#include "core/FourCC.h"
#include "core/system/System.h"
#include "core/system/TimeService.h"
#include "core/Trace.h"
#include "core/text/WideFormat.h"
#include "engine/project/Automation.h"
#include "engine/Cell.h"
#include "engine/EngineAdapter.h"
#include "engine/project/LoadProjectCommand.h"
#include "engine/PVTempoSwitcher.h"
#include "engine/Preferences.h"
#include "engine/TransitionSwitcher.h"
#include "sources/MoviePlayer.h"
#include "ui/Dialogs.h"
#include "ui/PVApplication.h"
#include "ui/controls/VexAudioMonitor.h"
#include "ui/controls/VexProgressBar.h"
#include "ui/controls/VexProgressWheel.h"

#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

namespace {

MoviePlayer* AsMovie(VisualSource* visual)
{
    return visual && visual->GetKind() == VisualKindMovie ? dynamic_cast<MoviePlayer*>(visual) : nullptr;
}

VisualSource* DeckVisual(EngineAdapter* engine, int deck)
{
    Pavo::Cell* cell = engine->GetDeckCell(deck);
    return cell ? cell->GetVisual() : nullptr;
}

} // namespace

// Only leaves a flag. The restart itself happens in OnTimer, so the engine is not stopped from
// inside its own notification.
void MyFrame::Update(Observable*, ObservableData* data)
{
    const auto* event = dynamic_cast<const EngineAdapterEvent*>(data);
    if (event && event->GetType() == EngineAdapterEventSurfaceLost)
        m_restartRequested.store(true);
}

// One tick takes control input first, then the end of a long command, the deck volumes, the
// engine's stop and restart, and last a pending load. CompleteEngineStop comes before the restart
// test, so a stop that completes in this tick lets a waiting restart through at once.
void MyFrame::OnTimer(wxTimerEvent&)
{
    const double now = TimeService::GetInstance()->GetTime();
    // Started again at the end: the next tick comes 30 ms after this one ends.
    m_timer.Stop();
    ControlRoom::GetInstance()->Update(now);
    ControllerService::GetInstance()->Update(now);
    if (m_audioMonitor)
        m_audioMonitor->TakeReading();
    if (m_longCommand) {
        if (m_progressWheel)
            m_progressWheel->Advance();
        if (m_longCommand->HasFinished())
            OnLongCommandDone();
    }
    PVTempoSwitcher::GetInstance()->Tick();
    Automation::GetInstance()->Tick();
    TransitionSwitcher::GetInstance();
    SetDeckVolumes();

    EngineAdapter* engine = EngineAdapter::GetInstance();
    CompleteEngineStop();
    ApplyAskedOutputMode();
    // A stuck engine is restarted once the tick has completed its stop.
    if (!m_outputStuck && m_restartRequested.exchange(false)) {
        // The exchange clears the request as it takes it. While the output is stuck the condition
        // ends before the exchange, so the request is kept for a later tick.
        RestartEngine();
    } else {
        PVApplication::GetInstance()->ProcessMainThreadWork();
        ShowStatusLine();
        if (!m_longCommand)
            RunPurges(now);
    }

    for (int deck = 0; deck < 2; ++deck)
        if (m_positionSliders[deck])
            m_positionSliders[deck]->SetValue(engine->GetDeckPosition(deck), false);
    KeepFocusOffDisabledControls();
    KeepTheOutputUncovered();
    // A stuck engine first carries out what was asked before the load.
    if (m_loadPending && !m_outputStuck)
        StartPendingLoad();
    m_timer.Start(kTickMs);
}

// The stuck warning outranks the menu help, and the help outranks the rates. The menu handlers
// call this directly as well, so help appears without waiting for the next tick.
void MyFrame::ShowStatusLine()
{
    wchar_t status[256];
    if (m_outputStuck) {
        FormatWide(status, 256, L"OUTPUT STUCK: the render thread has not stopped");
    } else if (!m_menuHelp.empty()) {
        FormatWide(status, 256, L"%ls", m_menuHelp);
    } else {
        float graphRate = 0.0f, loopRate = 0.0f;
        EngineAdapter::GetInstance()->GetFrameRates(graphRate, loopRate);
        const bool connected = ControlRoom::GetInstance()->GetStager() != nullptr;
        FormatWide(status, 256, L"controller %ls, graph:%3.3f, total:%3.3f, bpm:%3.3f",
                   connected ? L"connected" : L"offline", graphRate, loopRate, TempoService::GetInstance()->GetBPM());
    }
    if (wxStatusBar* bar = GetStatusBar())
        bar->SetStatusText(status, 0);
}

void MyFrame::BindMenuHelp()
{
    // Taken here, not by the toolkit's frame, which would write the help
    // once and see the next tick write over it.
    Bind(wxEVT_MENU_HIGHLIGHT, [this](wxMenuEvent& event) {
        wxMenuBar* bar = GetMenuBar();
        const wxMenuItem* item = bar ? bar->FindItem(event.GetMenuId()) : nullptr;
        m_menuHelp = item ? item->GetHelp().ToStdWstring() : std::wstring();
        ShowStatusLine();
    });
    Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& event) {
        m_menuHelp.clear();
        ShowStatusLine();
        event.Skip();
    });
}

// A linear crossfade: with x at 0.25, deck 0 plays at 0.75 and deck 1 at 0.25. Without the
// crossfader variable both play at 0.5. A visual that is not a movie is left alone.
void MyFrame::SetDeckVolumes()
{
    Variable* crossfader = ControlRoom::GetInstance()->FindVariable(MakeFourCC("MXAB"));
    const float x = crossfader ? crossfader->GetValue() : 0.5f;
    EngineAdapter* engine = EngineAdapter::GetInstance();
    VisualSource* a = DeckVisual(engine, 0);
    VisualSource* b = DeckVisual(engine, 1);
    // The same movie on both decks has a single volume. Without this case the second call would
    // overwrite the first, and x = 0 would silence it.
    if (a && a == b) {
        if (MoviePlayer* movie = AsMovie(a))
            movie->SetVolume(1.0f);
        return;
    }
    if (MoviePlayer* movie = AsMovie(a))
        movie->SetVolume(1.0f - x);
    if (MoviePlayer* movie = AsMovie(b))
        movie->SetVolume(x);
}

void MyFrame::RestartEngine()
{
    EngineAdapter* engine = EngineAdapter::GetInstance();
    // Read before ChangeEngine stops the engine, and captured by value because the change may run
    // in a later tick.
    const bool failed = engine->GetState() == EngineStateFailed;
    ChangeEngine([this, engine, failed] {
        if (failed) {
            Raise();
            Dialogs::Current().MessageBox(L"The engine failed to start, please check the display preferences.",
                                          PVApplication::GetInstance()->GetTitle(true), wxOK | wxICON_ERROR,
                                          nullptr);
            engine->SetOutputMode(false, nullptr);
        } else if (engine->IsExclusiveMode()) {
            engine->SetOutputMode(false, nullptr);
        }
        return true;
    });
}

// True means the engine has stopped and may be changed. A failed stop marks the output stuck, and
// from then on calls return false without another attempt until CompleteEngineStop clears the
// mark.
bool MyFrame::StopEngine()
{
    if (m_outputStuck)
        return false;
    if (EngineAdapter::GetInstance()->Stop())
        return true;
    m_outputStuck = true;
    TraceLog(L"ERROR: the output is stuck: the render thread has not stopped; the engine starts again once it has");
    if (wxStatusBar* bar = GetStatusBar())
        bar->SetStatusText(L"OUTPUT STUCK: the render thread has not stopped", 0);
    return false;
}

void MyFrame::StartEngine()
{
    if (!m_outputStuck)
        EngineAdapter::GetInstance()->Start();
}

// Runs the change only once the engine has stopped: at once if the stop succeeds, otherwise from
// the queue in CompleteEngineStop. What the change captures must therefore stay valid until a
// later tick. Its return value says whether to start the engine afterwards.
void MyFrame::ChangeEngine(std::function<bool()> change)
{
    if (!StopEngine()) {
        m_engineChanges.push_back(std::move(change));
        return;
    }
    if (change())
        StartEngine();
}

void MyFrame::CompleteEngineStop()
{
    if (!m_outputStuck || !EngineAdapter::GetInstance()->CompleteStop())
        return;
    // Cleared before the changes run, since StopEngine and StartEngine refuse to act while it is
    // set.
    m_outputStuck = false;
    TraceLog(L"The render thread has ended: the output runs again");
    // Moved out first, so a change that queues another one does not alter the list being walked.
    const std::vector<std::function<bool()>> changes = std::move(m_engineChanges);
    m_engineChanges.clear();
    bool start = true;
    // The changes run in the order they were queued and the last answer decides. A restart
    // followed by a long command ends with false, so the engine stays stopped for the command.
    for (const std::function<bool()>& change : changes)
        start = change();
    if (start)
        StartEngine();
}

void MyFrame::RunPurges(double now)
{
    Preferences* preferences = Preferences::GetInstance();
    PVApplication* application = PVApplication::GetInstance();
    const std::int32_t minutes = preferences->GetAutoPurgeTimer();
    // Zero or a negative setting switches the timed purge off. A setting of 5 purges once more
    // than 300 seconds have passed since m_lastPurgeTime.
    if (minutes > 0 && now - m_lastPurgeTime > 60.0 * minutes) {
        application->PurgeVisuals();
        m_lastPurgeTime = now;
    }
    const std::int32_t lowMemory = preferences->GetAutoPurgeMemory();
    System* system = System::Get();
    if (lowMemory > 0 && m_lowMemoryPurgeArmed && system && system->GetFreeMemoryMB() < lowMemory) {
        application->PurgeVisuals();
        // A purge that frees too little would only repeat itself every tick.
        if (system->GetFreeMemoryMB() < lowMemory)
            m_lowMemoryPurgeArmed = false;
    }
}

void MyFrame::StartPendingLoad()
{
    TraceDebug(L"posting loading of %ls", m_pendingProjectPath);
    // Set before the outcome is known: OnLongCommandDone names this file in its error message and
    // clears the path if the load failed.
    m_projectPath = m_pendingProjectPath;
    SetProjectTitle(wxFileName(m_projectPath).GetFullName().ToStdWstring());
    m_loadPending = false;
    PostLongCommand(new LoadProjectCommand(Path(m_projectPath)));
}

// Takes ownership of the command, disables the frame and starts the command once the engine has
// stopped, which may be some ticks later if the output is stuck. OnTimer polls for the end, and
// OnLongCommandDone undoes what is set up here.
void MyFrame::PostLongCommand(LongCommand* command)
{
    TraceDebug(L"posting long command");
    Disable();
    if (m_progressWheel) {
        m_progressWheel->Enable();
        m_progressWheel->Reset();
    }
    m_longCommand.reset(command);
    if (!m_busyCursor) {
        wxBeginBusyCursor();
        m_busyCursor = true;
    }
    m_longCommandStarted = false;
    if (!m_projectHold)
        m_projectHold.emplace();
    ChangeEngine([this] {
        if (!m_longCommand)
            return true;
        PVApplication::GetInstance()->ResetProject();
        // A load announces its loading before its thread runs, so nothing
        // makes a project meanwhile.
        if (auto* load = dynamic_cast<LoadProjectCommand*>(m_longCommand.get()))
            load->Start();
        else
            m_longCommand->Start();
        m_longCommandStarted = true;
        // The command's end starts the engine.
        return false;
    });
}

void MyFrame::OnLongCommandDone()
{
    // Taken out of the member first, so the tick no longer sees a command in progress. The local
    // keeps the object alive for the result and error text read below.
    std::unique_ptr<LongCommand> command = std::move(m_longCommand);
    m_longCommandStarted = false;
    m_projectHold.reset();
    if (m_progressWheel)
        m_progressWheel->Disable();
    if (m_busyCursor) {
        wxEndBusyCursor();
        m_busyCursor = false;
    }
    PVApplication* application = PVApplication::GetInstance();
    application->SetBackground(Preferences::GetInstance()->GetBackground());
    // The change in PostLongCommand returned false, so the engine is started here, whether or not
    // the load succeeded.
    StartEngine();
    BuildRecentFilesMenu();
    if (auto* load = dynamic_cast<LoadProjectCommand*>(command.get()); load && !load->GetResult()) {
        // A later save must ask for a name, not write over the file that failed.
        const std::wstring file = m_projectPath;
        m_projectPath.clear();
        SetProjectTitle(L"Untitled");
        Raise();
        wchar_t message[4096];
        FormatWide(message, 4096, L"The project %ls could not be loaded: %ls", file, load->GetLoadError());
        Dialogs::Current().MessageBox(message, L"Sorvex Pavo", wxOK | wxICON_ERROR, this);
    }
    command.reset();
    Enable();
    GiveKeysToTheDecks();
    Refresh(false);
}
