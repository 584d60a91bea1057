// What the window tests of the skinned controls share: the file and
// resources services, a blitter, a recording trace, skin pictures in a
// temporary "bitmap:" folder, fresh class-wide pictures and information
// manager, and a frame for the controls (not shown unless a test shows it).
#pragma once

#include "core/files/BitmapResourceService.h"
#include "core/Memory.h"
#include "core/files/VexWxResourcesService.h"
#include "core/pixels/W32BlitterService.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/ScopedTrace.h"
#include "tests/support/UiTestSupport.h"
#include "ui/InformationManager.h"
#include "ui/VexSkinPictures.h"

#include <wx/frame.h>

#include <string>

// Toggle pictures of "bitmap:buttons/" in three plain colours.
constexpr unsigned long kOnColour = 0x10C020;
constexpr unsigned long kOffColour = 0x2030B0;
constexpr unsigned long kDisabledColour = 0x808080;

inline PictureColour Colour(unsigned long rgb)
{
    return {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)};
}

struct SkinFixture : FileServicesTest {
    void SetUp() override
    {
        FileServicesTest::SetUp();
        Memory::Install(new WXWMemory);
        BlitterService::Install(new W32BlitterService);
        VexWxResourcesService::Install();
        DropSingletons();
        frame = new wxFrame(nullptr, wxID_ANY, "skinned controls", wxPoint(0, 0), wxSize(640, 300));
    }
    void TearDown() override
    {
        frame->Destroy();
        PumpPending();
        DropSingletons();
        VexResourcesService::Uninstall();
        BlitterService::Uninstall();
        Memory::Uninstall();
        FileServicesTest::TearDown();
    }
    static void DropSingletons()
    {
        DeleteSingleton<InformationManager>();
        DeleteSingleton<VexSkinPictures>();
        DeleteSingleton<BitmapResourceService>();
    }
    // The "latch" pictures and the toggles' disabled picture, w x h each.
    void AddTogglePictures(int width, int height)
    {
        ASSERT_TRUE(skin.AddPicture("buttons/latch-on.jpg", width, height, Colour(kOnColour)));
        ASSERT_TRUE(skin.AddPicture("buttons/latch-off.jpg", width, height, Colour(kOffColour)));
        ASSERT_TRUE(skin.AddPicture("buttons/modes-empty.jpg", width, height, Colour(kDisabledColour)));
    }

    SkinFolder skin;
    ScopedTrace<> trace;
    wxFrame* frame = nullptr;
};
