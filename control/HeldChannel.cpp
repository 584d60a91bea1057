#include "control/HeldChannel.h"

#include "control/Channel.h"
#include "control/ControllerService.h"

#include <utility>

HeldChannel::HeldChannel(std::wstring address) : m_address(std::move(address))
{
    Get();
}

Channel* HeldChannel::Get()
{
    // Made first when there is none yet, so that its making is counted.
    ControllerService* service = ControllerService::Get();
    const std::uint64_t changes = ControllerService::GetChangeCount();
    if (changes != m_lookedUpAt) {
        m_channel = service ? service->FindChannel(m_address) : nullptr;
        m_lookedUpAt = changes;
    }
    return m_channel;
}

Channel* HeldChannel::Get(const std::wstring& address)
{
    if (address != m_address) {
        m_address = address;
        m_lookedUpAt = 0;
    }
    return Get();
}

float HeldChannel::GetValue(float fallback)
{
    const Channel* channel = Get();
    return channel ? channel->GetValue() : fallback;
}
