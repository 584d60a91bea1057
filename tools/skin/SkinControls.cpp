// The pictures of the skinned controls.
#include "tools/skin/SkinDrawing.h"
#include "tools/skin/SkinPalette.h"

#include <cmath>
#include <map>

using namespace skin;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A text shorter than the prefix compares unequal, since compare clips its count to the text's
// length.
bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// The toggles' labels by picture name.
const std::map<std::string, std::string> kToggleLabels = {
    {"blnd-mix", "MIX"},   {"blnd-add", "ADD"},   {"blnd-subs", "SUB"},   {"blnd-mult", "MULT"},
    {"blnd-max", "MAX"},   {"blnd-min", "MIN"},   {"msk-none", "NONE"},   {"msk-lum", "LUMA"},
    {"msk-chro", "CHROMA"}, {"plb-one", "ONCE"},  {"plb-loop", "LOOP"},   {"plb-pingp", "PONG"},
    {"latch", "LATCH"},    {"auto", "AUTO"},      {"sync", "SYNC"},     {"fxon", "FX"},
};

enum class Face { Off, On, Disabled };

// Edge and face are nested round rectangles: the face sits one pixel in with its radius one
// smaller, 2.5 inside 3.5, so the dark outline keeps an even width round the corners. The label is
// not used for the disabled face.
SkinCanvas Toggle(int w, int h, const std::string& label, Face face)
{
    SkinCanvas c(w, h, kPanel);
    // A new canvas is transparent, and the button pictures are not masked, so the corners outside
    // the round outline have to be filled with the panel colour here.
    c.Fill(kPanel);
    c.RoundRect(0, 0, w, h, 3.5, kEdge);
    switch (face) {
    case Face::Off:
        c.RoundRectGradient(1, 1, w - 2, h - 2, 2.5, Shade(kRaised, 0.06), Shade(kRaised, -0.18));
        c.FillRect(3, 1, w - 6, 1, kHighlight, 0.8);
        c.CentredText(0, 0, w, h, label, kText);
        break;
    case Face::On:
        c.RoundRectGradient(1, 1, w - 2, h - 2, 2.5, Shade(kAccent, 0.12), kAccentDeep);
        c.FillRect(3, 1, w - 6, 1, Shade(kAccent, 0.45), 0.9);
        // The dark copy one pixel lower is the white label's shadow and has to be drawn before it.
        c.CentredText(0, 1, w, h, label, Shade(kAccentDeep, -0.55), 1, 0.35);
        c.CentredText(0, 0, w, h, label, {255, 255, 255});
        break;
    case Face::Disabled:
        c.RoundRect(1, 1, w - 2, h - 2, 2.5, Shade(kPanel, 0.04));
        // A thin bar stands where the label would be; at 44 by 18 it runs from x = 6 to 38 in row
        // 9.
        c.FillRect(6, h / 2, w - 12, 1, Shade(kPanel, 0.12));
        break;
    }
    return c;
}

// Only the centre line follows the width; the heights are fixed for the table's 40 by 40 picture.
SkinCanvas Trash(int w, int h)
{
    SkinCanvas c(w, h, kPanel);
    c.Fill(kPanel);
    c.RoundRect(0, 0, w, h, 5, kEdge);
    c.RoundRectGradient(1, 1, w - 2, h - 2, 4, Shade(kRaised, 0.04), Shade(kRaised, -0.2));
    const double cx = w / 2.0;
    // Lid with its handle, then the can narrowing toward its foot.
    c.RoundRect(cx - 4, 7, 8, 4, 1.5, kText);
    // Painting the inside in the button's colour hollows out the handle, leaving walls one pixel
    // wide. The lid comes next and covers the handle's open lower end.
    c.RoundRect(cx - 3, 8.5, 6, 3, 1, Shade(kRaised, 0.02));
    c.RoundRect(cx - 12, 10, 24, 3.2, 1.2, kText);
    // Two triangles sharing a diagonal make the can's tapered body, 20 wide at the top and 17 at
    // the foot.
    c.Triangle(cx - 10, 14.5, cx + 10, 14.5, cx + 8.5, 33, kText);
    c.Triangle(cx - 10, 14.5, cx + 8.5, 33, cx - 8.5, 33, kText);
    c.RoundRect(cx - 8.5, 31, 17, 3, 1.5, kText);
    // The ribs stand 4.2 apart at the top and 3.6 at the bottom, so that they lean with the can's
    // sides.
    for (int i = -1; i <= 1; ++i)
        c.Line(cx + i * 4.2, 17.5, cx + i * 3.6, 30, 1.6, Shade(kRaised, -0.1));
    return c;
}

// Shared by the digit pictures and the window in the bank background, so that a digit laid over
// the window shows no box around it.
constexpr Rgb kLedGround{12, 12, 13};

// A bank number's digit on seven segments.
SkinCanvas LedDigit(int w, int h, int digit)
{
    // Segments a to g, each a bit: a top, b top right, c bottom right,
    // d bottom, e bottom left, f top left, g middle.
    static const int kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    SkinCanvas c(w, h, kLedGround);
    c.Fill(kLedGround);
    // These are the centre lines of the strokes, not their outer edges. Each stroke stops `gap`
    // short of the corner so that neighbouring segments stay apart: at 13 wide the top one runs
    // from x = 3.9 to 9.1.
    const double l = 2.5, r = w - 2.5, t = 2.5, m = h / 2.0, b = h - 2.5, gap = 1.4, thick = 2.2;
    struct Segment {
        double x0, y0, x1, y1;
    };
    // The order has to follow the bits a to g, because the loop below tests bit s for segments[s].
    const Segment segments[7] = {
        {l + gap, t, r - gap, t}, {r, t + gap, r, m - gap}, {r, m + gap, r, b - gap}, {l + gap, b, r - gap, b},
        {l, m + gap, l, b - gap}, {l, t + gap, l, m - gap}, {l + gap, m, r - gap, m},
    };
    for (int s = 0; s < 7; ++s) {
        const bool lit = kSegments[digit] & (1 << s);
        const Segment& g = segments[s];
        if (lit) {
            // The wider, faint stroke is the glow; it goes down first so that the bright core lies
            // on top of it.
            c.Line(g.x0, g.y0, g.x1, g.y1, thick + 2.2, kAccent, 0.18);
            c.Line(g.x0, g.y0, g.x1, g.y1, thick, Shade(kAccent, 0.15));
        } else {
            c.Line(g.x0, g.y0, g.x1, g.y1, thick, kLedOff);
        }
    }
    return c;
}

SkinCanvas BankBackground(int w, int h)
{
    SkinCanvas c(w, h, kPanel);
    c.Fill(kPanel);
    c.RoundRect(0, 0, w, h, 4, kEdge);
    c.RoundRectGradient(1, 1, w - 2, h - 2, 3, Shade(kRaised, 0.02), Shade(kRaised, -0.22));
    // The LED window around the two digits at (22, 6) and (37, 6).
    c.RoundRect(19, 3, 34, 26, 2.5, kEdge);
    // The opening spans 21 to 51 by 5 to 27. The 13 by 20 digits cover 22 to 35 and 37 to 50 by 6
    // to 26, which leaves one pixel free at the outer sides.
    c.FillRect(21, 5, 30, 22, kLedGround);
    // Up above the split at y = 16, down below it.
    c.Triangle(10.5, 5, 15.5, 12.5, 5.5, 12.5, kText);
    c.Triangle(5.5, 19.5, 15.5, 19.5, 10.5, 27, kText);
    c.FillRect(4, 16, 13, 1, kEdge);
    return c;
}

// Knob frames: 0 disabled, 1 to 21 from the lowest value to the highest.
SkinCanvas Knob(int w, int h, int frame)
{
    // There is no Fill here: the knob pictures are masked, and what lies outside the ring has to
    // stay transparent.
    SkinCanvas c(w, h, kPanel);
    const double cx = w / 2.0, cy = h / 2.0;
    // Angles run clockwise on screen, so the track starts at the lower left, 135 degrees, and
    // sweeps 270 degrees over the top to the lower right.
    const double start = 0.75 * kPi, sweep = 1.5 * kPi;
    // Frame 1 gives 0, frame 11 gives 0.5 and frame 21 gives 1. Frame 0 is kept apart by the tests
    // on `frame`, since its t is 0 as well.
    const double t = frame > 0 ? (frame - 1) / 20.0 : 0;
    c.Arc(cx, cy, 13.8, 2.6, start, start + sweep, kEdge);
    // At the lowest value the arc would have no length, so frame 1 gets a dot at the track's start
    // instead. Frame 0 gets neither.
    if (frame > 0 && t > 0)
        c.Arc(cx, cy, 13.8, 2.6, start, start + sweep * t, kAccent);
    else if (frame > 0)
        c.Circle(cx + 13.8 * std::cos(start), cy + 13.8 * std::sin(start), 1.3, kAccent);
    const Rgb top = frame > 0 ? kHighlight : Shade(kRaised, -0.15);
    const Rgb bottom = frame > 0 ? Shade(kRaised, -0.25) : Shade(kRaised, -0.35);
    c.Circle(cx, cy, 10.6, kEdge);
    // The visited box reaches 10 from the centre, a little past the radius of 9.6, so that the
    // antialiased rim is not cut off. The shading maps the disc's top to 0 and its bottom to 1.
    c.ShadedShape(
        cx - 10, cy - 10, cx + 10, cy + 10, [=](double x, double y) { return std::hypot(x - cx, y - cy) - 9.6; },
        [=](double, double y) { return Mix(top, bottom, (y - (cy - 9.6)) / 19.2); });
    c.Circle(cx, cy, 7.4, frame > 0 ? kRaised : Shade(kRaised, -0.25));
    // A disabled knob points straight up, the same angle as the middle frame 11.
    const double angle = frame > 0 ? start + sweep * t : 1.5 * kPi;
    c.Line(cx + 3 * std::cos(angle), cy + 3 * std::sin(angle), cx + 8.6 * std::cos(angle),
           cy + 8.6 * std::sin(angle), 2, frame > 0 ? kText : kTextDim);
    return c;
}

// Busy wheel frames: 0 idle, 1 to 18 a comet going round.
SkinCanvas Wheel(int w, int h, int frame)
{
    SkinCanvas c(w, h, kPanel);
    const double cx = w / 2.0, cy = h / 2.0, radius = 8.5;
    c.Ring(cx, cy, radius, 3, frame > 0 ? kRaised : Shade(kRaised, -0.2));
    if (frame == 0)
        return c;
    // Frame 1 has its head at the top and each frame moves it on by 20 degrees, so after frame 18
    // the next step is frame 1 again and the loop has no jump.
    const double head = -kPi / 2 + 2 * kPi * (frame - 1) / 18.0;
    const int steps = 12;
    // The tail is twelve arcs of 20 degrees, 240 in all, each fainter than the one ahead: opacity
    // 1 at the head, about 0.33 at i = 6 and 0.02 at the end.
    for (int i = 0; i < steps; ++i) {
        const double a1 = head - i * (kPi / 9), a0 = a1 - kPi / 9;
        c.Arc(cx, cy, radius, 3, a0, a1, kAccent, std::pow(1 - double(i) / steps, 1.6));
    }
    return c;
}

// A recessed groove across the whole width, rows y0 to y1.
void Groove(SkinCanvas& c, int y0, int y1)
{
    // Row y1 is included. With rows 5 to 10 the dark edge is row 5, the floor rows 6 to 9 and the
    // light lower lip row 10.
    c.FillRect(0, y0, c.Width(), 1, kEdge);
    c.FillRect(0, y0 + 1, c.Width(), y1 - y0 - 1, Shade(kWindow, -0.2));
    c.FillRect(0, y1, c.Width(), 1, kHighlight, 0.6);
}

// A groove's rounded end; left or right.
void GrooveEnd(SkinCanvas& c, int y0, int y1, bool left)
{
    const int w = c.Width();
    // The shape is about twice as wide as the picture, so only one round end falls inside it. At w
    // = 6 the left piece spans 0.5 to 12 and the right one -6 to 5.5.
    const double x = left ? 0.5 : -w, span = w * 2 - 0.5;
    // Three layers, each covering part of the one before: the lip to row y1, the edge to y1 - 1,
    // then the floor from y0 + 1. The rows match those of Groove, so end and middle pieces join
    // without a step.
    c.RoundRect(x, y0, span, y1 - y0 + 1, (y1 - y0 + 1) / 2.0, kHighlight, 0.6);
    c.RoundRect(x, y0, span, y1 - y0, (y1 - y0) / 2.0, kEdge);
    c.RoundRect(x + (left ? 1 : -1), y0 + 1, span, y1 - y0 - 1, (y1 - y0 - 1) / 2.0, Shade(kWindow, -0.2));
}

std::optional<SkinCanvas> MixerSlider(const std::string& part, int w, int h)
{
    SkinCanvas c(w, h, kPanel);
    // All the groove pieces use these same rows, which keeps the track level where they meet.
    const int y0 = 5, y1 = 10;
    if (part == "left.gif" || part == "right.gif") {
        Groove(c, y0, y1);
    } else if (part == "l_end.gif" || part == "r_end.gif") {
        GrooveEnd(c, y0, y1, part == "l_end.gif");
    } else if (part == "center.gif") {
        Groove(c, y0, y1);
        // With 16 rows the tick marks take rows 0 to 2 and 13 to 15, clear of the groove.
        c.FillRect(w / 2 - 1, 0, 2, 3, kTextDim);
        c.FillRect(w / 2 - 1, h - 3, 2, 3, kTextDim);
    } else if (part == "thumb.gif") {
        c.RoundRect(0.5, 0.5, w - 1, h - 1, 3, kEdge);
        c.RoundRectGradient(1.5, 1.5, w - 3, h - 3, 2.2, kHighlight, Shade(kRaised, -0.3));
        // The grip lines are symmetric for the table's height of 28: rows 5 and 8 mirror 22 and
        // 19.
        for (int y : {5, 8, 19, 22})
            c.FillRect(4, y, w - 8, 1, Shade(kRaised, -0.45));
        // Drawn after the grip lines, so that the accent stripe runs unbroken across them.
        c.FillRect(w / 2 - 1, 3, 2, h - 6, kAccent);
    } else {
        return std::nullopt;
    }
    return c;
}

std::optional<SkinCanvas> ProgressBar(const std::string& part, int w, int h)
{
    SkinCanvas c(w, h, kPanel);
    // At 12 high the groove takes rows 2 to 9, while the thumb fills the full height and so stands
    // out above and below it.
    const int y0 = 2, y1 = h - 3;
    if (part == "center.gif") {
        Groove(c, y0, y1);
    } else if (part == "left.gif" || part == "right.gif") {
        GrooveEnd(c, y0, y1, part == "left.gif");
    } else if (part == "thumb.gif" || part == "speedone.gif") {
        const Rgb face = part == "thumb.gif" ? kAccent : kText;
        c.RoundRect(0, 0, w, h, 2.5, kEdge);
        c.RoundRectGradient(1, 1, w - 2, h - 2, 1.8, Shade(face, 0.2), Shade(face, -0.25));
    } else {
        return std::nullopt;
    }
    return c;
}

std::optional<SkinCanvas> PlaybackControl(const std::string& part, int w, int h)
{
    SkinCanvas c(w, h, kPanel);
    if (part == "center.gif") {
        // The groove ends at row h - 2, which leaves the last row transparent; the end pieces
        // below use the same rows.
        Groove(c, 0, h - 2);
    } else if (part == "left.gif" || part == "right.gif") {
        GrooveEnd(c, 0, h - 2, part == "left.gif");
    } else if (part == "begin_frame.png") {
        // Its right edge marks the segment's start.
        c.Triangle(w, 0, w, h, 0.5, h, kAccent);
        c.FillRect(w - 1, 0, 1, h, Shade(kAccent, 0.35));
    } else if (part == "end_frame.png") {
        // The mirror image of the begin marker: its upright side lies at x = 0.
        c.Triangle(0, 0, w - 0.5, h, 0, h, kAccent);
        c.FillRect(0, 0, 1, h, Shade(kAccent, 0.35));
    } else {
        return std::nullopt;
    }
    return c;
}

std::optional<SkinCanvas> MaskingControl(const std::string& part, int w, int h)
{
    SkinCanvas c(w, h, kPanel);
    // The ramp covers the frame's inside from its third row on.
    if (part == "center.gif") {
        c.FillRect(0, 0, w, 1, kEdge);
        // At 16 high the floor is rows 1 to 13, then come an edge row and the light lip. Unlike
        // Groove, this frame has a dark edge below the floor too, and the end pieces repeat the
        // same rows.
        c.FillRect(0, 1, w, h - 3, Shade(kWindow, -0.2));
        c.FillRect(0, h - 2, w, 1, kEdge);
        c.FillRect(0, h - 1, w, 1, kHighlight, 0.6);
    } else if (part == "left.gif" || part == "right.gif") {
        const bool left = part == "left.gif";
        const double x = left ? 0.5 : -w, span = w * 2 - 0.5;
        c.RoundRect(x, 0, span, h, 3, kHighlight, 0.6);
        c.RoundRect(x, 0, span, h - 1, 3, kEdge);
        c.RoundRect(x + (left ? 1 : -1), 1, span, h - 3, 2, Shade(kWindow, -0.2));
    } else if (part == "top_left_cursor.png") {
        // Its right edge marks the key range's start; the softness cursors
        // below are drawn the same way, dimmer.
        c.Triangle(0, 0, w, 0, w, h, kAccent);
    } else if (part == "top_right_cursor.png") {
        c.Triangle(0, 0, w, 0, 0, h, kAccent);
    } else if (part == "bottom_left_cursor.png") {
        c.Triangle(w, 0, w, h, 0, h, kText);
    } else if (part == "bottom_right_cursor.png") {
        c.Triangle(0, 0, w, h, 0, h, kText);
    } else {
        return std::nullopt;
    }
    return c;
}

// Lies over the meter's 21 bars of 3 by 11 at (4 + 7i, 1): opaque between
// them, open over them.
SkinCanvas LevelBar(int w, int h)
{
    SkinCanvas c(w, h, kPanel);
    c.RoundRect(0, 0, w, h, 2.5, kEdge);
    for (int i = 0; i < 21; ++i) {
        // Each slot is 5 wide, one pixel more than the bar on either side, so every opening gets a
        // dark border.
        c.FillRect(3 + 7 * i, 0, 5, h, Shade(kWindow, -0.1));
        c.FillRect(3 + 7 * i, 0, 5, 1, kEdge);
        c.FillRect(3 + 7 * i, h - 1, 5, 1, kEdge);
    }
    // Blend lays colour over what is there, so the openings are made by copying everything except
    // the bars onto a second, still transparent canvas.
    SkinCanvas open(w, h, kPanel);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Division rounds toward zero, so x = 0 to 3 also give bar 0 and need the x >= 4 test.
            // For example x = 11 is the first column of bar 1, while x = 14 leaves remainder 3 and
            // lies between bars.
            const int i = (x - 4) / 7;
            const bool inBar = x >= 4 && i < 21 && (x - 4) % 7 < 3 && y >= 1 && y < 12;
            if (!inBar)
                open.Blend(x, y, c.At(x, y), c.CoverageAt(x, y));
        }
    return open;
}

SkinCanvas CellEditMark(int w, int h)
{
    SkinCanvas c(w, h, kPanel);
    // The plate is not quite opaque, so a little of the cell shows through.
    c.RoundRect(0, 0, w, h, 3, kWindow, 0.85);
    // A pencil from bottom left to top right.
    c.Line(3, 9, 8.2, 3.8, 2.6, kAccent);
    // The lighter end and then the point are painted over the round ends of the pencil's body, so
    // the body has to come first.
    c.Line(7.6, 4.4, 8.6, 3.4, 2.6, Shade(kAccent, 0.5));
    c.Triangle(1.6, 10.4, 2.2, 7.6, 4.4, 9.8, kText);
    return c;
}

} // namespace

// The name's folder picks the group, and the rest of the name picks the piece. A name that no
// branch knows gives nullopt, which tells the caller that the entry is not one of these pictures.
std::optional<SkinCanvas> DrawControlPicture(const std::string& name, const SkinPicture& picture)
{
    const int w = picture.width, h = picture.height;
    if (StartsWith(name, "buttons/")) {
        const std::string base = name.substr(8);
        if (base == "trash.jpg")
            return Trash(w, h);
        if (base == "modes-empty.jpg")
            return Toggle(w, h, "", Face::Disabled);
        // The key has to equal the whole file name up to "-on.jpg" or "-off.jpg", so a new toggle
        // needs its label in the map as well as its rows in the table.
        for (const auto& [picName, label] : kToggleLabels) {
            if (base == picName + "-on.jpg")
                return Toggle(w, h, label, Face::On);
            if (base == picName + "-off.jpg")
                return Toggle(w, h, label, Face::Off);
        }
        return std::nullopt;
    }
    if (name == "banks/background.jpg")
        return BankBackground(w, h);
    // Numbers 1 to 10 stand for digits 0 to 9, the range that kSegments can be indexed with.
    if (StartsWith(name, "banks/led_") && picture.number >= 1)
        return LedDigit(w, h, picture.number - 1);
    // A single picture carries the number -1, which this test keeps from being drawn as a frame.
    if (StartsWith(name, "rotary/") && picture.number >= 0)
        return Knob(w, h, picture.number);
    if (StartsWith(name, "wheel/") && picture.number >= 0)
        return Wheel(w, h, picture.number);
    // The number given to substr, here and below, is the length of the prefix just tested; the two
    // have to change together.
    if (StartsWith(name, "mixerslider/"))
        return MixerSlider(name.substr(12), w, h);
    if (StartsWith(name, "progressbar/"))
        return ProgressBar(name.substr(12), w, h);
    if (StartsWith(name, "playbackcontrol/"))
        return PlaybackControl(name.substr(16), w, h);
    if (StartsWith(name, "maskingcontrol/"))
        return MaskingControl(name.substr(15), w, h);
    if (name == "skin/level-bar.png")
        return LevelBar(w, h);
    if (name == "skin/celledit.png")
        return CellEditMark(w, h);
    return std::nullopt;
}
