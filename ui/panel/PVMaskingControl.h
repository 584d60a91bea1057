// The cell parameter panel's mask editor ("ID_CP_MASKING"): a hue ramp
// (chrominance keying) or a grey ramp (luminance keying) inside a framed bar
// with the key colour in the middle, two upper cursors for the key range's
// width and two lower ones for its softness (ui/panel/MaskingRange.h). Every drag
// step sends a thumb-track scroll event with the control's id.
//
// The picture is composed only when a value changes; a paint draws it as one
// bitmap. Without keying (mode 4) only the frame shows.
//
// Contract: user-interface thread only; usable after Init. The pictures are
// the bitmap cache's; a missing one is skipped, and without the frame or
// cursors the bar is too small for a ramp, which is then left out.
#pragma once

#include "core/pixels/PixelBuffer.h"
#include "ui/panel/MaskingRange.h"
#include "ui/VexControl.h"

#include <wx/image.h>

#include <memory>
#include <string>

class PVMaskingControl : public VexControl {
public:
    PVMaskingControl() = default;

    // Takes the cursor pictures and the frame of "bitmap:maskingcontrol/",
    // computes the ramps and composes the picture: no keying, centre 0,
    // width 0.5, smoothness 0.15.
    void Init(const std::wstring& topLeft, const std::wstring& topRight, const std::wstring& bottomLeft,
              const std::wstring& bottomRight);

    float GetCentre() const { return m_range.GetCentre(); }
    float GetWidth() const { return m_range.GetWidth(); }
    float GetSmoothness() const { return m_range.GetSmoothness(); }
    int GetMode() const { return m_range.GetMode(); }
    // A new value composes the picture again and repaints; the current one
    // does nothing.
    void SetCentre(float centre);
    void SetWidth(float width);
    void SetSmoothness(float smoothness);
    // 1 luminance, 3 chrominance, 4 no keying.
    void SetMode(int mode);
    const MaskingRange& GetRange() const { return m_range; }

    void Draw(wxDC& dc) override;

private:
    void Compose();
    void Changed(bool changed);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    MaskingRange m_range;
    wxBitmap m_composed;
    // The cache's, not owned: the four cursors, then the frame's left end,
    // right end and centre piece.
    wxBitmap* m_pictures[7] = {};
    wxImage m_chromaImage;
    wxImage m_lumaImage;
    std::unique_ptr<PixelBuffer> m_hueRamp;
    std::unique_ptr<PixelBuffer> m_greyRamp;
    MaskingRange::Target m_drag = MaskingRange::kNone;
    wxPoint m_press;

    wxDECLARE_DYNAMIC_CLASS(PVMaskingControl);
    wxDECLARE_EVENT_TABLE();
};
