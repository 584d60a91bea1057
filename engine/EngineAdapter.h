// The engine as the rest of the program sees it: the one door to the mixing
// graph and the owner of the render thread.
//
// The user-interface thread starts and stops the engine, chooses the output
// and changes what the decks, the background, the transitions and the master
// effect are; every change reaches the graph as a posted event, so a change
// made while the engine is stopped waits in the queue for the next start.
// The render thread (Run) makes every GPU object of the mix, posts the
// initial events, runs the paced frame loop, presents, records the decks'
// play positions and tears everything down when asked to stop.
//
// Threads. Every operation but Run and UpdateDeckPositions belongs to the
// user-interface thread. Observers hear SurfaceLostEvent (a failed start or a
// lost device) and EngineStoppedEvent (the render thread has shut down) on
// the render thread, and should only set flags there.
//
// Locks. The deck positions sit under the engine lock. A second lock, the
// start lock, covers the render thread's reading of the deck cells,
// transition 1, the master effect and the background, its initial events and
// the step to running; the operations that change those take it too, so a
// change made during a start is neither lost nor overtaken by a stale
// initial event. Neither lock is ever taken while holding the other.
//
// Ownership. The engine owns the renderer (made by the render thread,
// deleted by Stop on the user-interface thread once the thread has
// finished), the displayer (made and deleted by the render thread) and
// transition 0. Deck cells, the master effect, transition 1 and the
// background are only pointed at.
#pragma once

#include "core/Observable.h"
#include "core/Singleton.h"
#include "core/system/SysThread.h"
#include "engine/CellParams.h"
#include "engine/FrameRateMeter.h"
#include "gpu/DisplayProperties.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class Displayer;
class Effect;
class EffectLibrary;
class Monitor;
class PVGraph;
class TransitionEffect;
class TransitionLibrary;
class TransparencyTransitionEffect;
class VisualSource;
class wxWindow;

namespace GPU {
class Renderer;
}

namespace Pavo {
class Cell;
}

enum EngineState : std::int32_t {
    EngineStateStopped = 0,
    EngineStateStarting = 1,
    EngineStateRunning = 2,
    EngineStateStopping = 3,
    EngineStateFailed = 4,
};

enum EngineAdapterEventType : std::int32_t {
    EngineAdapterEventSurfaceLost = 0,
    EngineAdapterEventStopped = 1,
};

// What observers of the engine receive, as the notification's data; valid
// only during the notification.
class EngineAdapterEvent : public ObservableData {
public:
    virtual EngineAdapterEventType GetType() const = 0;
};

// The renderer or the displayer could not be made, the set-up failed, or the
// device was lost.
class SurfaceLostEvent : public EngineAdapterEvent {
public:
    EngineAdapterEventType GetType() const override { return EngineAdapterEventSurfaceLost; }
};

// The render thread has finished its shutdown.
class EngineStoppedEvent : public EngineAdapterEvent {
public:
    EngineAdapterEventType GetType() const override { return EngineAdapterEventStopped; }
};

class EngineAdapter : public T_Singleton<EngineAdapter>, public Observable, public SysThread {
public:
    // How the engine waits a number of milliseconds: the frame loop sleeps out
    // its period with it and Stop waits between its polls; any thread.
    using Sleeper = std::function<void(std::uint32_t milliseconds)>;

    // How long Stop waits for the render thread before it gives up. A
    // sanitized build sets up the software renderer several times slower, and
    // a stop asked during that set-up waits for its end.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    static constexpr std::uint32_t kStopLimitMs = 60000;
#else
    static constexpr std::uint32_t kStopLimitMs = 10000;
#endif
    static constexpr std::uint32_t kStopPollMs = 10;

    ~EngineAdapter() override;

    // Replaces the real sleep (null restores it). Only while the engine is
    // stopped.
    static void SetSleeper(Sleeper sleeper);
    // Waits as the installed sleeper says; the main window's bounded waits
    // for the engine and a project load take it too.
    static void Sleep(std::uint32_t milliseconds);

    // Opens the output and starts the render thread; only in state 0.
    void Start();
    // Asks the render thread to stop and waits for it, serving the pending
    // main-thread work meanwhile; nothing in state 0. True once stopped.
    // Gives up after kStopLimitMs and returns false, leaving state 3 and the
    // renderer alive, since deleting under a running thread would be worse:
    // no Start is accepted until the stop is completed.
    bool Stop();
    // Completes a stop that gave up once the render thread has ended, without
    // waiting; true when the engine is stopped (also when it already was),
    // false while the thread still runs or the engine is not stopping.
    bool CompleteStop();
    EngineState GetState() const { return m_state.load(); }

    // Observers are told on the render thread, so attaching and detaching
    // take the observer lock; an observer may detach itself while told.
    void AddObserver(Observer* observer);
    void RemoveObserver(Observer* observer);

    // Used at the next start. A null window keeps the current one; with no
    // window at all, windowed output renders off screen at WIDTH by HEIGHT.
    void SetOutputMode(bool fullScreen, wxWindow* window);
    bool IsFullScreen() const { return m_fullScreen; }
    // EXCLUSIVEMODE as taken at the last start.
    bool IsExclusiveMode() const { return m_exclusive; }

    // Makes the deck (0 A, 1 B) play the cell; the deck's current cell again
    // restarts it, except a live visual, which keeps running.
    void TriggerCell(std::int32_t deck, Pavo::Cell* cell);
    void StopDeck(std::int32_t deck);
    // Tells every deck playing this cell what changed in it.
    void UpdateCell(Pavo::Cell* cell, bool newVisual, bool newEffect, bool newParams, CellParamsChange changes);
    void UpdateCellParams(Pavo::Cell* cell, CellParamsChange changes);
    // The cell the deck plays, or null; also null for another deck number.
    Pavo::Cell* GetDeckCell(std::int32_t deck) const;

    void SetMasterFX(Effect* effect);
    Effect* GetMasterFX() const { return m_masterEffect; }
    // Posted only while running; the initial events carry it otherwise.
    void SetBackground(VisualSource* visual);
    VisualSource* GetBackground() const { return m_background; }
    // The crossfade's transition (blender 1).
    void SetTransition(TransitionEffect* transition);
    TransitionEffect* GetTransition() const { return m_transition1; }

    // For a new project, while the engine is stopped: a fresh graph, no deck
    // cells, no background.
    void ResetGraph();
    // Frames per second of a pass's work (the graph, the end of frame and the
    // presentation, without the sleep), at most the rate the loop's period
    // lets the output show; and of the whole loop, sleep included.
    void GetFrameRates(float& graphRate, float& loopRate) const;
    // The deck's play position 0..1; 0 for another deck number.
    float GetDeckPosition(std::int32_t deck) const;

    // Render thread, once per frame: each deck's movie position from the
    // visual its source element plays.
    void UpdateDeckPositions();

protected:
    // The render thread's body.
    bool Run() override;

private:
    friend class T_Singleton<EngineAdapter>;
    EngineAdapter();

    // A triggered cell brings all of its parameters.
    static constexpr CellParamsChange kEveryChange = 0xFFFF;

    // Render thread.
    bool CreateOutput();
    bool SetUp();
    void PostInitialEvents();
    void RunFrames();
    void ProcessOnePass();
    void ShutDown();
    void ReportSurfaceLost();
    void Notify(EngineAdapterEvent& event);

    // Full screen on the chosen monitor, or the output window's properties;
    // false when the output cannot be opened.
    bool OpenOutput(std::int32_t width, std::int32_t height);
    void PostCellUpdate(std::int32_t deck, const Pavo::Cell& cell, bool newVisual, bool newEffect, bool newParams,
                        CellParamsChange changes);
    // Once the render thread has finished: joins it and deletes the renderer.
    void FinishStop();
    // The engine lock, over the deck positions.
    static std::mutex& EngineLock();

    // ---- Any thread.
    std::atomic<EngineState> m_state{EngineStateStopped};
    // Written by the render thread, their rates read anywhere. The work
    // meter brackets a pass's work without its sleep: the graph, the
    // renderer's end of frame, the presentation and the previews' hand-over,
    // which wait for the frame's pictures.
    FrameRateMeter m_loopMeter;
    FrameRateMeter m_workMeter;

    // ---- Made with the engine; the graph is replaced only by ResetGraph,
    // while the engine is stopped. The render thread uses them all.
    PVGraph* m_graph = nullptr;
    EffectLibrary* m_effectLibrary = nullptr;
    TransitionLibrary* m_transitionLibrary = nullptr;
    std::unique_ptr<TransparencyTransitionEffect> m_transition0;

    // ---- The start lock: written by the user-interface thread under it,
    // read by the render thread under it for the initial events.
    mutable std::mutex m_startLock;
    Pavo::Cell* m_deckCells[2] = {};
    Effect* m_masterEffect = nullptr;
    VisualSource* m_background = nullptr;
    TransitionEffect* m_transition1 = nullptr;

    // ---- The engine lock (EngineLock): written by the render thread.
    float m_deckPositions[2] = {};

    // ---- User-interface thread, written only while no render thread runs;
    // the render thread reads them. Taken at the start, so that the render
    // thread reads no preference string.
    DisplayProperties m_outputTarget;
    Monitor* m_monitor = nullptr;
    bool m_exclusive = false;
    bool m_fullScreen = false;
    wxWindow* m_outputWindow = nullptr;
    std::wstring m_finalFxName;

    // ---- Render thread while it runs; the user-interface thread deletes
    // the renderer once the thread has been joined.
    GPU::Renderer* m_renderer = nullptr;
    Displayer* m_displayer = nullptr;
    std::uint32_t m_framePeriodMs = 30;

    // ---- The observer lock, around the observers' list (any thread).
    std::recursive_mutex m_observerLock;
};
