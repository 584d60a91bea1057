// The level meter, the bank widget and the segment and mask editors drawn
// into a memory picture with skin pictures made by the test, and drawn with
// no pictures at all.
#include "tests/ui/SkinFixture.h"

#include "control/ControllerService.h"
#include "engine/project/Bank.h"
#include "engine/project/Project.h"
#include "tests/support/FakeControllerSource.h"
#include "tests/support/FakeSysTime.h"
#include "ui/panel/PVMaskingControl.h"
#include "ui/panel/PVPlaybackControl.h"
#include "ui/controls/VexAudioMonitor.h"
#include "ui/cells/VexBankWidget.h"

#include <gtest/gtest.h>

namespace {

// Colours are 0xRRGGBB. This one must equal the background that Make gives each control, because
// the tests read it as "nothing drawn here".
constexpr unsigned long kBackground = 0x203040;
constexpr unsigned long kRed = 0xFF0000;
constexpr unsigned long kWhite = 0xFFFFFF;
constexpr unsigned long kTrackColour = 0x505050;
constexpr unsigned long kFrameColour = 0x606060;
constexpr unsigned long kCursorColour = 0xE0A000;
constexpr unsigned long kBankBackground = 0x102030;

// The LED picture of digit d, led_(d + 1), in a colour of its own.
unsigned long DigitColour(int digit)
{
    // Digit 0 gives 0x400000, digit 1 0x401011 and digit 9 0x409099. Neighbours differ by 16 in
    // green and 17 in blue, more than the tolerance of 6 that the bank test allows for JPEG.
    return 0x400000ul + 0x1000ul * static_cast<unsigned long>(digit) + 0x11ul * static_cast<unsigned long>(digit);
}

struct EditorsAndMeters : SkinFixture {
    void SetUp() override
    {
        SkinFixture::SetUp();
        // The project is a singleton, so it is dropped before and after each test; a bank put on a
        // deck by one test would otherwise still be there in the next.
        Project::DestroyInstance();
    }
    void TearDown() override
    {
        Project::DestroyInstance();
        SkinFixture::TearDown();
    }
    template <class Control> Control* Make(wxSize size)
    {
        // The control is a child of the frame, and wxWidgets deletes children with their parent,
        // so the tests never delete what they get from here.
        auto* control = new Control;
        control->Create(frame, wxID_ANY, wxNullBitmap, wxPoint(0, 0), size);
        control->SetBackgroundColour(wxColour(0x20, 0x30, 0x40));
        return control;
    }
    static wxImage Drawn(VexControl* control)
    {
        // Draw is called directly on a memory device context, so a test sees the control's present
        // state at once, with no paint event or event loop in between.
        const wxSize size = control->GetClientSize();
        return PaintIntoMemory(size.x, size.y, [&](wxDC& dc) { control->Draw(dc); }, *wxBLACK);
    }
    void AddPlaybackPictures()
    {
        // The pictures go into the control's folder, while the tests pass bare file names to Init.
        // The helper returns void because ASSERT_TRUE leaves its function with a plain return.
        ASSERT_TRUE(skin.AddPicture("playbackcontrol/begin_frame.png", 9, 8, Colour(kCursorColour)));
        ASSERT_TRUE(skin.AddPicture("playbackcontrol/end_frame.png", 9, 8, Colour(kCursorColour)));
        for (const char* name : {"left.gif", "right.gif"})
            ASSERT_TRUE(skin.AddPicture(std::string("playbackcontrol/") + name, 4, 12, Colour(kTrackColour)));
        ASSERT_TRUE(skin.AddPicture("playbackcontrol/center.gif", 1, 12, Colour(kTrackColour)));
    }
    void AddMaskingPictures()
    {
        for (const char* name : {"top_left_cursor.png", "top_right_cursor.png", "bottom_left_cursor.png",
                                 "bottom_right_cursor.png"})
            ASSERT_TRUE(skin.AddPicture(std::string("maskingcontrol/") + name, 8, 8, Colour(kCursorColour)));
        for (const char* name : {"left.gif", "right.gif"})
            ASSERT_TRUE(skin.AddPicture(std::string("maskingcontrol/") + name, 4, 16, Colour(kFrameColour)));
        ASSERT_TRUE(skin.AddPicture("maskingcontrol/center.gif", 1, 16, Colour(kFrameColour)));
    }
    PVMaskingControl* MakeMasking()
    {
        auto* masking = Make<PVMaskingControl>(wxSize(316, 32));
        // Init names the four corner cursors only; the frame's left, right and centre pictures are
        // not passed, yet the tests expect the frame's colour.
        masking->Init(L"top_left_cursor.png", L"top_right_cursor.png", L"bottom_left_cursor.png",
                      L"bottom_right_cursor.png");
        return masking;
    }
    // Runs of the colour along the row.
    static int Runs(const wxImage& image, int y, unsigned long colour)
    {
        // Counts the steps from another colour into the wanted one, so a run that touches the left
        // edge counts too. The match is exact: a single pixel of a slightly different shade would
        // split one run in two.
        int runs = 0;
        bool inside = false;
        for (int x = 0; x < image.GetWidth(); ++x) {
            const bool here = ImagePixel(image, x, y) == colour;
            runs += here && !inside;
            inside = here;
        }
        return runs;
    }
};

TEST_F(EditorsAndMeters, TheMeterDrawsRedBarsUnderItsLevelBar)
{
    ScopedFakeSysTime clock(5000);
    FakeControllerSource audio(L"audio", L"analyser");
    audio.GetChannel(L"volume")->SetValue(0.5f, false);
    auto* meter = Make<VexAudioMonitor>(wxSize(151, 13));

    wxImage image = Drawn(meter);
    // A level of -1 means that no reading was taken yet, which differs from silence at 0.
    EXPECT_EQ(meter->GetLevel(), -1.0f);
    EXPECT_EQ(ImagePixel(image, 5, 5), kBackground) << "nothing before the first reading";

    meter->TakeReading();
    EXPECT_EQ(meter->GetLevel(), 0.5f);
    image = Drawn(meter);
    // Bars start at x = 4 and repeat every 7 pixels, so the width of 151 has room for (151 - 4) /
    // 7 = 21. Level 0.5 gives 10.5, cut to 10 bars. Bar 3, for example, is red at x = 25 and 26
    // and leaves a gap at 28.
    for (int i = 0; i < 10; ++i) {
        const int x = 4 + 7 * i;
        EXPECT_EQ(ImagePixel(image, x, 1), kRed) << i;
        EXPECT_EQ(ImagePixel(image, x + 1, 10), kRed) << i;
        EXPECT_EQ(ImagePixel(image, x + 3, 5), kBackground) << i;
        EXPECT_EQ(ImagePixel(image, x, 12), kBackground) << i;
    }
    EXPECT_EQ(ImagePixel(image, 4 + 7 * 10, 5), kBackground) << "floor(10.5) bars";

    // The skin's level bar lies over the bars.
    DropSingletons();
    ASSERT_TRUE(skin.AddPicture("skin/level-bar.png", 151, 13, {10, 200, 10}));
    auto* skinned = Make<VexAudioMonitor>(wxSize(151, 13));
    skinned->TakeReading();
    clock->Advance(100);
    skinned->TakeReading();
    // The same pixel was red on the meter without the picture, so the picture's colour here proves
    // that it is drawn after the bars.
    EXPECT_EQ(ImagePixel(Drawn(skinned), 4, 1), 0x0AC80Aul);
}

TEST_F(EditorsAndMeters, TheBankWidgetShowsTheDecksBankOnTwoLedDigits)
{
    ASSERT_TRUE(skin.AddPicture("banks/background.jpg", 58, 32, Colour(kBankBackground)));
    for (int digit = 0; digit < 10; ++digit)
        ASSERT_TRUE(skin.AddPicture("banks/led_" + std::to_string(digit + 1) + ".jpg", 13, 20,
                                    Colour(DigitColour(digit))));
    // JPEG keeps colours only nearly.
    const auto near = [](unsigned long a, unsigned long b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 6)
                return false;
        return true;
    };
    auto* widget = Make<VexBankWidget>(wxSize(58, 32));
    widget->SetDeck(1);
    Project* project = Project::GetInstance();
    struct Case {
        int index, tens, units;
    };
    // The widget shows the index plus one, with a leading zero: index 0 reads 01, 9 reads 10 and
    // 15 reads 16. The middle case checks the carry into the tens.
    for (const Case c : {Case{0, 0, 1}, Case{9, 1, 0}, Case{15, 1, 6}}) {
        IteratorPtr<Bank> it(project->CreateIterator());
        while (!it->IsDone() && it->Current()->GetIndex() != c.index)
            it->Next();
        // Guards the Current() call below, which needs an iterator that stopped at a bank and did
        // not run off the end.
        ASSERT_FALSE(it->IsDone());
        project->GetDeckBank(1).Set(it->Current());
        const wxImage image = Drawn(widget);
        // The 13 by 20 digits have their left edges at x = 22 and 37 and their top at y = 6;
        // adding 6 and 10 samples their middles. The units end at 37 + 13 = 50, so x = 50 is the
        // first background pixel on the right.
        EXPECT_TRUE(near(ImagePixel(image, 22 + 6, 6 + 10), DigitColour(c.tens))) << c.index;
        EXPECT_TRUE(near(ImagePixel(image, 37 + 6, 6 + 10), DigitColour(c.units))) << c.index;
        EXPECT_TRUE(near(ImagePixel(image, 22, 6), DigitColour(c.tens))) << "the frame's corner, " << c.index;
        EXPECT_TRUE(near(ImagePixel(image, 21, 6), kBankBackground)) << c.index;
        EXPECT_TRUE(near(ImagePixel(image, 50, 6), kBankBackground)) << c.index;
    }

    project->GetDeckBank(1).Set(nullptr);
    const wxImage empty = Drawn(widget);
    EXPECT_TRUE(near(ImagePixel(empty, 28, 16), kBankBackground)) << "no bank: the background only";
    // TearDown destroys the project before the base fixture's own teardown, so the widget lets go
    // while the project still exists.
    widget->Detach();
}

TEST_F(EditorsAndMeters, TheSegmentIsOneWhiteRectangleOrTwoWhenItWraps)
{
    AddPlaybackPictures();
    auto* segment = Make<PVPlaybackControl>(wxSize(429, 20));
    segment->Init(L"begin_frame.png", L"end_frame.png", L"left.gif", L"right.gif", L"center.gif");
    // A fresh segment ends at 0.99999, not at 1; the tolerance of 1e-6 is tight enough to tell the
    // two apart.
    EXPECT_NEAR(segment->GetEnd(), 0.99999f, 1e-6f);

    // The track's positions run over 400 pixels from x = 13, so 0.2 falls at 93 and 0.6 at 253,
    // with the sample at 213 between them. The 9-pixel begin cursor is centred on 93, which puts
    // its left column at 89; y = 14 is below the 12-pixel track.
    segment->SetBegin(0.2f);
    segment->SetEnd(0.6f);
    wxImage image = Drawn(segment);
    EXPECT_EQ(Runs(image, 5, kWhite), 1);
    EXPECT_EQ(ImagePixel(image, 13 + 200, 5), kWhite);
    EXPECT_EQ(ImagePixel(image, 13 + 40, 0), kTrackColour) << "the rim above the segment";
    EXPECT_EQ(ImagePixel(image, 13 + 80 - 4, 14), kCursorColour) << "the begin cursor under the track";
    EXPECT_EQ(ImagePixel(image, 5, 5), kBackground);

    // A begin after the end is valid and means that the segment wraps: white from 0.8 (x = 333) to
    // the end of the track, and again from its start to 0.2 (x = 93). The sample at 213 lies in
    // the gap between.
    segment->SetBegin(0.8f);
    segment->SetEnd(0.2f);
    image = Drawn(segment);
    EXPECT_EQ(Runs(image, 5, kWhite), 2);
    EXPECT_EQ(ImagePixel(image, 13 + 400 - 3, 5), kWhite);
    EXPECT_EQ(ImagePixel(image, 13 + 2, 5), kWhite);
    EXPECT_EQ(ImagePixel(image, 13 + 200, 5), kTrackColour);

    segment->Enable(false);
    image = Drawn(segment);
    EXPECT_EQ(Runs(image, 5, kWhite), 0) << "disabled: the track alone";
}

TEST_F(EditorsAndMeters, TheMaskBarShowsTheKeyColourInItsMiddle)
{
    AddMaskingPictures();
    PVMaskingControl* masking = MakeMasking();
    // Positions come from the control's own range, so the samples follow its layout. The middle is
    // 150 pixels along and 8 down, half the height of the 16-pixel frame pictures.
    const wxPoint bar = masking->GetRange().GetBarPosition();
    const wxPoint middle(bar.x + 150, bar.y + 8);
    const wxPoint topLeft = masking->GetRange().GetCursor(MaskingRange::kTopLeft);

    wxImage image = Drawn(masking);
    EXPECT_EQ(ImagePixel(image, middle.x, middle.y), kFrameColour) << "no keying: the frame only";
    EXPECT_EQ(ImagePixel(image, topLeft.x + 2, 2), kBackground) << "and no cursors";

    // In this mode the centre is a hue: 0.5 is half way round the colour circle, 180 degrees,
    // which is cyan. The loose limits leave room for the steps of the ramp.
    masking->SetMode(MaskingRange::kChrominance);
    masking->SetCentre(0.5f);
    image = Drawn(masking);
    const unsigned long cyan = ImagePixel(image, middle.x, middle.y);
    EXPECT_LT(cyan >> 16, 0x20ul) << std::hex << cyan;
    EXPECT_GT((cyan >> 8) & 0xFF, 0xE0ul) << std::hex << cyan;
    EXPECT_GT(cyan & 0xFF, 0xE0ul) << std::hex << cyan;
    EXPECT_EQ(ImagePixel(image, topLeft.x + 2, 2), kCursorColour);
    EXPECT_EQ(ImagePixel(image, bar.x + 1, middle.y), kFrameColour) << "the ramp lies inside the frame";

    masking->SetMode(MaskingRange::kLuminance);
    // The centre is now a brightness, 1.0 being white. The ramp falls off towards both ends, so 75
    // of the 150 pixels to the middle should give about half, near 0x80.
    masking->SetCentre(1.0f);
    image = Drawn(masking);
    const auto grey = [&](int x) { return ImagePixel(image, x, middle.y); };
    EXPECT_GT(grey(middle.x) & 0xFF, 0xF0ul) << "white in the middle";
    EXPECT_EQ(grey(middle.x) >> 16, grey(middle.x) & 0xFF);
    EXPECT_LT(grey(bar.x + 3) & 0xFF, 0x10ul) << "black at the ends";
    EXPECT_LT(grey(bar.x + 293) & 0xFF, 0x10ul);
    EXPECT_GT(grey(bar.x + 75) & 0xFF, 0x70ul);
    EXPECT_LT(grey(bar.x + 75) & 0xFF, 0x90ul);
}

TEST_F(EditorsAndMeters, WithoutAnyPictureEveryControlDrawsWithoutFault)
{
    ScopedFakeSysTime clock(0);
    auto* meter = Make<VexAudioMonitor>(wxSize(151, 13));
    meter->TakeReading();
    // Where the picture is thrown away, the check is just that drawing gets through.
    Drawn(meter);

    auto* widget = Make<VexBankWidget>(wxSize(58, 32));
    widget->SetDeck(0);
    Drawn(widget);
    widget->Detach();

    auto* segment = Make<PVPlaybackControl>(wxSize(429, 20));
    segment->Init(L"begin_frame.png", L"end_frame.png", L"left.gif", L"right.gif", L"center.gif");
    segment->SetBegin(0.8f);
    segment->SetEnd(0.2f);
    EXPECT_EQ(Runs(Drawn(segment), 5, kWhite), 2) << "the segment shows without its pictures";

    PVMaskingControl* masking = MakeMasking();
    // With no frame pictures there is no ramp, so the middle of the 316 by 32 control, (158, 16),
    // stays background even with a keying mode set.
    EXPECT_FALSE(masking->GetRange().HasRamp());
    for (int mode : {MaskingRange::kChrominance, MaskingRange::kLuminance}) {
        masking->SetMode(mode);
        masking->SetCentre(mode * 0.1f);
        EXPECT_EQ(ImagePixel(Drawn(masking), 158, 16), kBackground);
    }
    // Controls too small for their geometry.
    auto* tiny = Make<PVMaskingControl>(wxSize(4, 4));
    tiny->Init(L"a.png", L"b.png", L"c.png", L"d.png");
    tiny->SetMode(MaskingRange::kChrominance);
    Drawn(tiny);
    // At 10 pixels wide this control ends before x = 13, where the track's positions begin in the
    // full-size one.
    auto* thin = Make<PVPlaybackControl>(wxSize(10, 5));
    thin->Init(L"a.png", L"b.png", L"c.png", L"d.png", L"e.png");
    Drawn(thin);
}

} // namespace
