// A two-state skinned button (the latch, automation and sync buttons of the
// decks, the blending, masking and play-mode buttons of the cell parameter
// panel) that is also a controller channel: 1 when on, 0 when off.
//
// A click flips it, marks the channel (its observers hear the new value on
// the next tick) and sends a toggle command event up through the parents.
// While the control itself is disabled it shows the class-wide disabled
// picture instead of its own; a disabled window above it changes nothing of
// its look.
//
// Contract: user-interface thread only; the channel contract of
// VexChannelControl.h.
#pragma once

#include "ui/HelpText.h"
#include "ui/controls/VexChannelControl.h"

#include <string>

class Path;

class VexToggleButton : public VexChannelControl {
public:
    // Starts off, without pictures; loads the class-wide disabled picture
    // while it is missing.
    VexToggleButton();

    // Loads the pictures name + "-on.jpg" and name + "-off.jpg" of the
    // directory and takes the help topic. A picture that does not load is
    // left empty: without the "on" picture nothing is drawn.
    void LoadSkin(const Path& directory, const std::wstring& name, HelpTopic topic);
    // Sets the state without a command event; a change repaints and marks the
    // channel, the current state does neither.
    void SetState(bool on);
    bool GetState() const { return m_on; }
    HelpTopic GetTopic() const { return m_topic; }

    // 1.0 when on, 0.0 when off; the channel's stored value is not used.
    float GetValue() const override;
    // On for a value above 0.5; marks the channel when markChanged is set,
    // even for the state it already had, and repaints.
    void SetValue(float value, bool markChanged) override;

    void Draw(wxDC& dc) override;

private:
    // Writes the switch's new state into the log.
    void LogSwitch(bool on) const;
    void OnLeftDown(wxMouseEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);

    bool m_on = false;
    wxBitmap m_onBitmap;
    wxBitmap m_offBitmap;
    HelpTopic m_topic = 0;

    wxDECLARE_DYNAMIC_CLASS(VexToggleButton);
    wxDECLARE_EVENT_TABLE();
};
