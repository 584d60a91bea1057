/*
 * Turns knob movements into a choice of crossfade. Initialize subscribes to the channel; each
 * notification then runs Update, which maps the value to a transition name, looks that name up and
 * gives the result to the engine, until Shutdown unsubscribes.
 */
#include "engine/TransitionSwitcher.h"

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "core/Trace.h"
#include "effects/transitions/TransitionLibrary.h"
#include "engine/EngineAdapter.h"
#include "engine/Preferences.h"

#include <cmath>
#include <string>

bool TransitionSwitcher::Initialize()
{
    // Keeps a second call from observing the channel twice.
    if (!m_channel) {
        m_channel = ControlRoom::GetInstance()->FindChannel(L"FADER_MODE");
        if (m_channel)
            m_channel->AddObserver(this);
    }
    return true;
}

void TransitionSwitcher::Update(Observable*, ObservableData*)
{
    if (!m_channel)
        return;
    // The knob's 7-bit position, with a little slack for rounding; the range
    // is checked before the conversion, so no value is out of range for it.
    const double position = std::trunc(double(m_channel->GetValue()) * 128.0 + 0.2);
    // A value of 0.008 gives 1.224 and so position 1, while 0.03 gives 4.04 and is ignored. NaN
    // fails the comparison and returns here too, before the cast.
    if (!(position >= 0.0 && position <= 2.0))
        return;

    TransitionLibrary* library = TransitionLibrary::GetInstance();
    std::wstring name;
    switch (static_cast<int>(position)) {
    case 0:
        name = Preferences::GetInstance()->GetTransition3();
        break;
    case 1:
        if (TransitionEffect* first = library->GetFirst())
            name = first->GetName();
        else
            return;
        break;
    default:
        name = Preferences::GetInstance()->GetTransition2();
        break;
    }
    TransitionEffect* transition = library->FindTransition(name.c_str());
    if (!transition)
        return;
    TraceDebug(L"updating transition to %ls", name.c_str());
    EngineAdapter::GetInstance()->SetTransition(transition);
}

void TransitionSwitcher::Shutdown()
{
    if (m_channel) {
        m_channel->RemoveObserver(this);
        // Makes a second call, or a late Update, do nothing.
        m_channel = nullptr;
    }
}
