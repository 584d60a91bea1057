// The computer keyboard as a controller source of kind "keyboard" and name
// "keyboard". Every key has a name ("F1", "#0" for the keypad's 0, "A"); a
// mapping addresses a key as keyboard:0:F1 or keyboard:keyboard:F1. A key's
// channel is 1.0 while the key is held and 0.0 after it is released, and is
// flushed with the other sources once per tick. A press released before the
// tick that would flush it is still a press: observers hear it at that tick
// and the release at the next, so a quick tap is never lost. A tick flushes
// the keys in the order they moved, so that of several keys tapped between
// two ticks the last is the last one observers hear (the cell that plays).
//
// A key name followed by "+" ("M+", "F7+") asks for a switch instead: its
// channel flips between 0.0 and 1.0 at each press and ignores the release,
// as the controller's toggling buttons do. A name that is a key as it stands
// ("#+", the keypad's add key) stays that key.
//
// Key channels exist only for names somebody asked for through GetChannel;
// other keys are ignored, but every pressed key with a name is told to the
// sniffers. The main window creates the service before the control room
// reads its mapping, so that the mapped keys have their channels from the
// first press. User-interface thread only.
#pragma once

#include "control/Channel.h"
#include "control/ControllerSource.h"
#include "core/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class wxKeyEvent;

class KeyboardChannel : public Channel {
public:
    // Named after the channel spec it was asked for; follows the key keyName.
    KeyboardChannel(const std::wstring& spec, const std::wstring& keyName, bool toggle)
        : Channel(spec), m_key(keyName), m_toggle(toggle)
    {
    }
    explicit KeyboardChannel(const std::wstring& keyName) : KeyboardChannel(keyName, keyName, false) {}

    const std::wstring& GetKey() const { return m_key; }
    bool IsToggle() const { return m_toggle; }

    // The key moved the channel to this value. The value is the key's at
    // once; the first change since the last flush is remembered for it, with
    // its place in the order of the keys' moves (stamp).
    void Move(float value, std::uint64_t stamp);
    // Where the channel's change stands among those of the next flush: a
    // change carried over from the last flush goes first.
    std::uint64_t GetStamp() const { return m_stamp; }
    // Observers hear the first change since the last flush; a later value
    // that differs from it stays marked for the next flush.
    void Notify() override;

private:
    std::wstring m_key;
    bool m_toggle;
    // What observers heard last, and the first value since that differs.
    float m_heard = 0.0f;
    float m_first = 0.0f;
    bool m_hasFirst = false;
    std::uint64_t m_stamp = 0;
};

// Told of every pressed key by name; registered by whoever wants to watch.
class KeyboardSniffer {
public:
    virtual ~KeyboardSniffer() = default;
    virtual void Receive(const std::wstring& keyName) = 0;
};

class KeyboardService : public T_Singleton<KeyboardService>, public ControllerSource {
public:
    // Deletes the key channels and leaves the controller service; normally
    // run by the singleton registry at exit.
    ~KeyboardService() override;

    // The channel of that key name (or key name and "+"); made on the first
    // request.
    Channel* GetChannel(const std::wstring& spec) override;
    bool IsAvailable() override { return true; }
    // Flushes every key channel whose key moved, in the order of the moves;
    // channels changed otherwise first, in the order they were asked for.
    void Update(double time) override;

    // The key's name from its wxWidgets key code, else its character
    // upper-cased; empty when the key has neither.
    static std::wstring KeyName(int keyCode, wchar_t character);
    // Whether KeyName gives this name to some key.
    static bool IsKeyName(const std::wstring& name);
    // Whether a channel follows the key of that name: the mapping plays it.
    bool IsMapped(const std::wstring& keyName);

    void OnKeyDown(const wxKeyEvent& event);
    // Releases the key the event names.
    void OnKeyUp(const wxKeyEvent& event);
    // Releases the key of that name, whatever key event there is (the
    // application pairs a release with the press it follows).
    void ReleaseKey(const std::wstring& keyName);

    // Whether key events move the key channels; sniffers hear pressed keys
    // either way. Starts true.
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    // Not owned: a sniffer removes itself before it is deleted.
    void AddSniffer(KeyboardSniffer* sniffer) { m_sniffers.Append(sniffer); }
    void RemoveSniffer(KeyboardSniffer* sniffer) { m_sniffers.Remove(sniffer); }

private:
    friend class T_Singleton<KeyboardService>;
    KeyboardService();

    KeyboardChannel* FindChannel(const std::wstring& spec);

    T_SimpleList<KeyboardChannel> m_channels{true, false};
    // The order of the keys' moves, and the channels of one flush in it
    // (kept between flushes, so that a flush allocates nothing).
    std::uint64_t m_moves = 0;
    std::vector<KeyboardChannel*> m_flush;
    T_SimpleList<KeyboardSniffer> m_sniffers{false, false};
    bool m_enabled = true;
};
