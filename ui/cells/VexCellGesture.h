// What the mouse and the controller do to a cell, apart from the widget: the
// left press that triggers, drags or (latch off) plays while held, the right
// press that selects and, held, shows the menu, and the controller's button.
// One gesture runs at a time for all cells, so the state is process-wide.
//
// Left: a press starts the 200 ms press timer. When it fires (button still
// down), a pointer moved more than 3 pixels from the press point decides on a
// drag, which starts at the next motion with the button down; otherwise the
// cell triggers. A release before the timer triggers when the deck's latch
// is on; with the latch off the release stops the deck when it plays this
// cell. A release also drops a drag not yet started.
// Right: a press starts the 120 ms menu timer; when it fires the cell is
// selected and the menu shown, a release before it only selects.
//
// Contract: user-interface thread only. While a project loads, nothing here
// does anything. A host must call Forget before it dies.
#pragma once

#include "core/Singleton.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Pavo {
class Cell;
}

// What the gesture machine asks of a cell widget.
class VexCellGestureHost {
public:
    virtual ~VexCellGestureHost() = default;
    virtual std::int32_t GetDeck() const = 0;
    virtual Pavo::Cell* GetCell() const = 0;
    // Runs the drag decided at the press point (screen coordinates).
    virtual void StartDrag(const wxPoint& pressPoint) = 0;
    virtual void ShowMenu() = 0;
};

// The two one-shot timers; the widget's are the toolkit's, tests' are fakes.
class VexCellTimers {
public:
    enum Which { kPress, kMenu };
    virtual ~VexCellTimers() = default;
    // Makes the host the timer's owner and starts it once.
    virtual void Start(Which timer, VexCellGestureHost& host, int milliseconds) = 0;
    virtual void Stop(Which timer) = 0;
};

// What a drag from a cell carries: its kind and text.
struct VexCellDrag {
    std::int32_t kind;
    std::wstring text;
};
// The drag of a press at the point (the cell's own coordinates) on a cell of
// that size: the effect's name in the bottom-right corner of 17 by 17 pixels
// where its icon is, else the visual's full path, else nothing.
std::optional<VexCellDrag> ChooseCellDrag(const Pavo::Cell* cell, const wxPoint& press, const wxSize& size);

// True when the deck's latch channel ("LATCH_A", "LATCH_B") is above 0.5;
// without the channel the latch is off.
bool IsDeckLatched(std::int32_t deck);

class VexCellGesture : public T_Singleton<VexCellGesture> {
public:
    static constexpr int kPressMilliseconds = 200;
    static constexpr int kMenuMilliseconds = 120;
    static constexpr float kDragDistance = 3.0f;

    // The seams: the timers (none until set: nothing is timed) and the
    // pointer's screen position (wxGetMousePosition until set).
    void SetTimers(VexCellTimers* timers) { m_timers = timers; }
    void SetPointer(std::function<wxPoint()> pointer) { m_pointer = std::move(pointer); }
    VexCellTimers* GetTimers() const { return m_timers; }
    wxPoint PointerPosition() const;

    void LeftDown(VexCellGestureHost& host);
    void PressTimer(VexCellGestureHost& host);
    void Motion(VexCellGestureHost& host, bool leftDown);
    void LeftUp(VexCellGestureHost& host);
    void RightDown(VexCellGestureHost& host);
    void MenuTimer(VexCellGestureHost& host);
    void RightUp(VexCellGestureHost& host);
    // The controller's button of the cell moved to the value.
    void ChannelChanged(VexCellGestureHost& host, float value);
    // The host goes away: a drag it had decided is dropped.
    void Forget(VexCellGestureHost& host);

    // The cell's trigger: the engine plays it on its deck, the controller's
    // lights follow and it becomes the current cell.
    static void Trigger(VexCellGestureHost& host);

    const wxPoint& GetPressPoint() const { return m_pressPoint; }
    bool IsDragPending() const { return m_pendingDrag != nullptr; }

private:
    friend class T_Singleton<VexCellGesture>;
    VexCellGesture() = default;

    void StopIfPlaying(VexCellGestureHost& host);

    VexCellTimers* m_timers = nullptr;
    std::function<wxPoint()> m_pointer;
    wxPoint m_pressPoint;
    bool m_handled = false;
    VexCellGestureHost* m_pendingDrag = nullptr;
};
