// A controller source offers channels: a MIDI input, the ReWire link, the
// keyboard, the on-screen controls, the audio analysis. Every source has a
// kind ("midi", "audio", "keyboard", "ui") and a name, and is a member of the
// controller service from its construction to its destruction, in order of
// creation.
//
// Contract for subclasses:
//   - GetChannel(spec) returns the source's channel for the part of a channel
//     address behind the device, or null when that text means nothing to the
//     source. The source owns its channels (or, for on-screen controls, the
//     controls do) and may create them on request.
//   - IsAvailable says whether the source can be used now; an unavailable
//     source is neither updated nor addressable, and does not count for the
//     index of an address.
//   - Update(time), once per timer tick with the program clock's seconds,
//     applies what arrived since the last tick and flushes (Notify) the
//     source's channels.
//   - All three run on the user-interface thread. Input threads (MIDI, audio)
//     only queue or copy data for the next Update and never touch a channel.
//   - The base constructor joins the service before the subclass is built,
//     and the destructor leaves it; the service never deletes a source. A
//     source that deletes its own channels calls LeaveService first, so that
//     whoever holds them (the control room's groups) lets go while they
//     still exist.
#pragma once

#include <string>

class Channel;

class ControllerSource {
public:
    ControllerSource(const std::wstring& kind, const std::wstring& name);
    ControllerSource(const ControllerSource&) = delete;
    ControllerSource& operator=(const ControllerSource&) = delete;
    virtual ~ControllerSource();

    virtual Channel* GetChannel(const std::wstring& spec) = 0;
    virtual bool IsAvailable() = 0;
    virtual void Update(double time) = 0;

    const std::wstring& GetKind() const { return m_kind; }
    const std::wstring& GetName() const { return m_name; }

protected:
    // Leaves the service now rather than in the base destructor; once only.
    void LeaveService();

private:
    std::wstring m_kind;
    std::wstring m_name;
    bool m_registered = false;
};
