// Keeps several channels at one value: when one member flushes, the adapter
// takes its value, sets every other member to it silently and tells its own
// observers at once. The crossfader uses one ("MultiAdapterAB") so that the
// controller's fader, the on-screen slider and the crossfader variable agree;
// "MULTI" items of the mapping file make others.
//
// Members are set without their mark, so a member never hears its own change
// echoed back and nothing loops. The adapter observes its members until it is
// deleted. Owning adapters delete their members with them; the system's own
// adapters never own. User-interface thread only.
#pragma once

#include "control/Channel.h"
#include "core/Observable.h"
#include "core/SimpleList.h"

#include <string>

class MultiChannelAdapter : public T_SimpleList<Channel>, public Observer, public Channel {
public:
    MultiChannelAdapter(const std::wstring& name, bool owning);
    ~MultiChannelAdapter() override;

    // Appends the channel to the members and observes it.
    void AddChannel(Channel* channel);
    // Resolves a channel address through the controller service and adds the
    // channel; false (nothing added) when the address names no channel.
    bool AddChannelByAddress(const std::wstring& address);
    // Stops observing a member and drops it from the group (not deleted).
    void RemoveChannel(Channel* channel);

    // Stores the value even when unchanged, sets every member to it silently,
    // and with markChanged tells the adapter's observers at once.
    void SetValue(float value, bool markChanged) override;

    // A member flushed: every other member and the adapter's observers follow it.
    void Update(Observable* member, ObservableData* data) override;
};
