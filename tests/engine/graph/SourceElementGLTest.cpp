// A deck playing a folder on a real renderer: the folder player uploads its
// picture at most once between two resets, and the source element resets it
// every frame, so each frame's picture still reaches the card.
#include "engine/graph/BitmapPin.h"
#include "engine/graph/PVSourceElement.h"
#include "engine/VisualHolds.h"
#include "sources/stills/FolderPlayer.h"
#include "tests/support/PictureUploadFixture.h"

namespace {

struct FolderDeckTest : PictureUploadFixture {
    void SetUp() override
    {
        DeleteSingleton<VisualHolds>();
        PictureUploadFixture::SetUp();
    }
    void TearDown() override
    {
        PictureUploadFixture::TearDown();
        DeleteSingleton<VisualHolds>();
    }
};

TEST_F(FolderDeckTest, EveryFrameUploadsTheFolderPicture)
{
    ASSERT_TRUE(WritePicture(dir.File("a.png"), 20, 10, wxBITMAP_TYPE_PNG));
    FolderPlayer folder{Path(Folder())};
    {
        PVSourceElement background(2);
        ASSERT_TRUE(background.CreateGPUResources(renderer.get()));
        ASSERT_TRUE(background.Start(0.0));
        background.SetVisual(&folder);
        for (int frame = 0; frame < 3; ++frame) {
            const std::uint64_t before = Uploads();
            background.ResetFrame();
            background.SetTime(0.04 * frame);
            background.Process();
            background.EndFrame();
            ASSERT_NE(background.GetOutput()->GetTexture(), nullptr) << "frame " << frame;
            // The texture's making uploads too, in the first frame.
            EXPECT_EQ(Uploads() - before, frame == 0 ? 2u : 1u) << "frame " << frame;
        }
        background.Stop();
        background.ReleaseGPUResources();
    }
    folder.CloseIfOpen();
}

} // namespace
