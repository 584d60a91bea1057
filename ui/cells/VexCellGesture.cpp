/*
 * Turns presses, movement, timer events and controller values into triggering, stopping, dragging
 * and selecting. A press resets m_handled, and whichever of timer and release acts first sets it,
 * so one press doesn't trigger twice. A drag takes two steps: PressTimer stores the host in
 * m_pendingDrag, and the next Motion on that host starts it.
 */
#include "ui/cells/VexCellGesture.h"

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "core/files/Path.h"
#include "effects/Effect.h"
#include "engine/Cell.h"
#include "engine/EngineAdapter.h"
#include "engine/project/ProjectGuard.h"
#include "sources/VisualSource.h"
#include "ui/PVApplication.h"
#include "ui/VexDragObject.h"

#include <wx/window.h>

#include <cmath>

namespace {

// The effect icon's corner: presses more than size - 18 right and below.
constexpr int kEffectCorner = 18;

} // namespace

std::optional<VexCellDrag> ChooseCellDrag(const Pavo::Cell* cell, const wxPoint& press, const wxSize& size)
{
    if (!cell)
        return std::nullopt;
    // Both comparisons are strict: in an 80 by 60 cell the corner is x 63 to 79 and y 43 to 59.
    // Without an effect, a press there falls through to the visual.
    if (Effect* effect = cell->GetEffect())
        if (press.x > size.x - kEffectCorner && press.y > size.y - kEffectCorner)
            return VexCellDrag{kVexDataEffect, effect->GetName()};
    if (VisualSource* visual = cell->GetVisual())
        return VexCellDrag{kVexDataVisual, visual->GetPath().GetFullPath()};
    return std::nullopt;
}

bool IsDeckLatched(std::int32_t deck)
{
    // Any deck other than 0 reads LATCH_B.
    Channel* latch = ControlRoom::GetInstance()->FindChannel(deck == 0 ? L"LATCH_A" : L"LATCH_B");
    return latch && latch->GetValue() > 0.5f;
}

wxPoint VexCellGesture::PointerPosition() const
{
    return m_pointer ? m_pointer() : wxGetMousePosition();
}

void VexCellGesture::Trigger(VexCellGestureHost& host)
{
    // The host's cell is not tested here; PressTimer and LeftUp do so before they call.
    PVApplication* app = PVApplication::GetInstance();
    app->TriggerCell(host.GetDeck(), host.GetCell());
    ControlRoom::GetInstance()->RequestFeedback();
    app->SetCurrentCell(host.GetCell());
}

void VexCellGesture::StopIfPlaying(VexCellGestureHost& host)
{
    // Without the null test, a host with no cell would match a deck whose cell is null as well.
    if (host.GetCell() && EngineAdapter::GetInstance()->GetDeckCell(host.GetDeck()) == host.GetCell())
        PVApplication::GetInstance()->StopDeck(host.GetDeck());
}

void VexCellGesture::LeftDown(VexCellGestureHost& host)
{
    if (ProjectGuard::IsBusy())
        return;
    m_pressPoint = PointerPosition();
    m_handled = false;
    m_pendingDrag = nullptr;
    if (m_timers)
        m_timers->Start(VexCellTimers::kPress, host, kPressMilliseconds);
}

void VexCellGesture::PressTimer(VexCellGestureHost& host)
{
    if (m_handled || ProjectGuard::IsBusy())
        return;
    // Set for a drag as well as for a trigger, so the release that follows won't trigger a latched
    // deck.
    m_handled = true;
    const wxPoint now = PointerPosition();
    const float dx = float(now.x - m_pressPoint.x);
    const float dy = float(now.y - m_pressPoint.y);
    // A move of 2 by 2 pixels is about 2.83 and still triggers; 3 by 1 is about 3.16 and becomes a
    // drag.
    if (std::sqrt(dx * dx + dy * dy) > kDragDistance)
        m_pendingDrag = &host;
    else if (host.GetCell())
        Trigger(host);
}

void VexCellGesture::Motion(VexCellGestureHost& host, bool leftDown)
{
    if (m_pendingDrag != &host || !leftDown)
        return;
    // Cleared before the drag starts, so a further motion can't start it a second time.
    m_pendingDrag = nullptr;
    if (!ProjectGuard::IsBusy())
        host.StartDrag(m_pressPoint);
}

void VexCellGesture::LeftUp(VexCellGestureHost& host)
{
    // The timer and the pending drag are cleared before the early return, so neither outlives the
    // press.
    if (m_timers)
        m_timers->Stop(VexCellTimers::kPress);
    m_pendingDrag = nullptr;
    if (ProjectGuard::IsBusy() || !host.GetCell())
        return;
    if (IsDeckLatched(host.GetDeck())) {
        // With the latch on, only a release that beats the timer triggers here. With it off, such
        // a short click never triggers, because the timer has just been stopped.
        if (!m_handled) {
            m_handled = true;
            Trigger(host);
        }
    } else {
        StopIfPlaying(host);
    }
}

void VexCellGesture::RightDown(VexCellGestureHost& host)
{
    if (ProjectGuard::IsBusy())
        return;
    m_handled = false;
    if (m_timers)
        m_timers->Start(VexCellTimers::kMenu, host, kMenuMilliseconds);
}

void VexCellGesture::MenuTimer(VexCellGestureHost& host)
{
    if (m_handled || ProjectGuard::IsBusy())
        return;
    m_handled = true;
    PVApplication::GetInstance()->SetCurrentCell(host.GetCell());
    host.ShowMenu();
}

void VexCellGesture::RightUp(VexCellGestureHost& host)
{
    if (m_timers)
        m_timers->Stop(VexCellTimers::kMenu);
    if (m_handled || ProjectGuard::IsBusy())
        return;
    m_handled = true;
    PVApplication::GetInstance()->SetCurrentCell(host.GetCell());
}

// Leaves m_handled alone and calls TriggerCell directly, so unlike Trigger it neither changes the
// current cell nor requests feedback. A value of exactly 0.5 counts as released.
void VexCellGesture::ChannelChanged(VexCellGestureHost& host, float value)
{
    if (ProjectGuard::IsBusy() || !host.GetCell())
        return;
    if (value > 0.5f)
        PVApplication::GetInstance()->TriggerCell(host.GetDeck(), host.GetCell());
    else if (!IsDeckLatched(host.GetDeck()))
        StopIfPlaying(host);
}

void VexCellGesture::Forget(VexCellGestureHost& host)
{
    if (m_pendingDrag == &host)
        m_pendingDrag = nullptr;
}
