// A deck playing a folder on a real renderer: the folder player uploads its
// picture at most once between two resets, and the source element resets it
// every frame, so each frame's picture still reaches the card.
#include "core/StringService.h"
#include "core/SysFileSystem.h"
#include "core/VexWxResourcesService.h"
#include "core/WXWSysFileSystem.h"
#include "engine/BitmapPin.h"
#include "engine/PVSourceElement.h"
#include "engine/VisualHolds.h"
#include "sources/FolderPlayer.h"
#include "sources/ImageLoaders.h"
#include "sources/VisualSourceService.h"
#include "tests/support/CountingBlitter.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/GpuObjectsFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPictures.h"

namespace {

// Drives one source element through three frames with a folder of a single picture, and counts the
// conversions the blitter makes in each. The blitter stands in for the usual one and is read
// directly by the test. The frame calls go in a fixed order, reset, time, process, end, and the
// reset is what allows the next upload.
struct FolderDeckTest : GpuObjectsFixture {
    void SetUp() override
    {
        GpuObjectsFixture::SetUp();
        blitter = new CountingBlitter;
        BlitterService::Install(blitter);
        StringService::Install(new W32StringService);
        SysFileSystem::Install(new WXWSysFileSystem);
        VexWxResourcesService::Install();
        DeleteSingleton<VisualSourceService>();
        DeleteSingleton<VisualHolds>();
        VisualSourceService::GetInstance();
        // Enters itself into the service, which must therefore exist already. The folder's picture
        // is a PNG, so no other loader is needed.
        new PNGLoader;
        ASSERT_NE(MakeRenderer(), nullptr);
    }
    // Takes the services down against the order of the set-up, and the renderer's fixture last.
    void TearDown() override
    {
        DeleteSingleton<VisualHolds>();
        DeleteSingleton<VisualSourceService>();
        VexResourcesService::Uninstall();
        SysFileSystem::Uninstall();
        StringService::Uninstall();
        GpuObjectsFixture::TearDown();
    }
    TempDir dir;
    CountingBlitter* blitter = nullptr;
};

TEST_F(FolderDeckTest, EveryFrameUploadsTheFolderPicture)
{
    ASSERT_TRUE(WritePicture(dir.File("a.png"), 20, 10, wxBITMAP_TYPE_PNG));
    // Declared outside the block below, so it outlives the element that plays it.
    FolderPlayer folder(Path(std::wstring(dir.Path().begin(), dir.Path().end())));
    {
        PVSourceElement background(2);
        ASSERT_TRUE(background.CreateGPUResources(renderer.get()));
        ASSERT_TRUE(background.Start(0.0));
        background.SetVisual(&folder);
        for (int frame = 0; frame < 3; ++frame) {
            // The blitter counts on through all frames, so each frame is measured as a difference.
            const int before = blitter->converts;
            background.ResetFrame();
            // The time steps by 40 ms: 0, 0.04 and 0.08 s.
            background.SetTime(0.04 * frame);
            background.Process();
            background.EndFrame();
            ASSERT_NE(background.GetOutput()->GetTexture(), nullptr) << "frame " << frame;
            // The texture's making uploads too, in the first frame.
            EXPECT_EQ(blitter->converts - before, frame == 0 ? 2 : 1) << "frame " << frame;
        }
        background.Stop();
        background.ReleaseGPUResources();
    }
    folder.CloseIfOpen();
}

} // namespace
