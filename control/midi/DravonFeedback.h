// The feedback of the dedicated controller: on the tick after a watched
// channel changed (or after RequestFeedback) it sends three system-exclusive
// messages to the controller's output: the LED states (type 3), the two-digit
// value of the control that moved (type 2) and an eight-character text saying
// what that control does (type 1). User-interface thread.
#pragma once

#include "control/Feedback.h"

#include <array>
#include <cstdint>
#include <vector>

class MidiOutDevice;

class DravonFeedback : public Feedback {
public:
    explicit DravonFeedback(MidiOutDevice* output);
    ~DravonFeedback() override = default;

    void OnChannelChanged(Channel* channel) override;
    // Opens the output and looks up the channels the LEDs show; false (and
    // the output forgotten) when the output does not open.
    bool Init() override;
    // Stops watching; sends the all-off LED message and closes the output.
    void Off() override;
    void Update(double time) override;

    void SetDirty() { m_dirty = true; }
    bool IsDirty() const { return m_dirty; }

    static constexpr int kLedBytes = 8;
    static constexpr int kValueMessageLength = 67;
    static constexpr int kTextLength = 8;

    // The payloads, public for the tests of their bytes.
    std::vector<std::uint8_t> BuildLedMessage() const;
    std::vector<std::uint8_t> BuildValueMessage() const;
    std::vector<std::uint8_t> BuildTextMessage() const;
    static std::vector<std::uint8_t> AllOffLedMessage();
    // The number shown for a value: value × 99 truncated, clamped to 0..99.
    static int DisplayNumber(float value);

private:
    enum Led {
        kFullA, kFullB, kScratchA, kScratchB, kLatchA, kLatchB, kAutomationA, kAutomationB,
        kSynchroA, kSynchroB, kInstaBlack, kMasterFx, kBpmTap, kLedCount
    };

    void ChooseDisplayText();
    bool Lit(Led led) const;
    void Send(const std::vector<std::uint8_t>& payload);

    const wchar_t* m_displayText = nullptr; // a literal or an effect's name, not owned
    Channel* m_lastChannel = nullptr;
    std::uint8_t m_header[5];
    MidiOutDevice* m_output; // not owned; null after a failed Init
    bool m_dirty = false;
    std::array<Channel*, kLedCount> m_leds{};
};
