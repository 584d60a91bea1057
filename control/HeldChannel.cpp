/*
 * Reads a channel's value through a pointer kept between calls. Read takes the service's read lock
 * and calls Find under it, which searches again when the service's change count differs from the
 * one remembered.
 */
#include "control/HeldChannel.h"

#include "control/Channel.h"
#include "control/ControllerService.h"

#include <mutex>
#include <shared_mutex>
#include <utility>

HeldChannel::HeldChannel(std::wstring address) : m_address(std::move(address))
{
    Read();
}

const Channel* HeldChannel::Find()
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

std::optional<float> HeldChannel::Read()
{
    std::shared_lock<std::shared_mutex> lock(ControllerService::ReadLock());
    const Channel* channel = Find();
    return channel ? std::optional<float>(channel->GetValue()) : std::nullopt;
}

std::optional<float> HeldChannel::Read(const std::wstring& address)
{
    if (address != m_address) {
        m_address = address;
        // 0 stands for "not looked up yet", so Find searches for the new address although no
        // source has changed.
        m_lookedUpAt = 0;
    }
    return Read();
}
