// A sequence whose folder is missing, without a display: one log line with
// the resolved folder, and every frame missing.
#include "ui/BitmapSequence.h"

#include "core/files/BitmapResourceService.h"
#include "core/files/Path.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/ScopedTrace.h"

#include <gtest/gtest.h>

namespace {

struct MissingSequenceFolder : FileServicesTest {
    void SetUp() override
    {
        FileServicesTest::SetUp();
        // The alias needs the base fixture's folder, so it comes after the base SetUp. Nothing
        // here creates the skin folder under it.
        Path::SetAlias(L"bitmap", Wide(dir.Path()) + L"/skin");
    }
    void TearDown() override
    {
        DeleteSingleton<BitmapResourceService>();
        FileServicesTest::TearDown();
    }
    ScopedTrace<> trace;
};

TEST_F(MissingSequenceFolder, LogsTheResolvedFolderOnceAndGivesOnlyMissingFrames)
{
    BitmapSequence leds;
    // A missing folder still counts as a successful load, and the sequence keeps its ten places.
    EXPECT_TRUE(leds.Load(Path(L"bitmap:banks/"), L"led_", 10, BitmapSequence::kJpeg));
    EXPECT_EQ(trace->LogLines(), std::vector<std::wstring>{L"failed to find directory " + Wide(dir.Path()) + L"/skin/banks/"});
    EXPECT_TRUE(trace->DebugLines().empty());
    // This has to stop the test: with a count of 0 the loop below would pass without checking a
    // frame.
    ASSERT_EQ(leds.GetCount(), 10);
    for (int i = 0; i < leds.GetCount(); ++i)
        EXPECT_EQ(leds.GetFrame(i), nullptr) << i;

    leds.Release();
    EXPECT_EQ(leds.GetCount(), 0);
}

} // namespace
