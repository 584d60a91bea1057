// A knob: the decks' and the master's effect parameters, the master mix,
// brightness, contrast and the cell panel's two parameters. It turns from 0
// to 100 (half a unit per pixel dragged up) and shows one of the 21 class-wide
// frames of "bitmap:rotary/"; it is a controller channel whose value is the
// position over 100.
//
// Each drag step marks the channel with the new value and then sends a
// thumb-track scroll event with the truncated position up through the
// parents. A value set from elsewhere turns the knob to its truncated
// position (clamped to the range, NaN as 0) and the channel keeps the value
// as given. While disabled the knob shows the disabled picture and ignores
// presses.
//
// Contract: user-interface thread only; the channel contract of
// VexChannelControl.h.
#pragma once

#include "ui/HelpText.h"
#include "ui/controls/VexChannelControl.h"

class VexRotaryButton : public VexChannelControl {
public:
    // Loads the class-wide frames the first time.
    VexRotaryButton();

    bool SetTopic(HelpTopic topic);
    HelpTopic GetTopic() const { return m_topic; }
    float GetPosition() const { return m_position; }

    void SetValue(float value, bool markChanged) override;

    void Draw(wxDC& dc) override;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);

    float m_position = 0.0f;
    bool m_dragging = false;
    int m_pressX = 0;
    int m_lastY = 0;
    HelpTopic m_topic = 0;

    wxDECLARE_DYNAMIC_CLASS(VexRotaryButton);
    wxDECLARE_EVENT_TABLE();
};
