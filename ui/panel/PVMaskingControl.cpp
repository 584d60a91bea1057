/*
 * Shows a keying range as a framed bar with cursors and turns mouse drags into new values.
 * MaskingRange holds the numbers and geometry, while this class supplies the pictures, two ramp
 * buffers and the bitmap m_composed. Setters and drag steps both lead to Compose and then Refresh,
 * and Draw just copies the finished bitmap. A drag lives in m_drag and m_press from button down
 * until button up or loss of the capture. Init must run first, because sizes, ramps and pictures
 * come from it.
 */
#include "ui/panel/PVMaskingControl.h"

#include "core/files/BitmapResourceService.h"
#include "core/pixels/BlitterService.h"
#include "core/files/Path.h"
#include "core/text/WideFormat.h"

#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/pen.h>

wxIMPLEMENT_DYNAMIC_CLASS(PVMaskingControl, VexControl);

wxBEGIN_EVENT_TABLE(PVMaskingControl, VexControl)
    EVT_LEFT_DOWN(PVMaskingControl::OnLeftDown)
    EVT_LEFT_UP(PVMaskingControl::OnLeftUp)
    EVT_MOTION(PVMaskingControl::OnMotion)
    EVT_MOUSE_CAPTURE_LOST(PVMaskingControl::OnCaptureLost)
wxEND_EVENT_TABLE()

namespace {

// Indices into m_pictures, counted from 0. MaskingRange::Target has the same cursor names counted
// from 1, so the two are not interchangeable.
enum { kTopLeft, kTopRight, kBottomLeft, kBottomRight, kLeftEnd, kRightEnd, kCentre };

wxBitmap* Picture(const std::wstring& name)
{
    wxBitmap* bitmap = BitmapResourceService::GetInstance()->GetBitmap(
        Path(FormatWideString(L"%ls/%ls", L"bitmap:maskingcontrol", name), true));
    return bitmap && bitmap->IsOk() ? bitmap : nullptr;
}

wxSize SizeOf(const wxBitmap* bitmap)
{
    return bitmap ? bitmap->GetSize() : wxSize(0, 0);
}

} // namespace

void PVMaskingControl::Init(const std::wstring& topLeft, const std::wstring& topRight,
                            const std::wstring& bottomLeft, const std::wstring& bottomRight)
{
    const std::wstring names[7] = {topLeft, topRight, bottomLeft, bottomRight, L"left.gif", L"right.gif",
                                   L"center.gif"};
    for (int i = 0; i < 7; ++i)
        m_pictures[i] = Picture(names[i]);
    m_drag = MaskingRange::kNone;
    // The pictures must be loaded by now: the top left cursor's size serves for all four cursors,
    // and the left end's height becomes the bar's height.
    m_range.Init(GetClientSize(), SizeOf(m_pictures[kTopLeft]), SizeOf(m_pictures[kLeftEnd]).y);

    // Dropped first, so that a repeated Init without usable pictures leaves no old ramp for
    // Compose to draw.
    m_chromaImage = wxImage();
    m_lumaImage = wxImage();
    m_hueRamp.reset();
    m_greyRamp.reset();
    if (m_range.HasRamp()) {
        const wxSize image = m_range.GetRampImageSize();
        m_chromaImage.Create(image, true);
        m_lumaImage.Create(image, true);
        const int length = m_range.GetBarSize().x;
        m_hueRamp.reset(PixelBuffer::Create(length, 1, PixelKindBgra32, true));
        m_greyRamp.reset(PixelBuffer::Create(length, 1, PixelKindBgra32, true));
        // The ramps do not depend on the centre, so they are filled once here; Compose turns a
        // copy for the current centre.
        if (m_hueRamp)
            m_range.FillHueRamp(*m_hueRamp);
        if (m_greyRamp)
            m_range.FillGreyRamp(*m_greyRamp);
    }
    Compose();
}

void PVMaskingControl::Changed(bool changed)
{
    if (!changed)
        return;
    Compose();
    Refresh(false);
}

void PVMaskingControl::SetCentre(float centre)
{
    Changed(m_range.SetCentre(centre));
}

void PVMaskingControl::SetWidth(float width)
{
    Changed(m_range.SetWidth(width));
}

void PVMaskingControl::SetSmoothness(float smoothness)
{
    Changed(m_range.SetSmoothness(smoothness));
}

void PVMaskingControl::SetMode(int mode)
{
    Changed(m_range.SetMode(mode));
}

void PVMaskingControl::Compose()
{
    // The bitmap is created on first use. With an empty client it stays invalid, which Draw checks
    // before copying.
    if (!m_composed.IsOk()) {
        const wxSize client = m_range.GetClient();
        if (client.x <= 0 || client.y <= 0)
            return;
        m_composed.Create(client);
    }
    wxMemoryDC dc(m_composed);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(wxPoint(0, 0), m_composed.GetSize());

    const wxPoint bar = m_range.GetBarPosition();
    const int length = m_range.GetBarSize().x;
    const wxBitmap* left = m_pictures[kLeftEnd];
    const wxBitmap* right = m_pictures[kRightEnd];
    const wxBitmap* centre = m_pictures[kCentre];
    if (left)
        dc.DrawBitmap(*left, bar, true);
    int x = bar.x + SizeOf(left).x;
    // A centre piece of width 0 would never advance x and the loop would not end. The right end
    // then follows directly after the last piece.
    if (centre && centre->GetWidth() > 0)
        for (; SizeOf(right).x + x + centre->GetWidth() < bar.x + length; x += centre->GetWidth())
            dc.DrawBitmap(*centre, x, bar.y, true);
    if (right)
        dc.DrawBitmap(*right, x, bar.y, true);

    const int mode = m_range.GetMode();
    // Without keying the picture is finished here, before the ramp and the cursors.
    if (mode == MaskingRange::kNoKeying)
        return;
    const bool chroma = mode == MaskingRange::kChrominance;
    const PixelBuffer* ramp = chroma ? m_hueRamp.get() : m_greyRamp.get();
    wxImage& image = chroma ? m_chromaImage : m_lumaImage;
    BlitterService* blitter = BlitterService::Get();
    if (ramp && image.IsOk() && blitter) {
        // Turned so that the key colour lands in the bar's middle.
        const std::unique_ptr<PixelBuffer> turned(PixelBuffer::Create(length, 1, PixelKindBgra32, true));
        if (turned) {
            const int r = m_range.GetRotation();
            // Two copies make the rotation. With length 200 and r = 50, pixels 0..149 go to
            // 50..199 and pixels 150..199 wrap to 0..49. At r = 0 the first copy already covers
            // the whole length.
            blitter->CopyRect(ramp, 0, 0, length - r, 1, turned.get(), r, 0, length - r, 1);
            if (r > 0)
                blitter->CopyRect(ramp, length - r, 0, r, 1, turned.get(), 0, 0, r, 1);
            blitter->ToImage(turned.get(), image);
            dc.DrawBitmap(wxBitmap(image), bar.x + 2, bar.y + 2, false);
        }
    }
    const MaskingRange::Target cursors[] = {MaskingRange::kTopLeft, MaskingRange::kTopRight,
                                            MaskingRange::kBottomLeft, MaskingRange::kBottomRight};
    for (int i = 0; i < 4; ++i)
        if (m_pictures[i])
            dc.DrawBitmap(*m_pictures[i], m_range.GetCursor(cursors[i]), true);
}

void PVMaskingControl::Draw(wxDC& dc)
{
    if (m_composed.IsOk())
        dc.DrawBitmap(m_composed, 0, 0, false);
}

void PVMaskingControl::OnLeftDown(wxMouseEvent& event)
{
    m_drag = m_range.Hit(event.GetPosition());
    if (m_drag == MaskingRange::kNone)
        return;
    m_press = event.GetPosition();
    if (!HasCapture())
        CaptureMouse();
}

void PVMaskingControl::OnMotion(wxMouseEvent& event)
{
    if (m_drag == MaskingRange::kNone)
        return;
    const wxPoint at = event.GetPosition();
    // After a refused step m_press stays put, so the next motion is measured from the same point
    // and small moves add up.
    if (!m_range.Step(m_drag, at.x - m_press.x, at.y - m_press.y))
        return;
    // Handled synchronously, with the range already updated: a handler reads the new values
    // through the getters, since the event's position is a constant 0.
    wxScrollEvent step(wxEVT_SCROLL_THUMBTRACK, GetId(), 0);
    step.SetEventObject(this);
    GetEventHandler()->ProcessEvent(step);
    m_press = at;
    // Step changes m_range directly, bypassing Changed, so the picture has to be composed here.
    Compose();
    Refresh(false);
}

void PVMaskingControl::OnLeftUp(wxMouseEvent&)
{
    if (m_drag == MaskingRange::kNone)
        return;
    m_drag = MaskingRange::kNone;
    // The capture may be gone already, and wxWidgets asserts on releasing a mouse that the window
    // does not hold.
    if (HasCapture())
        ReleaseMouse();
}

// wxWidgets expects a window that captures the mouse to handle this event. The capture is already
// lost, so only the drag is ended.
void PVMaskingControl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_drag = MaskingRange::kNone;
}
