/*
 * Holds the geometry and values of the masking control without drawing anything. Init, the setters
 * and Step change the centre, width, smoothness or mode and then call Layout, which derives the
 * four cursor positions and the bar's phase from them. Hit names the part under a point and Step
 * applies a drag to that part. The two Fill methods write a one-row ramp, and GetRotation tells
 * how far to turn it.
 */
#include "ui/panel/MaskingRange.h"

#include "core/pixels/PixelBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Hue in degrees, saturation and value 0..1, by sectors of 60 degrees; each
// channel is truncated to 0..255.
std::uint32_t HsvToWord(double hue, double saturation, double value)
{
    double r = value, g = value, b = value;
    if (saturation > 0.0) {
        const double h = std::fmod(hue, 360.0) / 60.0;
        const int sector = static_cast<int>(std::floor(h));
        const double f = h - sector;
        const double p = value * (1.0 - saturation);
        const double q = value * (1.0 - saturation * f);
        const double t = value * (1.0 - saturation * (1.0 - f));
        switch (sector) {
        case 0: r = value, g = t, b = p; break;
        case 1: r = q, g = value, b = p; break;
        case 2: r = p, g = value, b = t; break;
        case 3: r = p, g = q, b = value; break;
        case 4: r = t, g = p, b = value; break;
        default: r = value, g = p, b = q; break;
        }
    }
    const auto channel = [](double c) { return static_cast<std::uint32_t>(std::clamp(c, 0.0, 1.0) * 255.0); };
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

// The Fill loops write one word per bar pixel, so the buffer must be exactly that long. The test
// also rules out a length of 0 before they divide by it.
bool IsRamp(const PixelBuffer& ramp, int length)
{
    return ramp.GetPixelKind() == PixelKindBgra32 && ramp.GetWidth() == length && ramp.GetHeight() == 1 &&
           length > 0 && ramp.GetData();
}

std::uint32_t* Words(const PixelBuffer& ramp)
{
    return reinterpret_cast<std::uint32_t*>(ramp.GetData());
}

} // namespace

void MaskingRange::Init(wxSize client, wxSize cursor, int barHeight)
{
    m_mode = kNoKeying;
    m_client = client;
    m_cursor = cursor;
    m_barPos = wxPoint(cursor.x, cursor.y);
    // The bar is inset by one cursor width on each side, leaving room for the cursors at full
    // width.
    m_barSize = wxSize(client.x - 2 * cursor.x, barHeight);
    m_centre = 0.0f;
    m_width = 0.5f;
    m_smoothness = 0.15f;
    Layout();
}

bool MaskingRange::SetCentre(float centre)
{
    if (centre == m_centre)
        return false;
    m_centre = centre;
    Layout();
    return true;
}

bool MaskingRange::SetWidth(float width)
{
    if (width == m_width)
        return false;
    m_width = width;
    Layout();
    return true;
}

bool MaskingRange::SetSmoothness(float smoothness)
{
    if (smoothness == m_smoothness)
        return false;
    m_smoothness = smoothness;
    Layout();
    return true;
}

bool MaskingRange::SetMode(int mode)
{
    if (mode == m_mode)
        return false;
    m_mode = mode;
    Layout();
    return true;
}

// With a bar 201 wide, a cursor 10 wide, width 0.5 and smoothness 0.25, half is 100. The top
// cursors stand at 50 and 160, and the bottom ones 25 further out, at 25 and 185.
void MaskingRange::Layout()
{
    const float last = float(m_barSize.x - 1);
    const float half = last * 0.5f;
    const int left = int(half - m_width * half);
    const int right = int(m_width * half + half + m_cursor.x);
    const int spread = int(m_smoothness * half);
    const int bottom = m_client.y - m_cursor.x;
    m_cursors[0] = wxPoint(left, 0);
    m_cursors[1] = wxPoint(right, 0);
    m_cursors[2] = wxPoint(left - spread, bottom);
    m_cursors[3] = wxPoint(right + spread, bottom);
    // The grey ramp rises and falls again, so its whole range of brightness lies in half the bar
    // and the centre covers only half the distance.
    const float k = m_mode == kLuminance ? m_centre * 0.5f : m_centre;
    m_phase = int((1.0f - k) * last);
}

int MaskingRange::GetRotation() const
{
    const int length = m_barSize.x;
    if (length <= 0)
        return 0;
    // The second addition and remainder keep the result in 0..length-1 even for a negative phase.
    return ((length / 2 + m_phase) % length + length) % length;
}

MaskingRange::Target MaskingRange::Hit(wxPoint point) const
{
    const auto inside = [&](wxPoint at, wxSize size) {
        return at.x <= point.x && point.x <= at.x + size.x && at.y <= point.y && point.y <= at.y + size.y;
    };
    // Cursors come before the bar, and the lower index wins where two overlap. The targets must
    // follow the order of m_cursors.
    for (int i = 0; i < 4; ++i)
        if (inside(m_cursors[i], m_cursor))
            return Target(kTopLeft + i);
    if (inside(m_barPos, m_barSize))
        return kBar;
    return kNone;
}

bool MaskingRange::Step(Target target, int dx, int dy)
{
    if (target == kNone || m_barSize.x <= 0)
        return false;
    // A drag of 20 pixels on a bar 200 wide gives d = 0.15 and changes the width by 0.3.
    const float d = float(dx) / float(m_barSize.x) * 1.5f;
    if (d == 0.0f && dy == 0)
        return false;
    switch (target) {
    case kTopLeft: m_width = std::clamp(m_width - 2.0f * d, 0.0f, 1.0f); break;
    case kTopRight: m_width += 2.0f * d; break;
    case kBottomLeft: m_smoothness -= 2.0f * d; break;
    case kBottomRight: m_smoothness += 2.0f * d; break;
    default: m_centre -= d; break;
    }
    m_width = std::clamp(m_width, 0.0f, 1.0f);
    if (m_smoothness < 0.0f)
        m_smoothness = 0.0f;
    // Width has priority: 0.8 with smoothness 0.3 cuts the smoothness to 0.2, so the bottom
    // cursors stay within the control.
    if (m_width + m_smoothness > 1.0f)
        m_smoothness = 1.0f - m_width;
    m_centre = std::clamp(m_centre, 0.0f, 1.0f);
    Layout();
    return true;
}

bool MaskingRange::FillHueRamp(PixelBuffer& ramp) const
{
    const int length = m_barSize.x;
    if (!IsRamp(ramp, length))
        return false;
    for (int i = 0; i < length; ++i)
        Words(ramp)[i] = HsvToWord(360.0 * i / length, 1.0, 1.0);
    return true;
}

bool MaskingRange::FillGreyRamp(PixelBuffer& ramp) const
{
    const int length = m_barSize.x;
    if (!IsRamp(ramp, length))
        return false;
    const int half = length / 2;
    for (int i = 0; i < length; ++i) {
        // For length 200 the value is 0.5 at 50, 1 at 100 and 0.5 again at 150, so the ends meet
        // in black when the ramp is rotated.
        const double v = i < half ? i / (length * 0.5) : 1.0 - (i - half) / (length * 0.5);
        Words(ramp)[i] = HsvToWord(0.0, 0.0, v);
    }
    return true;
}
