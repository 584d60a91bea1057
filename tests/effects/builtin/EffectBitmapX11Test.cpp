// An effect's pictures from the bitmap cache, on a real display: its
// thumbnail and the shared small icon.
#include "tests/effects/LibraryFixture.h"

#include "tests/support/ResourceTestSupport.h"

#include "effects/builtin/InvertProcessor.h"

#include <wx/bitmap.h>

#include <filesystem>

namespace {

// Writes pictures of distinct sizes into the test's resource directory and tells by width which
// one GetBitmap hands back. Writing order matters: the thumbnail's file has to exist before the
// effect is made, while the icon's file may appear afterwards.
struct EffectBitmapTest : LibraryFixture {
    void WritePicture(const std::string& name, int width, int height)
    {
        std::filesystem::create_directories(dir.File("bitmaps/effects"));
        // The bytes are PNG whatever extension the name has, so Invert.jpg loads only if the
        // format is taken from the content.
        WriteBytes(dir.File("bitmaps/effects/" + name), PngBytes(width, height));
    }
};

TEST_F(EffectBitmapTest, OneGivesTheThumbnailAndOtherValuesTheSharedIcon)
{
    WritePicture("Invert.jpg", 6, 5);
    WritePicture("effect_small.png", 3, 2);
    Invert invert;
    ASSERT_NE(invert.GetBitmap(1), nullptr);
    EXPECT_EQ(invert.GetBitmap(1)->GetWidth(), 6);
    wxBitmap* icon = invert.GetBitmap(0);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetWidth(), 3);
    // Pointers are compared, not sizes: both requests have to return the very same bitmap.
    EXPECT_EQ(invert.GetBitmap(2), icon);
    EXPECT_EQ(invert.GetBitmap(-1), icon);
}

TEST_F(EffectBitmapTest, MissingPicturesGiveNullAndTheIconIsTriedAgain)
{
    Invert invert;
    EXPECT_EQ(invert.GetBitmap(1), nullptr);
    EXPECT_EQ(invert.GetBitmap(0), nullptr);
    WritePicture("effect_small.png", 3, 2);
    ASSERT_NE(invert.GetBitmap(0), nullptr) << "a later request finds the icon";
    EXPECT_EQ(invert.GetBitmap(1), nullptr) << "the thumbnail is taken once, when the effect is made";
}

} // namespace
