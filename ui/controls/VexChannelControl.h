// The skinned controls family: buttons, sliders, rotary buttons, progress bars,
// meters and pictures drawn from the skin. It uses the top of ui/ only
// (VexControl, VexSkinPictures, InformationManager).

// The base of the skinned controls that are also controller channels, so
// that the mapping file can bind them and the controller can move them.
//
// Contract (user-interface thread only):
//   - The main window names the channel after the control's layout id
//     (Channel::SetName: the window's own name is the layout's) and appends
//     it to the user-interface controller source with AppendTo.
//   - The channel's value is the control's value normalised to 0..1. A move
//     by the user sets it with the changed mark; anybody else sets it
//     through SetValue, which a subclass overrides to take the value into
//     its own state and repaint, passing the mark through.
//   - The control takes itself out of its source as it is destroyed, so the
//     source must outlive it.
#pragma once

#include "control/UIControllerSource.h"
#include "ui/VexControl.h"

class VexChannelControl : public VexControl, public UIControlChannel {
public:
    VexChannelControl() = default;
    ~VexChannelControl() override;

    // Appends the control to the source, leaving any source it was in before.
    void AppendTo(UIControllerSource* source);
    UIControllerSource* GetSource() const { return m_source; }

    // Repaints at once, so the disabled look shows, then enables as any window.
    bool Enable(bool enable = true) override;

private:
    UIControllerSource* m_source = nullptr;

    wxDECLARE_ABSTRACT_CLASS(VexChannelControl);
};
