// A channel of a MIDI input: one controller, note, aftertouch, pitch bend or
// activity of one MIDI channel (or of all, "omni"), named by the address text
// that created it ("0:cc+:16"). The decoding fields are set by the device
// when that text is asked for; the device applies messages to the channel on
// the user-interface thread.
#pragma once

#include "control/Channel.h"

class MidiChannel : public Channel {
public:
    // How control-change values are decoded.
    enum ControlMode {
        kAbsolute = 0,
        k14Bit = 1,
        kRelativeTwosComplement = 2,
        kRelative64Minus = 3,
        kRelativeSignOffset = 4,
        kRelativeOffset64 = 5,
    };

    explicit MidiChannel(const std::wstring& name) : Channel(name) {}

    int GetControlMode() const { return m_controlMode; }
    void SetControlMode(int mode) { m_controlMode = mode; }
    // Note channels that flip between 0 and 1 on each note-on.
    bool GetToggle() const { return m_toggle; }
    void SetToggle(bool toggle) { m_toggle = toggle; }
    // Relative modes wrap round instead of stopping at 0 and 1.
    bool GetWrap() const { return m_wrap; }
    void SetWrap(bool wrap) { m_wrap = wrap; }
    // The value is built from a most- and a least-significant controller.
    bool Get14Bit() const { return m_14Bit; }
    void Set14Bit(bool on) { m_14Bit = on; }
    // Scale of 7-bit values: they are divided by resolution / 2 - 1.
    int GetResolution() const { return m_resolution; }
    void SetResolution(int resolution) override { m_resolution = resolution; }

    double GetDivisor() const { return m_resolution / 2 - 1; }

private:
    int m_controlMode = kAbsolute;
    bool m_toggle = false;
    bool m_wrap = false;
    bool m_14Bit = false;
    int m_resolution = 256;
};
