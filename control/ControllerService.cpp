#include "control/ControllerService.h"

#include "control/ChannelAddress.h"

#include <mutex>

void ControllerService::Update(double time)
{
    IteratorPtr<ControllerSource> it(CreateIterator());
    for (it->First(); !it->IsDone(); it->Next()) {
        ControllerSource* source = it->Current();
        if (source->IsAvailable())
            source->Update(time);
    }
}

Channel* ControllerService::FindChannel(const std::wstring& address)
{
    ChannelAddress parsed;
    if (!ChannelAddress::Parse(address, parsed))
        return nullptr;
    ControllerSource* source = FindSource(parsed);
    return source ? source->GetChannel(parsed.spec) : nullptr;
}

ControllerSource* ControllerService::FindSource(const ChannelAddress& address)
{
    // Counts usable sources of the kind down to the indexed one; a name never
    // reaches 0. Names are compared in both forms, so a source named "1" is
    // found by "1" when it comes first.
    int counter = address.index;
    for (T_SimpleListIterator<ControllerSource> it(this, false); !it.IsDone(); it.Next()) {
        ControllerSource* source = it.Current();
        if (source->GetKind() != address.kind || !source->IsAvailable())
            continue;
        if (counter == 0)
            return source;
        --counter;
        if (source->GetName() == address.device)
            return source;
    }
    return nullptr;
}

void ControllerService::Register(ControllerSource* source)
{
    {
        std::lock_guard<std::shared_mutex> lock(s_readLock);
        Append(source);
        CountChange();
    }
    IteratorPtr<ControllerServiceListener> it(m_listeners.CreateIterator());
    for (it->First(); !it->IsDone(); it->Next())
        it->Current()->SourceJoined(source);
}

void ControllerService::Unregister(ControllerSource* source)
{
    // Waits for a read of a held channel under way: it may be this source's.
    {
        std::lock_guard<std::shared_mutex> lock(s_readLock);
        Remove(source);
        CountChange();
    }
    IteratorPtr<ControllerServiceListener> it(m_listeners.CreateIterator());
    for (it->First(); !it->IsDone(); it->Next())
        it->Current()->SourceLeft(source);
}
