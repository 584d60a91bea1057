// A channel is a named controller value, normally between 0 and 1, that
// observers watch. Everything that moves the mix from outside (MIDI, the
// keyboard, the on-screen controls, the audio analysis) arrives as channels.
//
// Contract for subclasses and sources:
//   - A change reaches observers in two steps. The source calls
//     SetValue(v, true), which stores v and marks the channel; once per tick
//     the source calls Notify, which calls every observer once (in attach
//     order, with the channel as the subject and no record) however many
//     values arrived in between. SetValue(v, false) changes the value
//     silently. Setting the value it already holds does nothing, not even
//     mark the channel.
//   - Channels are set, flushed and observed on the user-interface thread.
//     The value itself is atomic so that the render thread may read it.
//   - A channel belongs to its source; observers detach before the source
//     deletes it.
#pragma once

#include "core/Observable.h"

#include <atomic>
#include <string>

class Channel : public Observable {
public:
    Channel();
    explicit Channel(const std::wstring& name);
    ~Channel() override = default;

    virtual const std::wstring& GetName() const { return m_name; }
    virtual void SetName(const std::wstring& name) { m_name = name; }
    virtual float GetValue() const { return m_value.load(std::memory_order_relaxed); }
    virtual void SetValue(float value, bool markChanged);
    // Flushes the channel: observers hear a marked change once, then the mark is cleared.
    virtual void Notify();

    // The scale of 7-bit input values. Only channels that decode MIDI values
    // have one (a MIDI channel overrides this with its plain setter); every
    // other kind of channel ignores it, so a jog bound to a keyboard or
    // on-screen channel leaves that channel alone.
    virtual void SetResolution(int resolution);

protected:
    // Stores the value without the equality test or the mark, for subclasses
    // whose SetValue always stores.
    void StoreValue(float value) { m_value.store(value, std::memory_order_relaxed); }

private:
    std::wstring m_name;
    std::atomic<float> m_value{0.0f};
};
