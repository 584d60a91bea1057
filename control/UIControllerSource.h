// The on-screen controls as a controller source of kind "ui" and name
// "PvUIControllerSource", so that the mapping file treats a skinned control
// exactly like a controller input (ui:0:ID_SLIDER is the on-screen
// crossfader).
//
// Contract for the skinned controls (user-interface thread only):
//   - Each control is a UIControlChannel. The main window names it with the
//     control's XRC id and appends it to the source before the control room
//     reads its mapping.
//   - Moving a control calls SetValue(v, true); the source flushes the
//     channel at the next tick, so observers hear the last position once.
//   - A control redraws when its value is set from elsewhere: it overrides
//     SetValue, calls this base and then refreshes itself.
//   - The channels are the controls themselves: the source never deletes them,
//     and a control removes itself from the source before it is destroyed.
#pragma once

#include "control/Channel.h"
#include "control/ControllerSource.h"

#include <string>

class UIControlChannel : public Channel {
public:
    UIControlChannel() = default;
};

class UIControllerSource : public ControllerSource, public T_SimpleList<UIControlChannel> {
public:
    UIControllerSource();

    // The channel appended last with exactly that name, or null.
    Channel* GetChannel(const std::wstring& name) override;
    bool IsAvailable() override { return true; }
    // Flushes every channel, in the order they were appended.
    void Update(double time) override;
};
