// The sliders, knobs, bars and the busy wheel drawn into a memory picture
// with a generated skin, and their mouse, channel and scroll-event rules:
// the crossfader's click and transition menu, the knob's drag steps, the
// bars' one-pixel rule and normal-speed thumb, the volume slider's drag, the
// wheel on a fake clock, and every picture missing.
#include "tests/ui/controls/SliderSkinFixture.h"

#include "effects/transitions/TransitionLibrary.h"
#include "engine/EngineAdapter.h"
#include "engine/graph/PVGraph.h"
#include "engine/VisualHolds.h"
#include "gpu/GPULevelService.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/RecordingTransition.h"
#include "ui/controls/PVVolumeSlider.h"
#include "ui/controls/VexMixerSlider.h"
#include "ui/controls/VexProgressBar.h"
#include "ui/controls/VexProgressWheel.h"
#include "ui/controls/VexRotaryButton.h"
#include "ui/controls/VexSpeedBar.h"

#include <wx/menu.h>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// What a scroll handler on the frame saw: the position and the sender's
// channel value at that moment.
struct Scrolled {
    int position;
    // Stays at -1 when the sender is no Channel, a value that no case here expects, so a wrong
    // sender shows up as a failure.
    float value;
};

// Drives the controls without a real pointer: events are handed straight to a control, drawing
// goes into a memory picture, and the frame records the scroll events that come up to it.
struct Sliders : SliderSkinFixture {
    void SetUp() override
    {
        SliderSkinFixture::SetUp();
        // Scroll events are command events, so they climb from the control to the frame. The
        // handler runs while the control is still sending, so the value read here shows whether
        // the channel was set before the event went out.
        frame->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& event) {
            // The event object is known only as a wxObject, so the channel has to be found by a
            // cast across the control's base classes at run time.
            auto* channel = dynamic_cast<Channel*>(event.GetEventObject());
            scrolled.push_back({event.GetPosition(), channel ? channel->GetValue() : -1.0f});
            scrolledId = event.GetId();
        });
        frame->Show();
        PumpPending();
    }
    // The handlers have run by the time this returns, so a test can check the result at once,
    // without pumping events.
    static void Mouse(wxWindow* window, wxEventType type, int x, int y)
    {
        wxMouseEvent event(type);
        event.SetEventObject(window);
        event.m_x = x;
        event.m_y = y;
        // Motion reports the button as down even after a release. A control that went by this flag
        // alone would go on dragging, which the motions after wxEVT_LEFT_UP in the tests below
        // would reveal.
        event.m_leftDown = type != wxEVT_LEFT_UP;
        window->HandleWindowEvent(event);
    }
    // A 200 x 28 crossfader, painted once so that its track is measured.
    VexMixerSlider* MakeSlider()
    {
        auto* slider = Make<VexMixerSlider>(0, 0, 200, 28);
        Drawn(slider);
        return slider;
    }

    // Grows through the whole test; a test that counts events for each case clears it first.
    std::vector<Scrolled> scrolled;
    int scrolledId = 0;
};

TEST_F(Sliders, TheCrossfaderShowsItsTrackAndTheThumbAtBothEnds)
{
    AddSliderPictures();
    VexMixerSlider* slider = MakeSlider();
    ASSERT_EQ(slider->GetHalfLength(), 89);
    const wxImage atZero = Drawn(slider);
    // Row 14 crosses the 16-high track, which is centred in the 28 rows and so fills 6 to 21. The
    // thumb is as high as the control, so rows 0 and 27 show the thumb alone.
    EXPECT_EQ(ImagePixel(atZero, 100, 14), kTrackCentre);
    EXPECT_EQ(ImagePixel(atZero, 50, 14), kTrackLeft);
    EXPECT_EQ(ImagePixel(atZero, 150, 14), kTrackRight);
    EXPECT_EQ(ImagePixel(atZero, 1, 14), kTrackEnd);
    EXPECT_EQ(ImagePixel(atZero, 198, 14), kTrackEnd);
    EXPECT_EQ(ImagePixel(atZero, 100, 2), kPanelColour) << "above the track";
    EXPECT_EQ(ImagePixel(atZero, 3, 0), kThumbColour) << "the thumb's centre at cx - half length";
    EXPECT_EQ(ImagePixel(atZero, 18, 27), kThumbColour);
    // The thumb covers columns 3 to 18 at value 0, so 19 is the first column of bare track beside
    // it.
    EXPECT_EQ(ImagePixel(atZero, 19, 14), kTrackLeft);

    // The second argument says whether the channel is marked as changed.
    slider->SetValue(1.0f, true);
    const wxImage atOne = Drawn(slider);
    // At value 1 the thumb covers columns 181 to 196, and column 18, which it covered before,
    // shows the track again.
    EXPECT_EQ(ImagePixel(atOne, 181, 0), kThumbColour);
    EXPECT_EQ(ImagePixel(atOne, 196, 27), kThumbColour);
    EXPECT_EQ(ImagePixel(atOne, 18, 14), kTrackLeft);
    EXPECT_TRUE(slider->HasChanged()) << "the mark passes through";

    // A value out of range keeps the thumb on the track; the channel keeps it.
    slider->SetValue(std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_EQ(ImagePixel(Drawn(slider), 3, 0), kThumbColour);
    slider->SetValue(1.5f, false);
    EXPECT_EQ(ImagePixel(Drawn(slider), 196, 0), kThumbColour);
    // The limit is applied only when the thumb is placed. The bars differ: they limit the value
    // before the channel takes it.
    EXPECT_EQ(slider->GetValue(), 1.5f);
}

TEST_F(Sliders, ACrossfaderClickMarksTheChannelBeforeTheScrollEvent)
{
    AddSliderPictures();
    VexMixerSlider* slider = MakeSlider();
    const struct {
        int x;
        float value;
        int position;
    } cases[] = {{100, 0.5f, 50}, {11, 0.0f, 0}, {-30, 0.0f, 0}, {189, 1.0f, 100}};
    for (const auto& c : cases) {
        // Each case starts from a value that none of the clicks gives, and Notify takes away the
        // mark the last case left, so both checks below speak for this click alone.
        slider->SetValue(0.3f, false);
        slider->Notify();
        scrolled.clear();
        Mouse(slider, wxEVT_LEFT_DOWN, c.x, 14);
        Mouse(slider, wxEVT_LEFT_UP, c.x, 14);
        EXPECT_FLOAT_EQ(slider->GetValue(), c.value) << c.x;
        EXPECT_TRUE(slider->HasChanged()) << c.x;
        // The press sends the one event; the release adds none.
        ASSERT_EQ(scrolled.size(), 1u) << c.x;
        EXPECT_EQ(scrolled[0].position, c.position) << c.x;
        EXPECT_FLOAT_EQ(scrolled[0].value, c.value) << c.x << ": the handler reads the new value";
        EXPECT_EQ(scrolledId, slider->GetId());
    }

    // A drag follows the mouse while the button is down, not after.
    scrolled.clear();
    Mouse(slider, wxEVT_LEFT_DOWN, 100, 14);
    Mouse(slider, wxEVT_MOTION, 189, 14);
    Mouse(slider, wxEVT_LEFT_UP, 189, 14);
    Mouse(slider, wxEVT_MOTION, 11, 14);
    EXPECT_EQ(slider->GetValue(), 1.0f);
    // One event comes from the press and one from the motion to 189. The release and the motion to
    // 11 after it send nothing and leave the value at 1.
    EXPECT_EQ(scrolled.size(), 2u);
}

TEST_F(Sliders, ACrossfaderWithoutTravelIgnoresClicks)
{
    AddSliderPictures();
    auto* slider = Make<VexMixerSlider>(0, 0, 200, 28); // not painted: no track measured
    // The half length comes from drawing. While it is 0 a mouse position has no value, so a click
    // must change nothing: no value, no mark, no event.
    ASSERT_EQ(slider->GetHalfLength(), 0);
    Mouse(slider, wxEVT_LEFT_DOWN, 150, 14);
    Mouse(slider, wxEVT_LEFT_UP, 150, 14);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    EXPECT_FALSE(slider->HasChanged());
    EXPECT_TRUE(scrolled.empty());
}

TEST_F(Sliders, AKnobTurnsByDragStepsAndShowsItsFrame)
{
    AddKnobPictures();
    auto* knob = Make<VexRotaryButton>(0, 0, 32, 32);
    knob->SetTopic(5);
    EXPECT_EQ(ImagePixel(Drawn(knob), 16, 16), KnobColour(0));

    // Steps are measured from the last mouse position, not from the press. Going down from 40 to
    // 60 at position 0 is lost at the limit, and the 20 pixels back up then give the full 20 * 0.5
    // = 10. Steps measured from the press would end at 0.
    Mouse(knob, wxEVT_LEFT_DOWN, 10, 40);
    Mouse(knob, wxEVT_MOTION, 10, 60); // down at 0: stays
    EXPECT_EQ(knob->GetPosition(), 0.0f);
    Mouse(knob, wxEVT_MOTION, 10, 40); // 20 up
    EXPECT_EQ(knob->GetPosition(), 10.0f);
    EXPECT_EQ(knob->GetValue(), 0.1f);
    EXPECT_TRUE(knob->HasChanged());
    // The position keeps its fraction, 10 + 3 * 0.5 = 11.5, so small steps add up and are not lost
    // to truncation.
    Mouse(knob, wxEVT_MOTION, 10, 37); // 3 up: 11.5
    Mouse(knob, wxEVT_LEFT_UP, 10, 37);
    Mouse(knob, wxEVT_MOTION, 10, 0);
    EXPECT_EQ(knob->GetPosition(), 11.5f) << "no drag after the release";
    // One event for each motion during the drag, even the first, which left the knob at 0. The
    // press, the release and the motion after it send none.
    ASSERT_EQ(scrolled.size(), 3u);
    EXPECT_EQ(scrolled[0].position, 0);
    EXPECT_EQ(scrolled[1].position, 10);
    EXPECT_FLOAT_EQ(scrolled[1].value, 0.1f) << "the handler reads the new value";
    EXPECT_EQ(scrolled[2].position, 11) << "the sent position is truncated";

    // Clears the mark from the drag, so that the check below shows that SetValue with false sets
    // none.
    knob->Notify();
    knob->SetValue(0.337f, false);
    // A value set from outside gives the knob a whole position, while the channel keeps 0.337
    // exactly.
    EXPECT_EQ(knob->GetPosition(), 33.0f);
    EXPECT_EQ(knob->GetValue(), 0.337f);
    EXPECT_FALSE(knob->HasChanged());

    const struct {
        float value;
        int frame;
    } frames[] = {{0.0f, 0}, {0.5f, 10}, {1.0f, 20}, {1.5f, 20}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& f : frames) {
        knob->SetValue(f.value, false);
        EXPECT_EQ(ImagePixel(Drawn(knob), 16, 16), KnobColour(f.frame)) << f.value;
    }
}

TEST_F(Sliders, ADisabledKnobShowsItsDisabledPictureAndIgnoresPresses)
{
    AddKnobPictures();
    auto* knob = Make<VexRotaryButton>(0, 0, 32, 32);
    knob->Enable(false);
    EXPECT_EQ(ImagePixel(Drawn(knob), 16, 16), kKnobDisabled);
    // On an enabled knob this drag would give 40 * 0.5 = 20. Here the press starts no drag, so the
    // motion has nothing to continue.
    Mouse(knob, wxEVT_LEFT_DOWN, 10, 40);
    Mouse(knob, wxEVT_MOTION, 10, 0);
    EXPECT_EQ(knob->GetPosition(), 0.0f);
    EXPECT_TRUE(scrolled.empty());
}

TEST_F(Sliders, ABarTakesOnlyValuesThatMoveTheThumbByMoreThanAPixel)
{
    AddBarPictures();
    auto* bar = Make<VexProgressBar>(0, 0, 200, 12);
    bar->SetSkin(L"thumb", 8);
    const wxImage atZero = Drawn(bar);
    // At 0 the thumb is centred at 8 and covers 5 to 11, so columns 4 and 12 show the left end and
    // the track directly beside it.
    EXPECT_EQ(ImagePixel(atZero, 4, 6), kTrackEnd);
    EXPECT_EQ(ImagePixel(atZero, 5, 6), kBarThumb) << "the thumb's centre at the left end's width + 3";
    EXPECT_EQ(ImagePixel(atZero, 11, 6), kBarThumb);
    EXPECT_EQ(ImagePixel(atZero, 12, 6), kTrackCentre);
    EXPECT_EQ(ImagePixel(atZero, 197, 6), kTrackEnd);

    bar->SetValue(0.5f, false);
    // The step from 0.5 to 0.503 is 0.6 of a pixel on 200. The value is dropped whole, and so is
    // the mark that the true asks for.
    bar->SetValue(0.503f, true);
    EXPECT_EQ(bar->GetThumbValue(), 0.5f);
    EXPECT_EQ(bar->GetValue(), 0.5f) << "not even the channel changes";
    EXPECT_FALSE(bar->HasChanged());
    bar->SetValue(0.51f, false);
    EXPECT_EQ(bar->GetThumbValue(), 0.51f);
    // The bar limits the value to 1.0 before it stores it, so the channel and the thumb agree.
    bar->SetValue(1.5f, true);
    EXPECT_EQ(bar->GetThumbValue(), 1.0f);
    EXPECT_EQ(bar->GetValue(), 1.0f);
    EXPECT_TRUE(bar->HasChanged());
    const wxImage atOne = Drawn(bar);
    // The centre is now 190 and the thumb covers 187 to 193, so 186 is track again.
    EXPECT_EQ(ImagePixel(atOne, 190, 6), kBarThumb);
    EXPECT_EQ(ImagePixel(atOne, 193, 6), kBarThumb);
    EXPECT_EQ(ImagePixel(atOne, 186, 6), kTrackCentre);
}

TEST_F(Sliders, TheSpeedBarShowsNormalSpeedWithItsOwnThumbAndAWhiteMark)
{
    AddBarPictures();
    auto* bar = Make<VexSpeedBar>(0, 0, 200, 12);
    bar->SetSkin(L"thumb", 9);
    bar->SetValue(0.78f, false);
    // The shown value is the snapped one, and both the thumb's place and its picture follow from
    // it.
    EXPECT_EQ(bar->GetShownValue(), 0.75f);
    const wxImage normal = Drawn(bar);
    // At 0.78 the centre would lie near 150 and the thumb would cover column 149 but not 144. The
    // two probes together show that the thumb is drawn at 0.75.
    EXPECT_EQ(ImagePixel(normal, 144, 6), kNormalSpeedThumb) << "shown at 0.75, not 0.78";
    EXPECT_EQ(ImagePixel(normal, 149, 6), kTrackCentre);

    bar->SetValue(0.81f, false);
    const wxImage fast = Drawn(bar);
    // At 0.81 the centre is 8 + 0.81 * 182, about 155, so the thumb starts at 152 and leaves the
    // mark at 143 in view.
    EXPECT_EQ(ImagePixel(fast, 155, 6), kBarThumb);
    // From y = 2 to 9; the toolkit's line ends are softened.
    for (int y = 3; y <= 8; ++y)
        EXPECT_EQ(ImagePixel(fast, 143, y), 0xFFFFFFul) << "the normal-speed mark at " << y;
    EXPECT_EQ(ImagePixel(fast, 143, 1), kTrackCentre);
    EXPECT_EQ(ImagePixel(fast, 143, 10), kTrackCentre);
    EXPECT_EQ(ImagePixel(fast, 142, 5), kTrackCentre);

    // The bar's size handler, not one of the speed bar's, drops the background.
    EXPECT_TRUE(bar->IsKindOf(wxCLASSINFO(VexProgressBar)));
    // Drawing has built the background for a width of 200. A new size must drop it, or the next
    // paint would show a track of the old length.
    ASSERT_TRUE(bar->HasBackground());
    bar->SetSize(160, 12);
    EXPECT_FALSE(bar->HasBackground());
}

TEST_F(Sliders, TheVolumeSliderFollowsTheMouseWithoutMarkingItsChannel)
{
    AddBarPictures();
    auto* volume = Make<PVVolumeSlider>(0, 0, 200, 12);
    volume->SetSkin(L"thumb", 8);
    Drawn(volume);
    Mouse(volume, wxEVT_LEFT_DOWN, 99, 6);
    // With the centre travelling from 8 over 182 pixels, the press at 99 gives 91 / 182 = 0.5, and
    // the motion to 190 below gives 1.
    EXPECT_FLOAT_EQ(volume->GetValue(), 0.5f);
    Mouse(volume, wxEVT_MOTION, 100, 6); // under a pixel: dropped
    Mouse(volume, wxEVT_MOTION, 190, 6);
    Mouse(volume, wxEVT_LEFT_UP, 190, 6);
    Mouse(volume, wxEVT_MOTION, 8, 6);
    EXPECT_EQ(volume->GetValue(), 1.0f);
    // Unlike the crossfader and the knob, this slider reports a drag by its scroll events alone.
    EXPECT_FALSE(volume->HasChanged());
    // The press and both motions during the drag each send an event, including the motion by a
    // single pixel; the motion after the release sends none.
    ASSERT_EQ(scrolled.size(), 3u);
    EXPECT_EQ(scrolled[0].position, 50);
    EXPECT_FLOAT_EQ(scrolled[0].value, 0.5f);
    EXPECT_EQ(scrolled[1].position, 50) << "the shown value";
    EXPECT_EQ(scrolled[2].position, 100);
    EXPECT_EQ(scrolled[2].value, 1.0f);
}

// Adds a transition library of three known entries and a current transition to the sliders'
// fixture. The engine's singletons are dropped before and after each test, so nothing carries over
// from one test to the next.
struct TransitionMenu : Sliders {
    void SetUp() override
    {
        Sliders::SetUp();
        DropEngine();
        // Has to follow DropEngine, which deletes the service that holds the forced level.
        GPULevelService::GetInstance()->ForceLevel(1);
        // The order of adding decides the menu ids: first is 1, second 2 and third 3. The library
        // deletes the transitions when it is dropped, so the tests must not delete them, nor use
        // the pointers after that.
        for (RecordingTransition* t : {first, second, third})
            ASSERT_TRUE(TransitionLibrary::GetInstance()->AddTransition(t));
        // The last entry is made current, so that a menu which simply checked its first entry
        // would fail.
        EngineAdapter::GetInstance()->SetTransition(third);
    }
    void TearDown() override
    {
        DropEngine();
        Sliders::TearDown();
    }
    static void DropEngine()
    {
        // The adapter, which knows the current transition, goes before the library that owns it.
        DeleteSingleton<EngineAdapter>();
        DeleteSingleton<PVGraph>();
        DeleteSingleton<VisualHolds>();
        DeleteSingleton<TransitionLibrary>();
        DeleteSingleton<GPULevelService>();
    }
    static void Choose(VexMixerSlider* slider, int id)
    {
        // Sends what choosing an entry would send. No menu is opened, as a popup would wait for a
        // user.
        wxCommandEvent chosen(wxEVT_MENU, id);
        slider->HandleWindowEvent(chosen);
    }

    // Owned by the library.
    RecordingTransition* first = new RecordingTransition(L"Fade");
    RecordingTransition* second = new RecordingTransition(L"Circular Mask");
    RecordingTransition* third = new RecordingTransition(L"Wipe");
};

TEST_F(TransitionMenu, ListsTheLibraryWithTheCurrentTransitionChecked)
{
    VexMixerSlider* slider = MakeSlider();
    // The caller owns the menu that is returned.
    const std::unique_ptr<wxMenu> menu(slider->CreateTransitionMenu());
    ASSERT_EQ(menu->GetMenuItemCount(), 3u);
    const struct {
        const char* label;
        bool checked;
    } items[] = {{"Fade", false}, {"Circular Mask", false}, {"Wipe", true}};
    for (int i = 0; i < 3; ++i) {
        const wxMenuItem* item = menu->FindItemByPosition(i);
        // Ids are the library's positions plus one, and the command handler counts in the same
        // way.
        EXPECT_EQ(item->GetId(), i + 1);
        EXPECT_EQ(item->GetItemLabelText(), items[i].label);
        // Only the current transition is a check item; the others are plain entries. wxWidgets
        // allows IsChecked only on checkable items, hence the condition below.
        EXPECT_EQ(item->IsCheckable(), items[i].checked) << items[i].label;
        if (item->IsCheckable()) {
            EXPECT_TRUE(item->IsChecked()) << items[i].label;
        }
    }
}

TEST_F(TransitionMenu, AMenuCommandChoosesThatTransitionAndIdsBeyondTheLibraryNothing)
{
    VexMixerSlider* slider = MakeSlider();
    Choose(slider, 2);
    EXPECT_EQ(EngineAdapter::GetInstance()->GetTransition(), second);
    // With three transitions 4 is the first id without one. The choice made before must stay,
    // neither cleared nor moved to another entry.
    for (int id : {4, 9, 10}) {
        Choose(slider, id);
        EXPECT_EQ(EngineAdapter::GetInstance()->GetTransition(), second) << id;
    }
    Choose(slider, 1);
    EXPECT_EQ(EngineAdapter::GetInstance()->GetTransition(), first);
}

TEST_F(Sliders, TheWheelStepsAboutEveryThirdOfASecondAndWrapsRound)
{
    AddWheelPictures();
    // The clock is replaced before the wheel is made, so that the wheel never sees real time.
    ScopedFakeSysTime clock(5000);
    auto* wheel = Make<VexProgressWheel>(0, 0, 24, 24);
    wheel->Reset();
    EXPECT_EQ(ImagePixel(Drawn(wheel), 12, 12), WheelColour(0));
    std::vector<int> stepTimes;
    int elapsed = 0;
    std::vector<int> frames;
    // Nineteen steps are a full round of 18 frames and one more, so the wrap from 17 to 0 is
    // passed.
    while (frames.size() < 19) {
        clock->Advance(30);
        elapsed += 30;
        // Advance is called at every tick but steps only when enough time has gone by, so a step
        // is noticed by comparing the frame before and after.
        const int before = wheel->GetFrame();
        wheel->Advance();
        if (wheel->GetFrame() != before) {
            stepTimes.push_back(elapsed);
            frames.push_back(wheel->GetFrame());
        }
    }
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(frames[i], (i + 1) % 18) << "after 17 comes 0";
    int last = 0;
    for (int time : stepTimes) {
        // The clock moves by 30, so a step can only be seen at a multiple of 30 after the last
        // one. These bounds leave just 300 and 330.
        EXPECT_GE(time - last, 300) << time;
        EXPECT_LE(time - last, 330) << time;
        last = time;
    }
    EXPECT_EQ(ImagePixel(Drawn(wheel), 12, 12), WheelColour(frames.back()));
    wheel->Enable(false);
    EXPECT_EQ(ImagePixel(Drawn(wheel), 12, 12), kWheelDisabled);
    // Reset goes back to frame 0 even while the wheel is disabled.
    wheel->Reset();
    EXPECT_EQ(wheel->GetFrame(), 0);
}

TEST_F(Sliders, TheWheelFramesOutliveEveryWheelButTheLast)
{
    AddWheelPictures();
    auto* first = Make<VexProgressWheel>(0, 0, 24, 24);
    auto* second = Make<VexProgressWheel>(30, 0, 24, 24);
    // The wheels share one set of frames in VexSkinPictures. The first wheel's end must not take
    // them from the second; only when the last wheel goes does the count fall to 0.
    delete first;
    EXPECT_EQ(ImagePixel(Drawn(second), 12, 12), WheelColour(0)) << "the frames are still there";
    delete second;
    EXPECT_EQ(VexSkinPictures::GetInstance()->GetWheelFrames().GetCount(), 0);
    // A wheel made after the set was released has to bring the frames back, so releasing them must
    // not count as having tried and failed.
    auto* third = Make<VexProgressWheel>(0, 0, 24, 24);
    EXPECT_EQ(ImagePixel(Drawn(third), 12, 12), WheelColour(0)) << "loaded again";
}

TEST_F(Sliders, WithoutPicturesNothingIsDrawnAndMouseAndChannelStillWork)
{
    auto* slider = Make<VexMixerSlider>(0, 0, 200, 28);
    auto* knob = Make<VexRotaryButton>(0, 40, 32, 32);
    auto* bar = Make<VexProgressBar>(0, 80, 200, 12);
    bar->SetSkin(L"thumb", 8);
    auto* speed = Make<VexSpeedBar>(0, 100, 200, 12);
    speed->SetSkin(L"thumb", 9);
    auto* volume = Make<PVVolumeSlider>(0, 120, 200, 12);
    auto* wheel = Make<VexProgressWheel>(0, 140, 24, 24);
    // A second knob and a second wheel give each folder a second user, so a search repeated for
    // each control would show up as extra trace lines below.
    auto* secondKnob = Make<VexRotaryButton>(40, 40, 32, 32);
    auto* secondWheel = Make<VexProgressWheel>(30, 140, 24, 24);
    for (VexControl* control : std::initializer_list<VexControl*>{slider, knob, bar, speed, volume, wheel}) {
        for (bool enabled : {true, false}) {
            // The disabled state has pictures of its own for the knob and the wheel, so both
            // states are drawn.
            control->Enable(enabled);
            const wxImage drawn = Drawn(control);
            for (int y = 0; y < drawn.GetHeight(); y += 3)
                for (int x = 0; x < drawn.GetWidth(); x += 3)
                    ASSERT_EQ(ImagePixel(drawn, x, y), kPanelColour)
                        << control->GetClassInfo()->GetClassName() << " at " << x << "," << y;
        }
        control->Enable(true);
    }
    EXPECT_EQ(slider->GetHalfLength(), 0) << "its thumb would sit centred";
    // The knob is made and drawn before the wheel, so its folder comes first. The crossfader's and
    // the bars' missing pictures leave no line.
    EXPECT_EQ(trace->Lines(),
              (std::vector<std::wstring>{
                  L"failed to find directory " + wxString::FromUTF8(skin.File("rotary/")).ToStdWstring(),
                  L"failed to find directory " + wxString::FromUTF8(skin.File("wheel/")).ToStdWstring()}))
        << "each folder once, however many controls";
    (void)secondKnob;
    (void)secondWheel;

    // A knob needs no picture sizes, only the distance dragged: 20 pixels up give position 10 and
    // the value 0.1. The crossfader and the volume slider get their travel from the pictures, so
    // their presses have no value to set and send nothing.
    Mouse(knob, wxEVT_LEFT_DOWN, 10, 40);
    Mouse(knob, wxEVT_MOTION, 10, 20);
    Mouse(knob, wxEVT_LEFT_UP, 10, 20);
    EXPECT_EQ(knob->GetValue(), 0.1f);
    Mouse(slider, wxEVT_LEFT_DOWN, 150, 14);
    Mouse(slider, wxEVT_LEFT_UP, 150, 14);
    Mouse(volume, wxEVT_LEFT_DOWN, 150, 6);
    Mouse(volume, wxEVT_LEFT_UP, 150, 6);
    EXPECT_EQ(scrolled.size(), 1u) << "only the knob's step: the tracks have no travel";
    for (Channel* channel : std::initializer_list<Channel*>{slider, knob, bar, speed, volume}) {
        // Values from outside must still arrive. For the bars the jump to 1 has to pass the
        // one-pixel rule even though no picture gives them a track.
        channel->SetValue(1.0f, true);
        EXPECT_EQ(channel->GetValue(), 1.0f);
        EXPECT_TRUE(channel->HasChanged());
    }
}

} // namespace
