// The busy wheel shown while a long command runs ("ID_PROGRESS_WHEEL"): the
// main window resets it when the command starts, advances it on every timer
// tick and disables it afterwards, when it shows its disabled picture. It
// steps to the next of its 18 frames when more than 0.3 s of program time
// (TimeService) passed since the last step.
//
// The frames are class-wide and held while any wheel lives: the last wheel
// destroyed releases them, and the next one made loads them again.
//
// Contract: user-interface thread only.
#pragma once

#include "ui/VexControl.h"

class VexProgressWheel : public VexControl {
public:
    static constexpr int kFrameCount = 18;

    VexProgressWheel();
    ~VexProgressWheel() override;

    void Reset();
    void Advance();
    int GetFrame() const { return m_frame; }

    bool Enable(bool enable = true) override;
    void Draw(wxDC& dc) override;

private:
    int m_frame = 0;
    double m_lastStep = 0.0;

    wxDECLARE_DYNAMIC_CLASS(VexProgressWheel);
};
