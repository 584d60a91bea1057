// A layout of every slider, knob, bar and the busy wheel, made by the loader
// from the class names in a shown frame and played with the pointer: the
// crossfader pressed on screen reaches the controller source's observers on
// the next tick, a knob dragged up turns, the volume slider dragged sends
// its scroll events, a controller's value moves the thumb on screen, and a
// knob shows its help text.
#include "tests/ui/TestLayout.h"
#include "tests/ui/controls/SliderSkinFixture.h"

#include "tests/support/RecordingObserver.h"
#include "control/UIControllerSource.h"
#include "ui/controls/PVVolumeSlider.h"
#include "ui/VexControlHandlers.h"
#include "ui/window/VexInformationZone.h"
#include "ui/controls/VexMixerSlider.h"
#include "ui/controls/VexProgressBar.h"
#include "ui/controls/VexProgressWheel.h"
#include "ui/controls/VexRotaryButton.h"
#include "ui/controls/VexSpeedBar.h"

#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <vector>

// Last: it brings in Xlib, whose macros would clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace {

const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxPanel" name="ID_SLIDERS_PANEL">
    <pos>0,0</pos>
    <size>640,240</size>
    <bg>#404040</bg>
    <object class="VexMixerSlider" name="ID_SLIDER">
      <pos>20,10</pos>
      <size>200,28</size>
    </object>
    <object class="VexRotaryButton" name="ID_DECKA_FX1">
      <pos>260,10</pos>
      <size>32,32</size>
    </object>
    <object class="VexProgressBar" name="ID_DECKA_MOVIEPOS">
      <pos>20,60</pos>
      <size>200,12</size>
    </object>
    <object class="VexSpeedBar" name="ID_DECKA_MOVIESPEED">
      <pos>20,90</pos>
      <size>200,12</size>
    </object>
    <object class="PVVolumeSlider" name="ID_VOLUME_SLIDER">
      <pos>20,120</pos>
      <size>200,12</size>
    </object>
    <object class="VexProgressWheel" name="ID_PROGRESS_WHEEL">
      <pos>260,60</pos>
      <size>24,24</size>
    </object>
    <object class="wxTextCtrl" name="ID_INFO_ZONE" subclass="VexInformationZone">
      <pos>320,10</pos>
      <size>300,200</size>
      <style>wxTE_MULTILINE|wxTE_READONLY</style>
    </object>
  </object>
</resource>
)";

template <class T> T* Find(wxWindow* frame, const char* id)
{
    return wxDynamicCast(frame->FindWindow(XRCID(id)), T);
}

struct SliderLayout : SliderSkinFixture {
    void SetUp() override
    {
        SliderSkinFixture::SetUp();
        AddAllPictures();
        layoutFile = skin.File("sliders.xrc");
        std::ofstream(layoutFile) << kLayout;
        ASSERT_TRUE(LoadTestLayout(layoutFile));
        wxXmlResource* loader = wxXmlResource::Get();
        ASSERT_NE(loader->LoadObject(frame, "ID_SLIDERS_PANEL", "wxPanel"), nullptr);
        slider = Find<VexMixerSlider>(frame, "ID_SLIDER");
        knob = Find<VexRotaryButton>(frame, "ID_DECKA_FX1");
        position = Find<VexProgressBar>(frame, "ID_DECKA_MOVIEPOS");
        speed = Find<VexSpeedBar>(frame, "ID_DECKA_MOVIESPEED");
        volume = Find<PVVolumeSlider>(frame, "ID_VOLUME_SLIDER");
        wheel = Find<VexProgressWheel>(frame, "ID_PROGRESS_WHEEL");
        zone = Find<VexInformationZone>(frame, "ID_INFO_ZONE");
        ASSERT_TRUE(slider && knob && position && speed && volume && wheel && zone);

        // What the main window does with them.
        knob->SetTopic(5);
        position->SetSkin(L"thumb", 8);
        speed->SetSkin(L"thumb", 9);
        volume->SetSkin(L"thumb", 8);
        for (VexChannelControl* control : std::initializer_list<VexChannelControl*>{slider, knob, speed}) {
            control->Channel::SetName(control->wxWindow::GetName().ToStdWstring());
            control->AppendTo(&source);
        }
        InformationManager::GetInstance()->SetZone(zone);
        slider->AddObserver(&observer);
        frame->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& event) {
            auto* channel = dynamic_cast<Channel*>(event.GetEventObject());
            scrolls.push_back({event.GetId(), event.GetPosition(), channel ? channel->GetValue() : -1.0f});
        });

        frame->SetClientSize(640, 240);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return ShownPixel(slider, 100, 14) == kTrackCentre; }));
    }
    void TearDown() override
    {
        InformationManager::GetInstance()->SetZone(nullptr);
        if (slider)
            slider->RemoveObserver(&observer);
        SliderSkinFixture::TearDown();
        wxXmlResource::Get()->Unload(wxString::FromUTF8(layoutFile));
    }

    void PointAt(wxWindow* window, int x, int y)
    {
        pointer.MouseMove(window->ClientToScreen(wxPoint(x, y)));
        Settle();
    }
    static void Settle()
    {
        XSync(wxGetX11Display(), False);
        PumpPending();
        PumpPending();
    }

    struct Scroll {
        int id;
        int position;
        float value;
    };

    std::string layoutFile;
    UIControllerSource source;
    RecordingObserver observer;
    wxUIActionSimulator pointer;
    std::vector<Scroll> scrolls;
    VexMixerSlider* slider = nullptr;
    VexRotaryButton* knob = nullptr;
    VexProgressBar* position = nullptr;
    VexSpeedBar* speed = nullptr;
    PVVolumeSlider* volume = nullptr;
    VexProgressWheel* wheel = nullptr;
    VexInformationZone* zone = nullptr;
};

TEST_F(SliderLayout, TheLoaderMakesEveryControlByItsClassName)
{
    EXPECT_EQ(slider->GetClientSize(), wxSize(200, 28));
    EXPECT_EQ(source.GetChannel(L"ID_SLIDER"), static_cast<Channel*>(slider));
    EXPECT_EQ(source.GetChannel(L"ID_DECKA_FX1"), static_cast<Channel*>(knob));
    EXPECT_EQ(source.GetChannel(L"ID_DECKA_MOVIESPEED"), static_cast<Channel*>(speed));
    EXPECT_TRUE(speed->IsKindOf(wxCLASSINFO(VexProgressBar)));
    EXPECT_TRUE(volume->IsKindOf(wxCLASSINFO(VexProgressBar)));
    EXPECT_EQ(ShownPixel(wheel, 12, 12), WheelColour(0));
    EXPECT_EQ(ShownPixel(knob, 16, 16), KnobColour(0));

    // The speed bar's background goes with a size event of the bar's table.
    ASSERT_TRUE(PumpUntil([&] { return speed->HasBackground(); }));
    speed->SetSize(180, 12);
    EXPECT_FALSE(speed->HasBackground());
    EXPECT_TRUE(PumpUntil([&] { return speed->HasBackground(); })) << "rebuilt at the next paint";
}

TEST_F(SliderLayout, APressAtTheCrossfadersCentreReachesTheObserversOnTheNextTick)
{
    PointAt(slider, 100, 14);
    pointer.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return !scrolls.empty(); }));
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].id, slider->GetId());
    EXPECT_EQ(scrolls[0].position, 50);
    EXPECT_FLOAT_EQ(scrolls[0].value, 0.5f);
    EXPECT_TRUE(observer.values.empty()) << "never during the mouse event";
    source.Update(0);
    EXPECT_EQ(observer.values, std::vector<float>{0.5f});
    EXPECT_TRUE(PumpUntil([&] { return ShownPixel(slider, 100, 1) == kThumbColour; }));

    // A controller moves the thumb.
    slider->SetValue(1.0f, true);
    EXPECT_TRUE(PumpUntil([&] { return ShownPixel(slider, 189, 1) == kThumbColour; }));
    EXPECT_EQ(ShownPixel(slider, 100, 1), kPanelColour);
    source.Update(0);
    EXPECT_EQ(observer.values, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(SliderLayout, AKnobDraggedUpTwentyPixelsTurnsToATenth)
{
    PointAt(knob, 16, 20);
    pointer.MouseDown();
    Settle();
    PointAt(knob, 16, 10);
    PointAt(knob, 16, 0);
    pointer.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return !knob->HasCapture() && knob->GetValue() == 0.1f; })) << knob->GetValue();
    ASSERT_FALSE(scrolls.empty());
    EXPECT_EQ(scrolls.back().position, 10);
    EXPECT_FLOAT_EQ(scrolls.back().value, 0.1f) << "the frame's handler reads the new value";
    EXPECT_TRUE(knob->HasChanged());
    EXPECT_TRUE(PumpUntil([&] { return ShownPixel(knob, 16, 16) == KnobColour(2); }));
}

TEST_F(SliderLayout, TheVolumeSliderDraggedSendsScrollEventsAndLeavesItsChannelUnmarked)
{
    PointAt(volume, 8, 6);
    pointer.MouseDown();
    Settle();
    PointAt(volume, 99, 6);
    // GDK compresses motion and hands it on at its next frame: on a busy
    // machine the last move had not reached the slider when the release
    // came (two scroll events, the last at 50), and the slider takes its
    // value from the press and motion only. Under the thread sanitizer a
    // warped pointer's move sometimes never came at all, so the pointer goes
    // on moving a pixel to and fro, as a hand on a mouse does, until one has.
    const auto movedOn = [&] { return !scrolls.empty() && scrolls.back().position > 50; };
    for (int move = 0; move < 20 && !movedOn(); ++move) {
        PointAt(volume, 150 - move % 2, 6);
        PumpUntil(movedOn, std::chrono::seconds(3));
    }
    ASSERT_TRUE(movedOn()) << scrolls.size() << " scroll events";
    pointer.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return !volume->HasCapture() && !scrolls.empty() && scrolls.back().position > 50; }))
        << "capture " << volume->HasCapture() << ", " << scrolls.size() << " scroll events, last at "
        << (scrolls.empty() ? -1 : scrolls.back().position) << ", slider value " << volume->GetValue();
    for (const Scroll& scroll : scrolls)
        EXPECT_EQ(scroll.id, volume->GetId());
    EXPECT_EQ(scrolls.back().position, ScrollPosition(volume->GetValue()));
    EXPECT_FALSE(volume->HasChanged());
}

TEST_F(SliderLayout, EnteringAKnobShowsItsHelpText)
{
    PointAt(knob, 16, 16);
    EXPECT_TRUE(PumpUntil([&] { return zone->GetValue().ToStdWstring() == HelpText(5); })) << zone->GetValue();
    PointAt(slider, 100, 14);
    EXPECT_TRUE(PumpUntil([&] { return zone->GetValue().ToStdWstring() == HelpText(12); })) << zone->GetValue();
    PointAt(speed, 100, 6);
    EXPECT_TRUE(PumpUntil([&] { return zone->GetValue().ToStdWstring() == HelpText(9); })) << zone->GetValue();
}

} // namespace
