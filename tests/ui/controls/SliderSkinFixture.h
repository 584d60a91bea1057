// Skin pictures of plain colours for the sliders, knobs, bars and the busy
// wheel, in the sizes of the real skin, with the colours the probes look for.
#pragma once

#include "tests/ui/SkinFixture.h"

#include "ui/controls/SliderGeometry.h"
#include "ui/VexControl.h"

#include <string>

constexpr unsigned long kPanelColour = 0x404040;
constexpr unsigned long kTrackCentre = 0xC0C000;
constexpr unsigned long kTrackLeft = 0x00A000;
constexpr unsigned long kTrackRight = 0x0000A0;
constexpr unsigned long kTrackEnd = 0xA00000;
constexpr unsigned long kThumbColour = 0xF0F0F0;
constexpr unsigned long kBarThumb = 0xFF8000;
constexpr unsigned long kNormalSpeedThumb = 0x00FFFF;
constexpr unsigned long kKnobDisabled = 0x707070;
constexpr unsigned long kWheelDisabled = 0x606060;

// Knob frame n (0 to 20) and wheel frame n (0 to 17) each have a colour of their own.
inline unsigned long KnobColour(int frame) { return 0x0A0000ul * (frame + 1) + 0x20; }
inline unsigned long WheelColour(int frame) { return 0x000800ul * (frame + 1) + 0x100000; }

struct SliderSkinFixture : SkinFixture {
    void AddSliderPictures()
    {
        ASSERT_TRUE(skin.AddPicture("mixerslider/center.gif", 8, 16, Colour(kTrackCentre)));
        ASSERT_TRUE(skin.AddPicture("mixerslider/left.gif", 1, 16, Colour(kTrackLeft)));
        ASSERT_TRUE(skin.AddPicture("mixerslider/right.gif", 1, 16, Colour(kTrackRight)));
        ASSERT_TRUE(skin.AddPicture("mixerslider/l_end.gif", 6, 16, Colour(kTrackEnd)));
        ASSERT_TRUE(skin.AddPicture("mixerslider/r_end.gif", 6, 16, Colour(kTrackEnd)));
        ASSERT_TRUE(skin.AddPicture("mixerslider/thumb.gif", 16, 28, Colour(kThumbColour)));
    }
    void AddBarPictures()
    {
        ASSERT_TRUE(skin.AddPicture("progressbar/left.gif", 5, 12, Colour(kTrackEnd)));
        ASSERT_TRUE(skin.AddPicture("progressbar/right.gif", 5, 12, Colour(kTrackEnd)));
        ASSERT_TRUE(skin.AddPicture("progressbar/center.gif", 1, 12, Colour(kTrackCentre)));
        ASSERT_TRUE(skin.AddPicture("progressbar/thumb.gif", 7, 12, Colour(kBarThumb)));
        ASSERT_TRUE(skin.AddPicture("progressbar/speedone.gif", 7, 12, Colour(kNormalSpeedThumb)));
    }
    void AddKnobPictures()
    {
        for (int frame = 0; frame < kKnobFrameCount; ++frame)
            ASSERT_TRUE(skin.AddPicture("rotary/" + std::to_string(frame + 1) + ".gif", 32, 32, Colour(KnobColour(frame))));
        ASSERT_TRUE(skin.AddPicture("rotary/0.gif", 32, 32, Colour(kKnobDisabled)));
    }
    void AddWheelPictures()
    {
        for (int frame = 0; frame < 18; ++frame)
            ASSERT_TRUE(skin.AddPicture("wheel/" + std::to_string(frame + 1) + ".png", 24, 24, Colour(WheelColour(frame))));
        ASSERT_TRUE(skin.AddPicture("wheel/0.png", 24, 24, Colour(kWheelDisabled)));
    }
    void AddAllPictures()
    {
        AddSliderPictures();
        AddBarPictures();
        AddKnobPictures();
        AddWheelPictures();
    }

    // A control of the class in the frame, on the panel colour.
    template <class T> T* Make(int x, int y, int width, int height)
    {
        auto* control = new T;
        control->Create(frame, wxID_ANY, wxNullBitmap, wxPoint(x, y), wxSize(width, height));
        control->SetBackgroundColour(wxColour(kPanelColour >> 16, (kPanelColour >> 8) & 0xFF, kPanelColour & 0xFF));
        return control;
    }
    // What the control draws into a memory picture.
    static wxImage Drawn(VexControl* control)
    {
        const wxSize size = control->GetClientSize();
        return PaintIntoMemory(size.x, size.y, [&](wxDC& dc) { control->Draw(dc); }, *wxWHITE);
    }
};
