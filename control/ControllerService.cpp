#include "control/ControllerService.h"

#include "control/ChannelAddress.h"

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

    // Counts usable sources of the kind down to the indexed one; a name never
    // reaches 0. Names are compared in both forms, so a source named "1" is
    // found by "1" when it comes first.
    int counter = parsed.index;
    IteratorPtr<ControllerSource> it(CreateIterator());
    for (it->First(); !it->IsDone(); it->Next()) {
        ControllerSource* source = it->Current();
        if (source->GetKind() != parsed.kind || !source->IsAvailable())
            continue;
        if (counter == 0)
            return source->GetChannel(parsed.spec);
        --counter;
        if (source->GetName() == parsed.device)
            return source->GetChannel(parsed.spec);
    }
    return nullptr;
}
