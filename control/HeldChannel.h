// A channel looked up once by its address and then held, for what reads a
// channel every frame: a look-up parses the address and walks the sources,
// which allocates. The address is looked up again only when the caller
// gives another one, or after a source joined or left the controller
// service, so that a channel whose source went is let go and one whose
// source came is found. Until then a source that turns unusable keeps its
// channel held.
//
// The channel itself is never handed out: a source may leave the service
// while another thread reads (ControllerService.h), so each read looks at
// the change count and reads the channel under the service's read lock,
// which the source's leaving waits for.
//
// Contract: used on one thread (the reader's, usually the render thread);
// the service counts its changes atomically.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class Channel;

class HeldChannel {
public:
    HeldChannel() = default;
    // Looks the address up at once.
    explicit HeldChannel(std::wstring address);

    // The value of the held address's channel, or none while no channel
    // has the address.
    std::optional<float> Read();
    // The same for this address, which replaces the held one.
    std::optional<float> Read(const std::wstring& address);
    // The channel's value, or `fallback` while no channel has the address.
    float GetValue(float fallback) { return Read().value_or(fallback); }

private:
    // The channel of the held address, looked up again after a change;
    // under the service's read lock.
    const Channel* Find();

    std::wstring m_address;
    Channel* m_channel = nullptr;
    // The service's change count at the last look-up; 0 before the first.
    std::uint64_t m_lookedUpAt = 0;
};
