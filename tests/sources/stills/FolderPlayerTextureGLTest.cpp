// The folder player's picture goes up to the card once per frame, however
// many outputs ask for it, and its size is the size of the texture made
// (before the first, its first picture's).
#include "gpu/textures/BitmapTexture2D.h"
#include "sources/stills/FolderPlayer.h"
#include "tests/support/PictureUploadFixture.h"

namespace {

using FolderTextureTest = PictureUploadFixture;

TEST_F(FolderTextureTest, TwoOutputsInOneFrameGiveOneUpload)
{
    ASSERT_TRUE(WritePicture(dir.File("a.png"), 20, 10, wxBITMAP_TYPE_PNG));
    {
        FolderPlayer folder{Path(Folder())};
        ASSERT_TRUE(folder.OpenIfNeeded());
        ASSERT_TRUE(folder.Acquire(true));
        EXPECT_EQ(folder.GetWidth(), 20) << "no texture yet: the first picture's size";
        EXPECT_EQ(folder.GetHeight(), 10);

        for (int frame = 1; frame <= 3; ++frame) {
            folder.ResetFrameUpload();
            const std::uint64_t before = Uploads();
            GPU::Texture2D* deckA = folder.GetTexture(renderer.get());
            const std::uint64_t uploaded = Uploads();
            GPU::Texture2D* preview = folder.GetTexture(renderer.get());
            ASSERT_NE(deckA, nullptr);
            EXPECT_EQ(preview, deckA);
            // The texture's making uploads too, in the first frame.
            EXPECT_EQ(uploaded - before, frame == 1 ? 2u : 1u) << "frame " << frame;
            EXPECT_EQ(Uploads(), uploaded) << "frame " << frame;
        }
        EXPECT_EQ(folder.GetTexturesMade(), 1);
        EXPECT_EQ(folder.GetWidth(), 20);
        EXPECT_EQ(folder.GetHeight(), 10);
        folder.Release();
        folder.ResetFrameUpload();
        EXPECT_EQ(folder.GetTexture(renderer.get()), nullptr) << "stopped: no frame";
        EXPECT_EQ(folder.GetWidth(), 0);
    }
}

} // namespace
