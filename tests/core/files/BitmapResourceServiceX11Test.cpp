// The bitmap cache of the skinned controls, on a real display.
#include "tests/support/ResourceTestSupport.h"

#include "core/files/BitmapResourceService.h"

#include <wx/bitmap.h>
#include <wx/log.h>

#include <filesystem>
#include <memory>

namespace {

// Checks that the bitmap cache hands out one lasting bitmap for a picture it could load, and
// forgets a load that failed. The fixture registers an archive with a good and a broken picture
// before it asks for the cache, and the tests reach pictures by the bitmap: alias, in the archive
// or on disk. The cache is a registered singleton, so TearDown takes it out of the registry before
// the base fixture goes.
struct BitmapCacheTest : ResourcesTest {
    void SetUp() override
    {
        ResourcesTest::SetUp();
        AddArchive("resources.dat", {{"bitmaps/", {}},
                                     {"bitmaps/knob.png", PngBytes(5, 4)},
                                     {"bitmaps/broken.png", TextBytes("no picture")}});
        cache = BitmapResourceService::GetInstance();
    }
    void TearDown() override
    {
        SingletonRegistry::GetInstance().Remove(cache, true);
        ResourcesTest::TearDown();
    }
    BitmapResourceService* cache = nullptr;
};

TEST_F(BitmapCacheTest, ABitmapIsLoadedOnceAndKept)
{
    wxBitmap* knob = cache->GetBitmap(Path(L"bitmap:knob.png", true));
    ASSERT_NE(knob, nullptr);
    EXPECT_TRUE(knob->IsOk());
    EXPECT_EQ(knob->GetWidth(), 5);
    EXPECT_EQ(knob->GetHeight(), 4);
    EXPECT_EQ(cache->GetBitmap(Path(L"bitmap:knob.png", true)), knob);
    EXPECT_EQ(BitmapResourceService::GetInstance(), cache);
}

TEST_F(BitmapCacheTest, MissingAndBrokenResourcesAreTriedAgainEachTime)
{
    wxLogNull quiet; // the image handler's complaint about the broken picture
    EXPECT_EQ(cache->GetBitmap(Path(L"bitmap:broken.png", true)), nullptr);
    EXPECT_EQ(cache->GetBitmap(Path(L"bitmap:later.png", true)), nullptr);
    // Asked twice on purpose: a kept failure would also hide the file written below.
    EXPECT_EQ(cache->GetBitmap(Path(L"bitmap:later.png", true)), nullptr);

    std::filesystem::create_directories(dir.File("bitmaps"));
    WriteBytes(dir.File("bitmaps/later.png"), PngBytes(2, 3));
    // The flag only makes the path a candidate for the archive; with no such entry there, it
    // stands for the disk file.
    Path later(L"bitmap:later.png", true);
    EXPECT_FALSE(later.IsInArchive()) << "found on disk";
    wxBitmap* found = cache->GetBitmap(later);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetHeight(), 3);
    EXPECT_EQ(cache->GetBitmap(later), found);
}

TEST_F(BitmapCacheTest, LoadBitmapHandsTheCallerItsOwnBitmap)
{
    // LoadBitmap leaves deletion to the caller, while the cache's pointers are never deleted by
    // these tests.
    std::unique_ptr<wxBitmap> own(resources->LoadBitmap(Path(L"bitmap:knob.png", true), wxBITMAP_TYPE_PNG));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetWidth(), 5);
    // Compared while own is still alive, so a reused address cannot blur the result.
    EXPECT_NE(own.get(), cache->GetBitmap(Path(L"bitmap:knob.png", true)));
    EXPECT_EQ(resources->LoadBitmap(Path(L"bitmap:none.png", true), wxBITMAP_TYPE_PNG), nullptr);
}

} // namespace
