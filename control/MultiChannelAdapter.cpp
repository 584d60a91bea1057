/*
 * Spreads one value over a group of channels: Update takes it from the member that changed,
 * SetValue from outside. Both store it and set the members before telling the adapter's observers,
 * so that these find the group already in agreement.
 */
#include "control/MultiChannelAdapter.h"

#include "control/ControllerService.h"

MultiChannelAdapter::MultiChannelAdapter(const std::wstring& name, bool owning)
    : T_SimpleList<Channel>(owning, false), Channel(name)
{
}

MultiChannelAdapter::~MultiChannelAdapter()
{
    // The list base is destroyed after this body, so members that an owning adapter deletes are
    // still alive here.
    IteratorPtr<Channel> it(CreateIterator());
    for (it->First(); !it->IsDone(); it->Next())
        it->Current()->RemoveObserver(this);
}

void MultiChannelAdapter::AddChannel(Channel* channel)
{
    Append(channel);
    channel->AddObserver(this);
}

bool MultiChannelAdapter::AddChannelByAddress(const std::wstring& address)
{
    Channel* channel = ControllerService::Get()->FindChannel(address);
    if (!channel)
        return false;
    AddChannel(channel);
    return true;
}

void MultiChannelAdapter::RemoveChannel(Channel* channel)
{
    channel->RemoveObserver(this);
    // The false keeps the channel alive even when the adapter owns its members.
    Remove(channel, false);
}

void MultiChannelAdapter::SetValue(float value, bool markChanged)
{
    StoreValue(value);
    IteratorPtr<Channel> it(CreateIterator());
    for (it->First(); !it->IsDone(); it->Next())
        it->Current()->SetValue(value, false);
    if (markChanged) {
        SetChanged();
        NotifyObservers();
    }
}

void MultiChannelAdapter::Update(Observable* member, ObservableData*)
{
    Channel* changed = static_cast<Channel*>(member);
    const float value = changed->GetValue();
    StoreValue(value);
    IteratorPtr<Channel> it(CreateIterator());
    for (it->First(); !it->IsDone(); it->Next())
        if (it->Current() != changed)
            it->Current()->SetValue(value, false);
    SetChanged();
    NotifyObservers();
}
