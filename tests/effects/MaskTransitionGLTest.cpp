// The mask transitions: reading the mask through a loader, drawing the mixed
// picture through it over A, the plain cross-fade at the fader's end, the
// kept coordinates, and the clean failures of the set-up.
#include "TransitionFixture.h"

#include "core/PixelBuffer.h"
#include "effects/MaskTransitionEffect.h"
#include "gpu/GPUSurface.h"
#include "gpu/Mesh.h"
#include "sources/VisualHandler.h"
#include "sources/VisualSourceService.h"
#include "tests/support/FakeVisualSource.h"
#include "tests/support/FileTestSupport.h"

#include <filesystem>

namespace {

// A still that counts how many of its kind live.
class CountedStill : public FakeVisualSource {
public:
    CountedStill() { ++live; }
    ~CountedStill() override { --live; }
    // Shared by all stills and kept from one test to the next, which is why SetUp sets it back to
    // 0.
    static inline int live = 0;
};

// Opens every JPEG path as a still showing the test's frame.
class FrameLoader : public VisualHandler {
public:
    // The frame is lent: the test owns it and must keep it alive while stills can still show it. A
    // null frame is allowed and gives a still that has no picture.
    explicit FrameLoader(PixelBuffer* frame) : VisualHandler(MakeFourCC("JPEG"), L"frame loader"), frame(frame) {}
    VisualSource* CreateSource(Path&) override
    {
        // The path is ignored, so the contents of the mask files on disk do not matter; what the
        // effect reads is the frame given to the loader.
        auto* still = new CountedStill;
        still->frame = frame;
        return still;
    }
    bool Accepts(MediaKind kind) override { return kind == MediaJpeg; }
    PixelBuffer* frame;
};

struct MaskTransitionTest : TransitionFixture {
    static constexpr int kMaskSide = 32;

    void SetUp() override
    {
        TransitionFixture::SetUp();
        DeleteSingleton<VisualSourceService>();
        CountedStill::live = 0;
        std::filesystem::create_directories(dir.File("bitmaps/transition"));
        // All four masks get a file, so a test can pick any kind. The three bytes only make the
        // files exist.
        for (const char* name : {"circle_mask", "smooth_circle_mask", "rectangle_mask", "smooth_rectangle_mask"})
            WriteBytes(dir.File(std::string("bitmaps/transition/") + name + ".jpg"), Bytes{0xFF, 0xD8, 0xFF});
    }
    void TearDown() override
    {
        // The mask's GPU objects go before the base class takes down its own set-up. The pointer
        // is null when a test never made a mask or has already dropped it.
        if (mask)
            mask->ReleaseGPUResources();
        mask.reset();
        DeleteSingleton<VisualSourceService>();
        TransitionFixture::TearDown();
    }
    // The harness at the level, "res:" on the test's folder and a loader
    // that shows the frame for every mask file.
    bool OpenWithLoader(std::int32_t level, PixelBuffer* maskFrame)
    {
        if (!OpenWithPictures(level))
            return false;
        Path::SetAlias(L"res", Wide(dir.Path()));
        // Called for its side effect: the service must exist before a loader is made.
        VisualSourceService::GetInstance();
        // The pointer is not kept here, so the effect can reach the loader only through what the
        // VisualHandler constructor does with it.
        new FrameLoader(maskFrame);
        // Drops what opening the harness has logged, so the trace then holds only the lines of the
        // mask's own set-up.
        trace->Clear();
        return true;
    }
    // A BGRA mask: white in the middle square of half the side, black round it.
    void MakeSquareMask()
    {
        squareMask.reset(PixelBuffer::Create(kMaskSide, kMaskSide, PixelKindBgra32, true));
        for (int y = 0; y < kMaskSide; ++y)
            for (int x = 0; x < kMaskSide; ++x) {
                // Twice the distance of the pixel's centre from the middle, which keeps the sum in
                // whole numbers. With a side of 32, x = 8 gives |17 - 32| = 15, below 16 and
                // inside, while x = 7 gives 17 and is outside. At the other end 23 is inside and
                // 24 is not, so the square covers 8 to 23, exactly half the side.
                const bool inside = std::abs(2 * x + 1 - kMaskSide) < kMaskSide / 2 &&
                                    std::abs(2 * y + 1 - kMaskSide) < kMaskSide / 2;
                std::uint8_t* pixel = squareMask->GetRow(y) + 4 * x;
                pixel[0] = pixel[1] = pixel[2] = inside ? 255 : 0;
                pixel[3] = 255;
            }
    }
    bool SetUpMask(std::uint32_t kind, std::uint32_t mode)
    {
        // Assigning destroys the previous mask, so tests that loop over levels release its GPU
        // resources at the end of each round.
        mask = std::make_unique<MaskTransitionEffect>(kind);
        mask->SetBlendMode(mode);
        return mask->CreateGPUResources(Renderer());
    }
    // The mask surface's stage-0 coordinates.
    std::vector<float> Coordinates() const
    {
        const float* set = mask->GetMaskSurface()->GetMesh()->GetTextureCoordinates(0);
        // Four corners with two coordinates each make 8 floats. They are copied, so a later draw
        // cannot change a result already taken.
        return std::vector<float>(set, set + 8);
    }
    // B over A with weight B 1 at one pixel, at the level.
    static Pixel Mixed(std::int32_t level, std::uint32_t mode, const Pixel& pa, const Pixel& pb)
    {
        // The levels blend by different formulas, so the expected picture depends on the level:
        // below 2 the fixed-function one, from 2 on the shader one. The tests run levels 1 and 2
        // to cover both.
        return level < 2 ? FixedFunction(mode, pa, pb, 1) : Shader(mode, pa, pb, 0, 1);
    }

    TempDir dir;
    std::unique_ptr<PixelBuffer> squareMask;
    std::unique_ptr<MaskTransitionEffect> mask;
};

TEST_F(MaskTransitionTest, ShowsTheMixInsideTheMaskAndAOutside)
{
    MakeSquareMask();
    for (std::int32_t level : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        ASSERT_TRUE(OpenWithLoader(level, squareMask.get()));
        ASSERT_TRUE(SetUpMask(MaskCircular, TransitionBlendAdd));
        // The set-up reads the mask's red bytes at the card's texture size.
        ASSERT_NE(mask->GetMaskPicture(), nullptr);
        // One byte per pixel, so the rows below are indexed by x directly, without the factor 4 of
        // the source frame.
        EXPECT_EQ(mask->GetMaskPicture()->GetPixelKind(), PixelKindGray8);
        // Pixel (16, 16) lies in the white square and (0, 0) in the black border, so the two
        // values also show that the mask was not read as one flat colour.
        EXPECT_EQ(mask->GetMaskPicture()->GetRow(kMaskSide / 2)[kMaskSide / 2], 255);
        EXPECT_EQ(mask->GetMaskPicture()->GetRow(0)[0], 0);
        // The still was only needed for reading and must be gone once the set-up is over.
        EXPECT_EQ(CountedStill::live, 0);

        const HarnessPicture got = Draw(*mask, a, b, 0.5f);
        const HarnessPicture mixed = Reference(pictureA, pictureB, [&](const Pixel& pa, const Pixel& pb) {
            return Mixed(level, TransitionBlendAdd, pa, pb);
        });
        // A block of 5 by 5 pixels about the centre, x 30 to 34 and y 22 to 26, stays clear of the
        // mask's edge, where the two pictures may blend.
        for (int y = kHeight / 2 - 2; y <= kHeight / 2 + 2; ++y)
            for (int x = kWidth / 2 - 2; x <= kWidth / 2 + 2; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(got.Channel(x, y, ch), mixed.Channel(x, y, ch), 2) << x << ", " << y;
        // The four corners lie in the black part of the mask, so A must show there without any of
        // B added.
        for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}})
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(got.Channel(x, y, ch), pictureA.Channel(x, y, ch), 2) << x << ", " << y;
        mask->ReleaseGPUResources();
    }
}

TEST_F(MaskTransitionTest, DrawsThePlainCrossFadeAtTheEnd)
{
    MakeSquareMask();
    for (std::int32_t level : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        ASSERT_TRUE(OpenWithLoader(level, squareMask.get()));
        ASSERT_TRUE(SetUpMask(MaskRectangular, TransitionBlendNormal));
        const HarnessPicture want = Reference(pictureA, pictureB, [&](const Pixel& pa, const Pixel& pb) {
            return Mixed(level, TransitionBlendNormal, pa, pb);
        });
        // The whole picture is compared, corners included. Had the mask still been applied at
        // position 1, its black border would have left A there.
        EXPECT_EQ(FirstDifference(Draw(*mask, a, b, 1.0f), want, 2), "");
        mask->ReleaseGPUResources();
    }
}

TEST_F(MaskTransitionTest, AMissingAIsOpaqueBlackOutsideTheMask)
{
    MakeSquareMask();
    ASSERT_TRUE(OpenWithLoader(1, squareMask.get()));
    ASSERT_TRUE(SetUpMask(MaskSmoothCircular, TransitionBlendNormal));
    // Position 0.5 keeps the mask in use; at 1 the plain cross-fade would be drawn and the outside
    // could not be seen.
    const HarnessPicture got = Draw(*mask, nullptr, b, 0.5f);
    for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}})
        EXPECT_EQ(got.At(x, y), 0xFF000000u) << x << ", " << y;
}

TEST_F(MaskTransitionTest, KeepsItsCoordinatesWhileThePositionStays)
{
    MakeSquareMask();
    ASSERT_TRUE(OpenWithLoader(2, squareMask.get()));
    ASSERT_TRUE(SetUpMask(MaskCircular, TransitionBlendNormal));
    // -1 is no position a fader can have, so the first draw is sure to differ from it and to work
    // out the coordinates.
    EXPECT_EQ(mask->GetLastPosition(), -1.0f);

    Draw(*mask, a, b, 0.5f);
    const float v = MaskTransitionEffect::MaskOffset(MaskCircular, 0.5f);
    // The corners come as (v, v), (v, 1 - v), (1 - v, v) and (1 - v, 1 - v), so the offset moves
    // all four sides evenly about the mask's middle. An offset of 0.25, for example, would show
    // the part from 0.25 to 0.75 in both directions.
    EXPECT_EQ(Coordinates(), (std::vector<float>{v, v, v, 1 - v, 1 - v, v, 1 - v, 1 - v}));
    EXPECT_EQ(mask->GetLastPosition(), 0.5f);

    // A mark in the coordinates survives a frame at the same position and
    // one at the end, which only stores its position.
    GPU::Mesh* mesh = mask->GetMaskSurface()->GetMesh();
    // Written straight into the mesh behind the effect's back: if a draw worked out the
    // coordinates again, this value would be overwritten.
    mesh->GetTextureCoordinates(0)[0] = 0.25f;
    Draw(*mask, a, b, 0.5f);
    EXPECT_EQ(Coordinates()[0], 0.25f);
    Draw(*mask, a, b, 1.0f);
    EXPECT_EQ(Coordinates()[0], 0.25f);
    EXPECT_EQ(mask->GetLastPosition(), 1.0f);

    // The stored position is now 1, so 0.25 counts as a change and the mark has to give way to a
    // fresh offset.
    Draw(*mask, a, b, 0.25f);
    EXPECT_EQ(Coordinates()[0], MaskTransitionEffect::MaskOffset(MaskCircular, 0.25f));
}

TEST_F(MaskTransitionTest, SetUpFailsCleanlyOnAMaskItCannotRead)
{
    std::unique_ptr<PixelBuffer> rgb(PixelBuffer::Create(8, 8, PixelKindBgr24, true));
    struct Case {
        const char* what;
        PixelBuffer* frame;
        bool fileThere;
        const wchar_t* line;
    };
    // The cases fail one step later each time: opening the file, getting a frame from it, and
    // reading its pixels.
    const Case cases[] = {
        {"no mask file", nullptr, false, L"Transition mask res:bitmaps/transition/circle_mask.jpg cannot be opened\n"},
        {"no frame", nullptr, true, L"Transition mask res:bitmaps/transition/circle_mask.jpg has no frame\n"},
        {"3-byte pixels", rgb.get(), true,
         L"Transition mask res:bitmaps/transition/circle_mask.jpg does not have 4-byte pixels\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.File("bitmaps/transition/circle_mask.jpg");
        // The file is put back or removed for each case, because the first case deletes it and the
        // later ones need it again.
        if (c.fileThere)
            WriteBytes(file, Bytes{0xFF, 0xD8, 0xFF});
        else
            std::filesystem::remove(file);
        ASSERT_TRUE(OpenWithLoader(2, c.frame));
        EXPECT_FALSE(SetUpMask(MaskCircular, TransitionBlendNormal));
        // The whole trace is compared, so a failure must log its one line and nothing more.
        EXPECT_EQ(trace->DebugLines(), std::vector<std::wstring>{c.line});
        EXPECT_EQ(mask->GetMaskPicture(), nullptr);
        EXPECT_EQ(mask->GetMaskSurface(), nullptr);
        // The still has to be freed on the failing paths too, including those where it was opened
        // and then turned down.
        EXPECT_EQ(CountedStill::live, 0);
        mask.reset();
        // Starts the next case without this one's loader, which would otherwise still offer the
        // wrong frame.
        DeleteSingleton<VisualSourceService>();
    }
}

} // namespace
