/*
 * Registers this object with every listed channel, removes it again, and passes their change
 * reports on to OnChannelChanged; a source that is not a Channel is ignored.
 */
#include "control/Feedback.h"

bool Feedback::Init()
{
    IteratorPtr<Channel> it(CreateIterator());
    for (it->First(); !it->IsDone(); it->Next())
        it->Current()->AddObserver(this);
    return true;
}

void Feedback::Off()
{
    IteratorPtr<Channel> it(CreateIterator());
    for (it->First(); !it->IsDone(); it->Next())
        it->Current()->RemoveObserver(this);
}

void Feedback::Update(Observable* source, ObservableData*)
{
    if (auto* channel = dynamic_cast<Channel*>(source))
        OnChannelChanged(channel);
}
