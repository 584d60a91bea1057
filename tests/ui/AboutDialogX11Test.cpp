// The About box loaded from a layout and dressed from the skin: the side
// picture when it loads, the layout's picture when it is missing or
// damaged, and the labels in the application's GUI font.
#include "TestLayout.h"
#include "tests/ui/SkinFixture.h"

#include "tests/support/ResourceTestSupport.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/PVApplication.h"

#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The side picture's colour differs from this one by 176, 32 and 176 in red, green and blue, far
// beyond the tolerance of 8 used for the JPEG, so one picture can't pass for the other.
constexpr unsigned long kLayoutPicture = 0x2060C0;
constexpr unsigned long kSidebar = 0xD04010;

// LAYOUT_PICTURE is a marker that SetUp replaces with a real path before the layout is parsed.
// Both labels carry fonts of their own, so a change to the GUI font can be seen.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxDialog" name="ID_ABOUT_DIALOG">
    <title>About</title>
    <object class="wxBoxSizer">
      <orient>wxHORIZONTAL</orient>
      <object class="sizeritem">
        <object class="wxStaticBitmap" name="ID_ABOUT_ICON">
          <bitmap>LAYOUT_PICTURE</bitmap>
        </object>
      </object>
      <object class="sizeritem">
        <object class="wxStaticText" name="ID_ABOUT_LABEL_1">
          <label>Pavo</label>
          <font><size>21</size><weight>bold</weight><family>teletype</family></font>
        </object>
      </object>
      <object class="sizeritem">
        <object class="wxStaticText" name="ID_ABOUT_LABEL2">
          <label>A live video-mixing instrument</label>
          <font><size>19</size><style>italic</style><family>teletype</family></font>
        </object>
      </object>
    </object>
  </object>
</resource>
)";

struct AboutDialogTest : SkinFixture {
    void SetUp() override
    {
        SkinFixture::SetUp();
        ASSERT_TRUE(skin.AddPicture("layout-icon.png", 20, 30, Colour(kLayoutPicture)));
        std::filesystem::create_directories(skin.File("skin"));
        layoutFile = skin.File("about.xrc");
        std::string layout = kLayout;
        // 14 is the length of LAYOUT_PICTURE; renaming the marker means changing this count too.
        layout.replace(layout.find("LAYOUT_PICTURE"), 14, skin.File("layout-icon.png"));
        // The temporary stream closes at the end of this statement, so the whole layout is on disk
        // before LoadTestLayout reads it.
        std::ofstream(layoutFile) << layout;
        ASSERT_TRUE(LoadTestLayout(layoutFile));
        application = PVApplication::CreateInstance();
    }
    void TearDown() override
    {
        ApplicationBase::Uninstall();
        SkinFixture::TearDown();
        // The resource registry is global to the process, so the layout is unloaded by the name it
        // was loaded under; otherwise the next test would find two dialogs with the same ID.
        wxXmlResource::Get()->Unload(wxString::FromUTF8(layoutFile));
    }
    // The icon's picture after Init, as its size and centre colour.
    struct Icon {
        wxSize size;
        unsigned long centre;
    };
    // Builds a new dialog from the layout, runs Init on it and checks the labels before and after.
    // The dialog dies on return, so the picture comes back as plain values: for a 20 by 30
    // picture, the centre is pixel (10, 15).
    Icon Dress()
    {
        AboutDialog dialog;
        EXPECT_TRUE(wxXmlResource::Get()->LoadDialog(&dialog, frame, "ID_ABOUT_DIALOG"));
        auto* label1 = wxDynamicCast(dialog.FindWindow(XRCID("ID_ABOUT_LABEL_1")), wxStaticText);
        auto* label2 = wxDynamicCast(dialog.FindWindow(XRCID("ID_ABOUT_LABEL2")), wxStaticText);
        EXPECT_TRUE(label1 && label2);
        const wxFont gui = application->GetGuiFont();
        // Were the fonts equal already, the check after Init would prove nothing.
        EXPECT_NE(label1->GetFont(), gui) << "the layout's own font before";
        dialog.Init();
        EXPECT_EQ(label1->GetFont(), gui);
        EXPECT_EQ(label1->GetLabel(), "Pavo 1.5") << "the version, as in the title bar";
        EXPECT_EQ(label2->GetFont(), gui);
        auto* icon = wxDynamicCast(dialog.FindWindow(XRCID("ID_ABOUT_ICON")), wxStaticBitmap);
        EXPECT_NE(icon, nullptr);
        const wxImage picture = icon->GetBitmap().ConvertToImage();
        return {picture.GetSize(), ImagePixel(picture, picture.GetWidth() / 2, picture.GetHeight() / 2)};
    }

    std::string layoutFile;
    PVApplication* application = nullptr;
};

TEST_F(AboutDialogTest, ShowsTheSkinsSidePicture)
{
    ASSERT_TRUE(WritePicture(skin.File("skin/sidebar.jpg"), 140, 300, wxBITMAP_TYPE_JPEG, Colour(kSidebar)));
    const Icon icon = Dress();
    EXPECT_EQ(icon.size, wxSize(140, 300));
    const unsigned long want = kSidebar;
    // The shifts pick out red, green and blue in turn: red is 0xD0, or 208, so 200 to 216 passes.
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(int(icon.centre >> shift & 0xFF), int(want >> shift & 0xFF), 8) << "JPEG, so nearly";
}

TEST_F(AboutDialogTest, AMissingOrDamagedSidePictureLeavesTheLayoutsOne)
{
    // The missing case must come first, as the damaged file written in the second pass stays in
    // the skin folder.
    for (bool damaged : {false, true}) {
        if (damaged) {
            WriteBytes(skin.File("skin/sidebar.jpg"), TextBytes("not a picture"));
            ASSERT_TRUE(std::filesystem::exists(skin.File("skin/sidebar.jpg")));
        }
        const Icon icon = Dress();
        EXPECT_EQ(icon.size, wxSize(20, 30)) << damaged;
        EXPECT_EQ(icon.centre, kLayoutPicture) << damaged;
    }
}

} // namespace
