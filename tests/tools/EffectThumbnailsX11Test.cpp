// The effect library's pictures from the run folder's archive: every
// built-in effect and every shipped shader effect finds its thumbnail there
// by its name, and all share the small icon that cells draw in their corner.
#include "tests/effects/LibraryFixture.h"

#include "effects/Effect.h"

#include <wx/bitmap.h>

#include <filesystem>

namespace {

struct EffectThumbnailsX11Test : LibraryFixture {
    void SetUp() override
    {
        LibraryFixture::SetUp();
        VexResourcesService::Get()->AddArchive(Path(Wide(std::string(PAVO_RUN_FOLDER) + "/resources.dat")));
        Path::SetAlias(L"fx", std::filesystem::absolute("res/FXFiles").wstring());
        wxInitAllImageHandlers();
    }
};

TEST_F(EffectThumbnailsX11Test, EveryLibraryEffectFindsItsThumbnailAndTheSmallIcon)
{
    Level()->ForceLevel(4);
    AddBuiltInEffectsToLibrary(Library());
    EXPECT_EQ(AddShaderFXEffectsToLibrary(Library()), 0);
    ASSERT_GT(Library()->GetEffectCount(), 16);
    IteratorPtr<Effect> it(Library()->CreateEffectIterator(false));
    for (; !it->IsDone(); it->Next()) {
        Effect* effect = it->Current();
        SCOPED_TRACE(wxString(effect->GetName()).utf8_str().data());
        const wxBitmap* thumbnail = effect->GetBitmap(1);
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(thumbnail->GetWidth(), 64);
        EXPECT_EQ(thumbnail->GetHeight(), 48);
        const wxBitmap* icon = effect->GetBitmap(0);
        ASSERT_NE(icon, nullptr);
        EXPECT_LE(icon->GetWidth() + 2, 18);
    }
}

} // namespace
