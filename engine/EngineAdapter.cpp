/*
 * Records what the decks, background, master effect and transition are, and passes each change to
 * the mixing graph as an event. Posting and recording happen together under the start lock, so a
 * starting render thread cannot see one without the other. Deck events carry the cell's content,
 * while the recorded cell pointer decides which decks a later change concerns. Observer calls and
 * deck positions have locks of their own.
 */
#include "engine/EngineAdapter.h"

#include "effects/Effect.h"
#include "effects/EffectLibrary.h"
#include "effects/transitions/TransitionLibrary.h"
#include "effects/transitions/TransparencyTransitionEffect.h"
#include "engine/Cell.h"
#include "engine/graph/PVGraph.h"
#include "engine/graph/PVGraphEvent.h"
#include "gpu/Renderer.h"
#include "sources/VisualSource.h"

#include <chrono>
#include <thread>

namespace {

// Constant-initialised, so it exists before any static constructor runs.
std::mutex g_engineLock;

// A local static is built on first use, so the slot is ready even for a caller that runs during
// static initialisation.
EngineAdapter::Sleeper& SleeperSlot()
{
    static EngineAdapter::Sleeper sleeper;
    return sleeper;
}

bool IsDeck(std::int32_t deck) { return deck == 0 || deck == 1; }

} // namespace

// The first library transition becomes the crossfade, so the library has to be filled before the
// engine is first made; otherwise it starts as null. m_transitionLibrary is declared before
// m_transition1 and is therefore already set when it is read.
EngineAdapter::EngineAdapter()
    : m_graph(PVGraph::GetInstance()),
      m_effectLibrary(EffectLibrary::GetInstance()),
      m_transitionLibrary(TransitionLibrary::GetInstance()),
      m_transition0(std::make_unique<TransparencyTransitionEffect>(TransparencyLinear)),
      m_transition1(m_transitionLibrary ? m_transitionLibrary->GetFirst() : nullptr)
{
}

EngineAdapter::~EngineAdapter()
{
    Stop();
    // A render thread that never ended still uses the renderer: it stays.
    if (GetState() == EngineStateStopped)
        delete m_renderer;
}

std::mutex& EngineAdapter::EngineLock() { return g_engineLock; }

void EngineAdapter::SetSleeper(Sleeper sleeper) { SleeperSlot() = std::move(sleeper); }

void EngineAdapter::Sleep(std::uint32_t milliseconds)
{
    if (const Sleeper& sleeper = SleeperSlot())
        sleeper(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void EngineAdapter::AddObserver(Observer* observer)
{
    std::lock_guard<std::recursive_mutex> lock(m_observerLock);
    Observable::AddObserver(observer);
}

void EngineAdapter::RemoveObserver(Observer* observer)
{
    std::lock_guard<std::recursive_mutex> lock(m_observerLock);
    Observable::RemoveObserver(observer);
}

void EngineAdapter::Notify(EngineAdapterEvent& event)
{
    // The lock is held while observers are called. It is recursive because an observer that
    // detaches itself from within the call takes it again on the same thread.
    std::lock_guard<std::recursive_mutex> lock(m_observerLock);
    SetChanged();
    NotifyObservers(&event);
}

void EngineAdapter::ReportSurfaceLost()
{
    SurfaceLostEvent event;
    Notify(event);
}

// ---- user-interface thread: what the decks, effects and transitions are

void EngineAdapter::PostCellUpdate(std::int32_t deck, const Pavo::Cell& cell, bool newVisual, bool newEffect,
                                   bool newParams, CellParamsChange changes)
{
    // Both callers hold the start lock here.
    auto* event = new UpdateCellEvent(deck, cell);
    event->SetChanges(newVisual, newEffect, newParams);
    event->changes = changes;
    m_graph->PostEvent(event);
}

void EngineAdapter::TriggerCell(std::int32_t deck, Pavo::Cell* cell)
{
    if (!IsDeck(deck) || !cell)
        return;
    std::lock_guard<std::mutex> lock(m_startLock);
    // Compares cell pointers, not contents: another cell with the same visual counts as new and
    // gets a full update.
    if (cell == m_deckCells[deck]) {
        // A current cell may have lost its visual: that is no live source.
        const VisualSource* visual = cell->GetVisual();
        if (visual && visual->GetKind() == VisualKindLive)
            return;
        m_graph->PostEvent(new ReTriggerCellEvent(deck));
        return;
    }
    PostCellUpdate(deck, *cell, true, true, true, kEveryChange);
    m_deckCells[deck] = cell;
}

// Forgets the deck's cell as well, so triggering that cell again sends a full update instead of a
// restart.
void EngineAdapter::StopDeck(std::int32_t deck)
{
    if (!IsDeck(deck))
        return;
    std::lock_guard<std::mutex> lock(m_startLock);
    m_graph->PostEvent(new StopDeckEvent(deck));
    m_deckCells[deck] = nullptr;
}

void EngineAdapter::UpdateCell(Pavo::Cell* cell, bool newVisual, bool newEffect, bool newParams,
                               CellParamsChange changes)
{
    if (!cell)
        return;
    std::lock_guard<std::mutex> lock(m_startLock);
    // A cell playing on both decks gets one event for each; a cell on neither deck posts nothing,
    // and its changes go out when it is triggered.
    for (std::int32_t deck = 0; deck < 2; ++deck)
        if (m_deckCells[deck] == cell)
            PostCellUpdate(deck, *cell, newVisual, newEffect, newParams, changes);
}

void EngineAdapter::UpdateCellParams(Pavo::Cell* cell, CellParamsChange changes)
{
    // Takes no lock itself: UpdateCell does, and the start lock is not recursive.
    UpdateCell(cell, false, false, true, changes);
}

Pavo::Cell* EngineAdapter::GetDeckCell(std::int32_t deck) const
{
    return IsDeck(deck) ? m_deckCells[deck] : nullptr;
}

// A null effect switches the master effect off and sends 0 for both parameters.
void EngineAdapter::SetMasterFX(Effect* effect)
{
    const float param1 = effect ? effect->GetParameterDefault(0) : 0.0f;
    const float param2 = effect ? effect->GetParameterDefault(1) : 0.0f;
    std::lock_guard<std::mutex> lock(m_startLock);
    m_graph->PostEvent(new UpdateMasterFXEvent(effect, param1, param2));
    m_masterEffect = effect;
}

void EngineAdapter::SetBackground(VisualSource* visual)
{
    std::lock_guard<std::mutex> lock(m_startLock);
    // The state is tested under the start lock, which also covers the step to running. The change
    // is therefore either recorded in time for the initial events or posted after them.
    if (GetState() == EngineStateRunning)
        m_graph->PostEvent(new UpdateBackgroundEvent(visual));
    m_background = visual;
}

void EngineAdapter::SetTransition(TransitionEffect* transition)
{
    std::lock_guard<std::mutex> lock(m_startLock);
    m_transition1 = transition;
    m_graph->PostEvent(new UpdateTransitionEvent(transition, 1));
}

void EngineAdapter::ResetGraph()
{
    std::lock_guard<std::mutex> lock(m_startLock);
    // The old graph must leave the registry first, or GetInstance would return it again. The
    // master effect and the transition stay recorded for the next start.
    if (PVGraph* old = PVGraph::PeekInstance())
        SingletonRegistry::GetInstance().Remove(static_cast<T_Singleton<PVGraph>*>(old), true);
    m_graph = PVGraph::GetInstance();
    m_deckCells[0] = m_deckCells[1] = nullptr;
    m_background = nullptr;
}

void EngineAdapter::SetOutputMode(bool fullScreen, wxWindow* window)
{
    m_fullScreen = fullScreen;
    if (window)
        m_outputWindow = window;
}

void EngineAdapter::GetFrameRates(float& graphRate, float& loopRate) const
{
    graphRate = m_workMeter.GetRate();
    loopRate = m_loopMeter.GetRate();
}

float EngineAdapter::GetDeckPosition(std::int32_t deck) const
{
    if (!IsDeck(deck))
        return 0.0f;
    // The render thread writes the positions under this same lock.
    std::lock_guard<std::mutex> lock(EngineLock());
    return m_deckPositions[deck];
}
