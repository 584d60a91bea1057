// The mask editor's model without its window: the keying range (centre,
// width and smoothness, fractions 0..1) over a colour bar of L pixels, the
// four cursors' places, hits and drag steps, and the two ramps the bar shows.
//
// The key colour always sits in the middle of the bar: the ramp is rotated
// by the phase so that its colour at the centre's fraction lands there. The
// band between the upper cursors spans width x (L - 1) pixels around the
// middle; the lower cursors lie smoothness x half the bar further out.
// Width + smoothness never exceeds 1 after a drag step.
//
// Contract: a plain value; the control (PVMaskingControl) keeps one.
#pragma once

#include <wx/gdicmn.h>

class PixelBuffer;

class MaskingRange {
public:
    enum Mode { kLuminance = 1, kChrominance = 3, kNoKeying = 4 };
    enum Target { kNone = 0, kTopLeft, kTopRight, kBottomLeft, kBottomRight, kBar };

    // No keying, centre 0, width 0.5, smoothness 0.15; the bar lies between
    // the cursor columns and rows of a client of the given size, as high as
    // its frame pictures.
    void Init(wxSize client, wxSize cursor, int barHeight);

    float GetCentre() const { return m_centre; }
    float GetWidth() const { return m_width; }
    float GetSmoothness() const { return m_smoothness; }
    int GetMode() const { return m_mode; }
    // Each returns true when the value changed; the layout then follows.
    bool SetCentre(float centre);
    bool SetWidth(float width);
    bool SetSmoothness(float smoothness);
    bool SetMode(int mode);

    wxSize GetClient() const { return m_client; }
    wxPoint GetBarPosition() const { return m_barPos; }
    wxSize GetBarSize() const { return m_barSize; }
    wxSize GetCursorSize() const { return m_cursor; }
    wxPoint GetCursor(Target which) const { return m_cursors[which - kTopLeft]; }
    // False when the bar is too small to hold a ramp inside its frame (its
    // pictures are missing): then there are no ramp images and no ramp.
    bool HasRamp() const { return m_barSize.x >= 8 && m_barSize.y >= 6; }
    // The size of the picture the ramp is scaled into, inside the frame.
    wxSize GetRampImageSize() const { return wxSize(m_barSize.x - 7, m_barSize.y - 5); }
    // How far the ramp is turned: its pixel i shows at (i + rotation) mod L.
    int GetRotation() const;

    // The first cursor whose box holds the point, then the bar, or kNone.
    Target Hit(wxPoint point) const;
    // One drag step of the target by a mouse move in pixels: the cursors move
    // one and a half times as fast as the mouse. False when nothing moved, for
    // no target, and for a bar without width.
    bool Step(Target target, int dx, int dy);

    // The ramps over L pixels as 32-bit words 0x00RRGGBB: the hues round the
    // circle, and grey from black through white back to black. False when
    // the buffer is not L by 1 of that kind.
    bool FillHueRamp(PixelBuffer& ramp) const;
    bool FillGreyRamp(PixelBuffer& ramp) const;

private:
    void Layout();

    wxSize m_client;
    wxSize m_cursor;
    wxPoint m_barPos;
    wxSize m_barSize;
    wxPoint m_cursors[4];
    int m_phase = 0;
    float m_centre = 0.0f;
    float m_width = 0.5f;
    float m_smoothness = 0.15f;
    int m_mode = kNoKeying;
};
