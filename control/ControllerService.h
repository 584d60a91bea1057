// The controller service is the list of every controller source, in order of
// creation (not owning). Once per timer tick it updates every usable source,
// and it resolves channel addresses (see ChannelAddress.h) to channels.
//
// The start-up creates it before any other singleton, so it is deleted last.
// The list is locking: sources are added and removed on the user-interface
// thread, but addresses may also be resolved from the render thread.
//
// When sources may come and go. Every source of the program (the keyboard,
// the MIDI inputs and ReWire, the on-screen controls, the audio analysis)
// joins at start-up, before the engine first starts: a joining source is
// not built yet, so a source joins only while no other thread looks
// addresses up. A source may leave at any time, the engine running or not:
// its leaving takes the read lock alone, which every read of a held channel
// holds from its look at the change count to the end of the read
// (HeldChannel.h), so no thread reads a channel of a source that has left.
// A source that deletes its channels leaves first (ControllerSource.h).
#pragma once

#include "control/ControllerSource.h"
#include "core/Singleton.h"

#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <string>

class Channel;
struct ChannelAddress;

// Told when a source joins or leaves the service, on the thread that creates
// or deletes the source. A joining source is not built yet and a leaving one
// is already taken down (its channels are gone): neither may be called.
class ControllerServiceListener {
public:
    virtual ~ControllerServiceListener() = default;
    virtual void SourceJoined(ControllerSource* source) = 0;
    virtual void SourceLeft(ControllerSource* source) = 0;
};

class ControllerService : public T_Singleton<ControllerService>, public T_SimpleList<ControllerSource> {
public:
    // The single service, created on first call.
    static ControllerService* Get() { return GetInstance(); }

    // Calls Update(time) of every source whose IsAvailable is true, in list order.
    void Update(double time);

    // The channel named by a channel address, or null: an address without two
    // colons, a kind no source has, an index beyond the usable sources of the
    // kind, a name no usable source has, or a spec the source rejects.
    // Nothing is logged; callers treat null as "not mapped".
    Channel* FindChannel(const std::wstring& address);
    // The usable source that a parsed address names, or null.
    ControllerSource* FindSource(const ChannelAddress& address);
    // Grows each time a source joins or leaves and each time a service is
    // made (from 1, counted for the process, not the service), so that a
    // holder of a channel knows when to look its address up again
    // (HeldChannel.h).
    static std::uint64_t GetChangeCount() { return s_changes.load(std::memory_order_acquire); }
    // Held shared by a reader of a held channel, alone by a source's joining
    // and leaving (see above); nothing else is taken under it but the list's
    // lock and what a source's GetChannel takes.
    static std::shared_mutex& ReadLock() { return s_readLock; }

    // A source's construction and destruction; the listeners hear of both.
    void Register(ControllerSource* source);
    void Unregister(ControllerSource* source);
    // Not owned: a listener removes itself before it is deleted.
    void AddListener(ControllerServiceListener* listener) { m_listeners.Append(listener); }
    void RemoveListener(ControllerServiceListener* listener) { m_listeners.Remove(listener); }

private:
    friend class T_Singleton<ControllerService>;
    ControllerService() : T_SimpleList<ControllerSource>(false, true) { CountChange(); }
    static void CountChange() { s_changes.fetch_add(1, std::memory_order_release); }

    T_SimpleList<ControllerServiceListener> m_listeners{false, false};
    static inline std::atomic<std::uint64_t> s_changes{1};
    static inline std::shared_mutex s_readLock;
};
