// The MIDI family: the MIDI inputs and outputs, their service and interface
// finder, ReWire, and the dedicated controller's identity, set-up and feedback.
// It uses the top of control/ (channels, controller service, control room).

// A MIDI input as a controller source of kind "midi": one per input port, and
// the ReWire link. The port's driver thread queues short messages
// (PushEvent) and hands system-exclusive messages to the receptors at once
// (DispatchSysEx); the tick (Update) applies the queued messages in arrival
// order to the channels somebody asked for (GetChannel) and flushes each
// channel once.
//
// Channel specs: "<channel>:<type>:<number>", where channel is "omni" or
// 0-15 and number 0-127 (decimal, 0x hexadecimal or 0 octal; text that is no
// number reads as 0). Types: "cc" with an optional mode character ("+" two's
// complement, "*" the same wrapping, "-" 64-minus, "_" sign offset, "=" offset
// 64, "|" 14-bit; any fourth character sets wrap), "note", "note+" (toggles),
// "at", "pb", "cat" and "activity".
//
// Threads: PushEvent and DispatchSysEx run on the driver's thread; everything
// else on the user-interface thread. Receptors are added and removed under
// the same lock the dispatch holds, so a receptor that RemoveReceptor has
// returned for is never called again.
#pragma once

#include "control/ControllerSource.h"
#include "control/midi/MidiChannel.h"
#include "control/midi/MidiEvent.h"
#include "control/midi/MidiReceptor.h"
#include "core/SimpleList.h"

#include <atomic>
#include <mutex>

class MidiDevice : public ControllerSource {
public:
    explicit MidiDevice(const std::wstring& name);
    ~MidiDevice() override;

    Channel* GetChannel(const std::wstring& spec) override;
    bool IsAvailable() override { return m_started.load(); }
    void Update(double time) override;

    // The port's side, implemented by the platform devices.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool Start() = 0;
    virtual void Stop() = 0;

    // Driver thread: queues one event (the device takes it).
    void PushEvent(MidiEvent* event);
    void DispatchSysEx(const std::uint8_t* bytes, int length);

    void AddReceptor(MidiReceptor* receptor);
    void RemoveReceptor(MidiReceptor* receptor);
    void AddSniffer(MidiSniffer* sniffer) { m_sniffers.Append(sniffer); }
    void RemoveSniffer(MidiSniffer* sniffer) { m_sniffers.Remove(sniffer); }

protected:
    void SetStarted(bool started) { m_started.store(started); }
    // Forgets every receptor (they are not deleted).
    void ClearReceptors();

private:
    enum class Part { kWhole, kMost, kLeast };

    void Apply(const MidiEvent& event, double time);
    void ApplyControlChange(MidiChannel* table[128], int controller, int value);
    static void ApplyControlValue(MidiChannel* channel, int value, Part part);
    static void ApplyNote(MidiChannel* channel, int velocity);
    void UpdateActivity(MidiChannel* channel, double lastEvent, double time);
    void Flush();

    T_Stack<MidiEvent> m_events{true, true};
    T_SimpleList<MidiReceptor> m_receptors{false, false};
    std::recursive_mutex m_receptorLock; // a receptor may remove itself while it is called
    T_SimpleList<MidiSniffer> m_sniffers{false, false};
    std::atomic<bool> m_started{false};

    double m_lastEvent = -1.0;
    MidiChannel* m_omniActivity = nullptr;
    double m_channelLastEvent[16];
    MidiChannel* m_activity[16] = {};

    MidiChannel* m_omniControl[128] = {};
    MidiChannel* m_omniNote[128] = {};
    MidiChannel* m_omniAftertouch[128] = {};
    MidiChannel* m_omniPitchBend = nullptr;
    MidiChannel* m_omniChannelAftertouch = nullptr;

    MidiChannel* m_control[16][128] = {};
    MidiChannel* m_note[16][128] = {};
    MidiChannel* m_aftertouch[16][128] = {};
    MidiChannel* m_pitchBend[16] = {};
    MidiChannel* m_channelAftertouch[16] = {};
};
