// The mask editor's model: cursor places, drag steps that keep the range
// inside 0..1, the ramps and their rotation, and bars too small to use.
#include "ui/panel/MaskingRange.h"

#include "core/Memory.h"
#include "core/pixels/PixelBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// A bar of L = 300 between 8 x 8 cursors, as high as the skin's frame.
MaskingRange Range(wxSize client = wxSize(316, 32), wxSize cursor = wxSize(8, 8), int barHeight = 16)
{
    // Init makes the bar as wide as the client less one cursor on each side: 316 - 2 x 8 = 300,
    // which is the L the tests count with.
    MaskingRange range;
    range.Init(client, cursor, barHeight);
    return range;
}

// A division by an empty bar would show up as infinity or NaN, and both fail isfinite.
bool Finite(const MaskingRange& range)
{
    return std::isfinite(range.GetCentre()) && std::isfinite(range.GetWidth()) &&
           std::isfinite(range.GetSmoothness());
}

TEST(MaskingRange, InitPlacesTheBarAndCursorsAroundTheMiddle)
{
    const MaskingRange range = Range();
    EXPECT_EQ(range.GetMode(), MaskingRange::kNoKeying);
    EXPECT_EQ(range.GetCentre(), 0.0f);
    EXPECT_EQ(range.GetWidth(), 0.5f);
    EXPECT_EQ(range.GetSmoothness(), 0.15f);
    EXPECT_EQ(range.GetBarPosition(), wxPoint(8, 8));
    EXPECT_EQ(range.GetBarSize(), wxSize(300, 16));
    EXPECT_TRUE(range.HasRamp());
    // The ramp image is 7 pixels narrower and 5 lower than the bar: 300 - 7 and 16 - 5. The last
    // test uses the same two margins to leave no room for a ramp.
    EXPECT_EQ(range.GetRampImageSize(), wxSize(293, 11));
    // half = 149.5: the band spans 0.5 x 299 pixels round the bar's middle.
    EXPECT_EQ(range.GetCursor(MaskingRange::kTopLeft), wxPoint(74, 0));
    // The middle lies at 8 + 149.5 = 157.5 and half the band is 0.5 x 149.5 = 74.75, so the right
    // edge is 232.25, cut to 232. The left edge is 82.75, and the left cursor stands 8 pixels
    // before it, at 74.
    EXPECT_EQ(range.GetCursor(MaskingRange::kTopRight), wxPoint(232, 0));
    // The bottom cursors stand further out by the smoothness: 0.15 x 149.5 = 22.4, cut to 22.
    EXPECT_EQ(range.GetCursor(MaskingRange::kBottomLeft), wxPoint(74 - 22, 24));
    EXPECT_EQ(range.GetCursor(MaskingRange::kBottomRight), wxPoint(232 + 22, 24));
}

TEST(MaskingRange, DragStepsMoveTheCursorsOneAndAHalfTimesAsFastAsTheMouse)
{
    MaskingRange range = Range();
    // One pixel inside the cursor's corner, so that the hit does not depend on how the edge itself
    // is counted.
    const wxPoint topRight = range.GetCursor(MaskingRange::kTopRight) + wxPoint(1, 1);
    ASSERT_EQ(range.Hit(topRight), MaskingRange::kTopRight);
    // 10 pixels widen the band by 10 x 3 / 300 = 0.1. Each edge then travels 0.1 x 149.5, about 15
    // pixels, which is the one and a half times of the test's name.
    EXPECT_TRUE(range.Step(MaskingRange::kTopRight, 10, 0));
    EXPECT_NEAR(range.GetWidth(), 0.6f, 1e-6f);

    EXPECT_TRUE(range.Step(MaskingRange::kTopLeft, 10, 0)) << "the left cursor inwards narrows";
    EXPECT_NEAR(range.GetWidth(), 0.5f, 1e-6f);
    EXPECT_TRUE(range.Step(MaskingRange::kBottomRight, 10, 0));
    EXPECT_NEAR(range.GetSmoothness(), 0.25f, 1e-6f);
    EXPECT_TRUE(range.Step(MaskingRange::kBottomLeft, 10, 0));
    EXPECT_NEAR(range.GetSmoothness(), 0.15f, 1e-6f);
    range.SetCentre(0.5f);
    // The centre runs against the mouse: 20 x 1.5 / 300 = 0.1 is taken off 0.5.
    EXPECT_TRUE(range.Step(MaskingRange::kBar, 20, 0)) << "the bar moves under the key";
    EXPECT_NEAR(range.GetCentre(), 0.4f, 1e-6f);

    EXPECT_FALSE(range.Step(MaskingRange::kBar, 0, 0));
    EXPECT_TRUE(range.Step(MaskingRange::kBar, 0, 2)) << "a vertical move is a step";
    EXPECT_FALSE(range.Step(MaskingRange::kNone, 10, 0));
}

TEST(MaskingRange, AStepKeepsTheRangeInsideTheBar)
{
    MaskingRange range = Range();
    // Together 0.9 and 0.3 exceed 1. After the next step it is the smoothness that has given way,
    // down to 1 - 0.9, while the width is kept.
    range.SetWidth(0.9f);
    range.SetSmoothness(0.3f);
    EXPECT_TRUE(range.Step(MaskingRange::kBar, 1, 0));
    EXPECT_NEAR(range.GetSmoothness(), 0.1f, 1e-6f) << "width + smoothness stays within 1";

    // 1000 pixels ask for 10 more, so the width stops at 1 and leaves nothing for the smoothness.
    EXPECT_TRUE(range.Step(MaskingRange::kTopRight, 1000, 0));
    EXPECT_EQ(range.GetWidth(), 1.0f);
    EXPECT_EQ(range.GetSmoothness(), 0.0f);
    EXPECT_TRUE(range.Step(MaskingRange::kTopLeft, 1000, 0));
    EXPECT_EQ(range.GetWidth(), 0.0f);
    // The smoothness is already 0 and stays there, yet the step returns true: the result tells
    // that the mouse moved, not that a value changed.
    EXPECT_TRUE(range.Step(MaskingRange::kBottomLeft, 1000, 0));
    EXPECT_EQ(range.GetSmoothness(), 0.0f);
    EXPECT_TRUE(range.Step(MaskingRange::kBar, -1000, 0));
    EXPECT_EQ(range.GetCentre(), 1.0f);
    EXPECT_TRUE(range.Step(MaskingRange::kBar, 1000, 0));
    EXPECT_EQ(range.GetCentre(), 0.0f);
}

TEST(MaskingRange, TheRampsRotationPutsTheKeyColourInTheMiddle)
{
    Memory::Install(new WXWMemory);
    MaskingRange range = Range();
    const int length = range.GetBarSize().x;
    std::unique_ptr<PixelBuffer> hue(PixelBuffer::Create(length, 1, PixelKindBgra32, true));
    std::unique_ptr<PixelBuffer> grey(PixelBuffer::Create(length, 1, PixelKindBgra32, true));
    // The hue runs once round the circle over the 300 pixels, so pixel 100 is at 120 degrees
    // (green) and pixel 150 at 180 (cyan). The grey ramp is a triangle instead: black at 0, 127 at
    // pixel 75, white at 150.
    ASSERT_TRUE(range.FillHueRamp(*hue));
    ASSERT_TRUE(range.FillGreyRamp(*grey));
    const auto* hues = reinterpret_cast<const std::uint32_t*>(hue->GetData());
    const auto* greys = reinterpret_cast<const std::uint32_t*>(grey->GetData());
    EXPECT_EQ(hues[0], 0xFF0000u);
    EXPECT_EQ(hues[length / 3], 0x00FF00u);
    EXPECT_EQ(hues[length / 2], 0x00FFFFu);
    EXPECT_EQ(greys[0], 0x000000u);
    EXPECT_EQ(greys[length / 4], 0x7F7F7Fu);
    EXPECT_EQ(greys[length / 2], 0xFFFFFFu);

    // The ramp's pixel i shows at (i + rotation) mod L; the middle is L / 2.
    const auto middle = [&](const std::uint32_t* ramp) {
        // In C++ the remainder of a negative number is negative, so the length is added before the
        // second modulo. With a rotation of 200, 150 - 200 = -50 becomes pixel 250.
        const int r = range.GetRotation();
        return ramp[((length / 2 - r) % length + length) % length];
    };
    struct Case {
        int mode;
        float centre;
        const std::uint32_t* ramp;
        std::uint32_t shown;
    };
    const Case cases[] = {
        {MaskingRange::kChrominance, 0.5f, hues, 0x00FFFFu},  // cyan, hue 180 degrees
        {MaskingRange::kChrominance, 0.0f, hues, 0xFF0000u},
        {MaskingRange::kLuminance, 1.0f, greys, 0xFFFFFFu},   // grey level 1 halfway up the triangle
        {MaskingRange::kLuminance, 0.0f, greys, 0x000000u},
    };
    for (const Case& c : cases) {
        range.SetMode(c.mode);
        range.SetCentre(c.centre);
        const std::uint32_t shown = middle(c.ramp);
        // Channels are compared one by one with a tolerance of 8, since the rotation is a whole
        // number of pixels: one pixel of the hue ramp changes a channel by about 255 x 6 / 300 =
        // 5.
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(int((shown >> (8 * channel)) & 0xFF), int((c.shown >> (8 * channel)) & 0xFF), 8)
                << c.mode << " " << c.centre << std::hex << " shows " << shown;
    }

    // A buffer even one pixel narrower than the bar is refused.
    std::unique_ptr<PixelBuffer> wrong(PixelBuffer::Create(length - 1, 1, PixelKindBgra32, true));
    EXPECT_FALSE(range.FillHueRamp(*wrong));
    // The buffers are freed by hand because their pointers would otherwise run out only at the end
    // of the test, after Uninstall.
    hue.reset();
    grey.reset();
    wrong.reset();
    Memory::Uninstall();
}

TEST(MaskingRange, WithoutPicturesOrRoomThereIsNoRampAndNoStep)
{
    struct Case {
        wxSize client, cursor;
        int barHeight;
    };
    const Case cases[] = {
        {wxSize(316, 32), wxSize(0, 0), 0},   // no pictures at all
        {wxSize(316, 32), wxSize(8, 8), 5},   // a frame too low for the ramp
        {wxSize(23, 32), wxSize(8, 8), 16},   // L = 7
        {wxSize(16, 32), wxSize(8, 8), 16},   // L = 0
        {wxSize(10, 32), wxSize(8, 8), 16},   // L below 0
    };
    for (const Case& c : cases) {
        MaskingRange range = Range(c.client, c.cursor, c.barHeight);
        EXPECT_FALSE(range.HasRamp()) << c.client.x << " " << c.barHeight;
        // The first three cases have a bar with a positive L and only lack the ramp, so dragging
        // still works there. The last two have L = 0 and 10 - 16 = -6, and every target refuses
        // the step.
        if (range.GetBarSize().x <= 0) {
            // The loop relies on the targets from kTopLeft to kBar being consecutive values.
            for (int target = MaskingRange::kTopLeft; target <= MaskingRange::kBar; ++target)
                EXPECT_FALSE(range.Step(MaskingRange::Target(target), 10, 5));
        } else {
            EXPECT_TRUE(range.Step(MaskingRange::kTopRight, 3, 0));
        }
        // Mode and centre are set even on an empty bar, because the rotation depends on them and
        // must neither divide by zero nor turn negative.
        range.SetMode(MaskingRange::kChrominance);
        range.SetCentre(0.7f);
        EXPECT_TRUE(Finite(range));
        EXPECT_GE(range.GetRotation(), 0);
    }
}

} // namespace
