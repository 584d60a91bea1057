// The commands that change what the mixing graph plays. Any thread makes one
// and posts it to the graph, which takes it over; the render thread applies
// the queued commands in posting order at the start of its next frame and
// deletes each one after applying it.
//
// Contract: plain values. An event only points at the effects, transitions
// and visuals it names (the libraries own them), and a cell update carries a
// copy of the cell, so the poster may change its cell at once. An event that
// names a visual holds it in VisualHolds from its making to its deletion, so
// the visual library never closes a visual that a queued event will hand to
// the render thread.
#pragma once

#include "engine/Cell.h"
#include "engine/CellParams.h"
#include "engine/VisualHolds.h"

#include <cstdint>

class Effect;
class TransitionEffect;
class VisualSource;

enum PVGraphEventType : std::int32_t {
    PVGraphEventUpdateCell = 0,
    PVGraphEventReTriggerCell = 1,
    PVGraphEventUpdateMasterFX = 2,
    PVGraphEventUpdateFinalFx = 3,
    PVGraphEventUpdateBackground = 4,
    PVGraphEventStopDeck = 5,
    PVGraphEventUpdateTransition = 6,
};

class PVGraphEvent {
public:
    PVGraphEvent() = default;
    PVGraphEvent(const PVGraphEvent&) = delete;
    PVGraphEvent& operator=(const PVGraphEvent&) = delete;
    virtual ~PVGraphEvent() = default;
    virtual PVGraphEventType GetType() const = 0;
};

// A deck's cell changed or was triggered: which of its visual, its effect
// and its parameters to take, and for the parameters which ones changed.
class UpdateCellEvent : public PVGraphEvent {
public:
    // Everything is new; no parameter is marked changed.
    UpdateCellEvent(std::int32_t deck, const Pavo::Cell& cell) : deck(deck), cell(cell) {}
    PVGraphEventType GetType() const override { return PVGraphEventUpdateCell; }

    void SetChanges(bool visual, bool effect, bool params)
    {
        newVisual = visual;
        newEffect = effect;
        newParams = params;
    }

    std::int32_t deck;  // 0 deck A, 1 deck B
    Pavo::Cell cell;
    bool newEffect = true;
    bool newVisual = true;
    bool newParams = true;
    CellParamsChange changes = 0;

private:
    // The visual of the cell as it was when the event was made.
    VisualHold m_hold{cell.GetVisual()};
};

// The deck's current cell triggered again: its visual restarts.
class ReTriggerCellEvent : public PVGraphEvent {
public:
    explicit ReTriggerCellEvent(std::int32_t deck) : deck(deck) {}
    PVGraphEventType GetType() const override { return PVGraphEventReTriggerCell; }

    std::int32_t deck;
};

class UpdateMasterFXEvent : public PVGraphEvent {
public:
    UpdateMasterFXEvent(Effect* effect, float param1, float param2) : effect(effect), param1(param1), param2(param2)
    {
    }
    PVGraphEventType GetType() const override { return PVGraphEventUpdateMasterFX; }

    Effect* effect;  // null for none
    float param1;
    float param2;
};

// The final effect's parameters stay those of its own variables.
class UpdateFinalFxEvent : public PVGraphEvent {
public:
    explicit UpdateFinalFxEvent(Effect* effect) : effect(effect) {}
    PVGraphEventType GetType() const override { return PVGraphEventUpdateFinalFx; }

    Effect* effect;  // null for none
};

class UpdateBackgroundEvent : public PVGraphEvent {
public:
    explicit UpdateBackgroundEvent(VisualSource* visual) : visual(visual) {}
    PVGraphEventType GetType() const override { return PVGraphEventUpdateBackground; }

    VisualSource* visual;  // null for none

private:
    VisualHold m_hold{visual};
};

// The deck goes dark; a value other than 0 and 1 stops nothing.
class StopDeckEvent : public PVGraphEvent {
public:
    explicit StopDeckEvent(std::int32_t deck) : deck(deck) {}
    PVGraphEventType GetType() const override { return PVGraphEventStopDeck; }

    std::int32_t deck;
};

// A new transition for blender 0 (deck A over the background) or, for any
// other value, blender 1 (the crossfade).
class UpdateTransitionEvent : public PVGraphEvent {
public:
    UpdateTransitionEvent(TransitionEffect* transition, std::int32_t blender)
        : transition(transition), blender(blender)
    {
    }
    PVGraphEventType GetType() const override { return PVGraphEventUpdateTransition; }

    TransitionEffect* transition;
    std::int32_t blender;
};
