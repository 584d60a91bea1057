// Keeps a controller's lights and displays in step with the mix: it watches
// the channels it lists (the control room lists every channel it maps) and
// does its work on the tick after one of them changed. The list does not own
// its channels. User-interface thread.
#pragma once

#include "control/Channel.h"
#include "core/Observable.h"
#include "core/SimpleList.h"

class Feedback : public Observer, public T_SimpleList<Channel> {
public:
    Feedback() : T_SimpleList<Channel>(false, false) {}
    ~Feedback() override = default;

    virtual void OnChannelChanged(Channel* channel) = 0;
    // Starts watching every listed channel; true on success.
    virtual bool Init();
    // Stops watching every listed channel.
    virtual void Off();
    virtual void Update(double time) = 0;

    void Update(Observable* source, ObservableData* data) override;
};
