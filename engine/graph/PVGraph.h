// The graph family: the mixing graph, its elements, pins and events. It uses
// the top of engine/ (cells, preferences, visual holds) only.

// The mixing graph: the fixed network of thirteen elements that lays deck A
// over the background, crossfades into deck B through the current
// transition, runs the master and final effects and the switcher into the
// main output, and shows each deck after its effect in its preview.
//
// Changes to what plays reach it only as events: any thread posts them, and
// the render thread applies every queued event in posting order at the start
// of its next frame, then sets the two blenders from the decks and the
// crossfader and runs the network once.
//
// Ownership. The graph owns its elements and every event posted to it; an
// event is deleted once applied, and the events still queued when the graph
// is deleted are deleted with it, never applied.
//
// Threads. Built on the user-interface thread after the control room's
// set-up (the elements and the crossfader variable are looked up then).
// PostEvent may be called from any thread: the queue's lock is held only to
// append, read or unlink one event, and no event is applied under it, so
// posting never waits for a frame. Everything else is the render thread's.
#pragma once

#include "gpu/display/PointwisePicture.h"

#include "core/SimpleList.h"
#include "core/Singleton.h"
#include "engine/CellParams.h"
#include "engine/graph/EffectHoldWatch.h"
#include "engine/graph/Graph.h"
// Complete where the event list is destroyed: the list's clean-up is written
// for owning lists too and would otherwise delete an incomplete type.
#include "engine/graph/PVGraphEvent.h"

#include <cstdint>
#include <vector>

class Effect;
class PVBlenderElement;
class PVFXElement;
class PVGraphElementFactory;
class PVMainOutElement;
class PVMasterFXElement;
class PVPreviewElement;
class PVSourceElement;
class PVSwitcher;
class Variable;
class VisualSource;

namespace GPU {
class Texture2D;
}

namespace Pavo {
class Cell;
}

class PVGraph : public Graph, public T_Singleton<PVGraph> {
public:
    ~PVGraph() override;

    // The factory that the next graph is built with (not owned; it must
    // outlive that construction only). Null gives the real elements.
    static void SetElementFactory(PVGraphElementFactory* factory);

    // Queues the event for the next frame and takes it over; null is ignored.
    void PostEvent(PVGraphEvent* event);

    // One frame: the queued events (also those posted while they are being
    // applied), the blender positions, the network.
    virtual void ProcessFrame();

    // What reaches the main output in this frame, drawn.
    GPU::Texture2D* GetMainOutTexture();
    // Deck 0's or deck 1's picture after its effect, drawn; null for another deck.
    GPU::Texture2D* GetPreviewTexture(std::int32_t deck);
    // The same pictures, maybe pointwise stages not drawn yet (until the
    // next frame): the displayer draws those it shows.
    GPU::Picture GetMainOutPicture();
    GPU::Picture GetPreviewPicture(std::int32_t deck);
    // The visual deck 0's or deck 1's source element plays, or null; render
    // thread (the elements change it while applying events).
    VisualSource* GetDeckVisual(std::int32_t deck) const;
    // For the live output: the decks' effects are watched in frames of the
    // period (EffectHoldWatch.h), each frame's time given after it ends. An
    // effect the watch switched off stays off for the cell it came from:
    // started again, on either deck, the cell plays without it until the
    // cell is given an effect again (a new effect stamp, engine/Cell.h).
    void WatchEffectHolds(std::uint32_t periodMs);
    void FrameTook(std::uint32_t ms) { m_holdWatch.FrameTook(ms); }

private:
    friend class T_Singleton<PVGraph>;
    PVGraph();

    // Program clock seconds since the graph was started.
    double GetGraphTime() const;
    void Apply(PVGraphEvent* event);
    void ApplyCellUpdate(std::int32_t deck, const Pavo::Cell& cell, bool newVisual, bool newEffect, bool newParams,
                         CellParamsChange changes);
    void ApplyParamChanges(std::int32_t deck, const Pavo::Cell& cell, CellParamsChange changes);
    void RetriggerDeck(std::int32_t deck);
    void SetMasterFX(Effect* effect, float param1, float param2);
    void SetFinalFX(Effect* effect);
    void StopDeck(std::int32_t deck);
    void SetBlenderPositions();
    // Keeps the stamps of the deck effects the watch has switched off.
    void NoteSwitchOffs();
    bool IsSwitchedOff(std::uint64_t effectStamp) const;

    // Not owning: an event is deleted by whoever takes it out.
    T_Stack<PVGraphEvent> m_events{false, true};
    Variable* m_crossfader = nullptr;  // the control room's MXAB, may be null

    // Owned by the element list, in this creation order.
    PVMainOutElement* m_mainOut;
    PVSourceElement* m_background;
    PVSourceElement* m_sources[2];   // deck A, deck B
    PVFXElement* m_deckEffects[2];   // deck A, deck B
    PVBlenderElement* m_blenders[2]; // 0 deck A over the background, 1 the crossfade
    PVPreviewElement* m_previews[2]; // deck A, deck B
    PVMasterFXElement* m_masterEffect;
    PVFXElement* m_finalEffect;
    PVSwitcher* m_switcher;
    EffectHoldWatch m_holdWatch;
    // The effect stamp of the cell each deck's effect was last set from, and
    // those of every effect switched off (one entry per switch-off, added
    // at a cell update, never per frame).
    std::uint64_t m_deckEffectStamps[2] = {};
    std::vector<std::uint64_t> m_switchedOff;
};
