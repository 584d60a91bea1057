// The mask transitions: reading the mask through a loader, drawing the mixed
// picture through it over A, the plain cross-fade at the fader's end, the
// kept coordinates, and the clean failures of the set-up.
#include "tests/effects/transitions/TransitionFixture.h"

#include "core/pixels/PixelBuffer.h"
#include "effects/transitions/MaskTransitionEffect.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/drawing/Mesh.h"
#include "sources/VisualHandler.h"
#include "sources/VisualSourceService.h"
#include "tests/support/FakeVisualSource.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/TestPictures.h"

#include <filesystem>

namespace {

// A still that counts how many of its kind live.
class CountedStill : public FakeVisualSource {
public:
    CountedStill() { ++live; }
    ~CountedStill() override { --live; }
    static inline int live = 0;
};

// Opens every JPEG path as a still showing the test's frame.
class FrameLoader : public VisualHandler {
public:
    explicit FrameLoader(PixelBuffer* frame) : VisualHandler(MakeFourCC("JPEG"), L"frame loader"), frame(frame) {}
    VisualSource* CreateSource(Path&) override
    {
        auto* still = new CountedStill;
        still->frame = frame;
        return still;
    }
    bool Accepts(MediaKind kind) override { return kind == MediaJpeg; }
    PixelBuffer* frame;
};

struct MaskTransitionTest : TransitionFixture {
    void SetUp() override
    {
        TransitionFixture::SetUp();
        DeleteSingleton<VisualSourceService>();
        CountedStill::live = 0;
    }
    void TearDown() override
    {
        if (mask)
            mask->ReleaseGPUResources();
        mask.reset();
        DeleteSingleton<VisualSourceService>();
        TransitionFixture::TearDown();
    }
    // The harness at the level with the program's loaders and the masks
    // the build drew as "res:bitmaps/transition/".
    bool OpenWithMasks(std::int32_t level)
    {
        if (!OpenWithPictures(level))
            return false;
        EnsureImageHandlers();
        Path::SetAlias(L"res", L"" PAVO_GENERATED_RESOURCES);
        VisualSourceService::GetInstance()->InstallHandlers(false);
        trace->Clear();
        return true;
    }
    // The same with "res:" on the test's folder, holding a stand-in file for
    // the circular mask or none, and a loader that shows the frame for it.
    bool OpenWithLoader(std::int32_t level, PixelBuffer* maskFrame, bool fileThere)
    {
        if (!OpenWithPictures(level))
            return false;
        const std::string file = dir.File("bitmaps/transition/circle_mask.jpg");
        std::filesystem::create_directories(dir.File("bitmaps/transition"));
        if (fileThere)
            WriteBytes(file, Bytes{0xFF, 0xD8, 0xFF});
        else
            std::filesystem::remove(file);
        Path::SetAlias(L"res", Wide(dir.Path()));
        VisualSourceService::GetInstance();
        new FrameLoader(maskFrame);
        trace->Clear();
        return true;
    }
    bool SetUpMask(std::uint32_t kind, std::uint32_t mode)
    {
        mask = std::make_unique<MaskTransitionEffect>(kind);
        mask->SetBlendMode(mode);
        return mask->CreateGPUResources(Renderer());
    }
    // The mask surface's stage-0 coordinates.
    std::vector<float> Coordinates() const
    {
        const float* set = mask->GetMaskSurface()->GetMesh()->GetTextureCoordinates(0);
        return std::vector<float>(set, set + 8);
    }
    // B over A with weight B 1 at one pixel, at the level.
    static Pixel Mixed(std::int32_t level, std::uint32_t mode, const Pixel& pa, const Pixel& pb)
    {
        return level < 2 ? FixedFunction(mode, pa, pb, 1) : Shader(mode, pa, pb, 0, 1);
    }

    TempDir dir;
    std::unique_ptr<MaskTransitionEffect> mask;
};

const std::pair<int, int> kCorners[] = {{0, 0}, {HarnessFixture::kWidth - 1, 0}, {0, HarnessFixture::kHeight - 1},
                                        {HarnessFixture::kWidth - 1, HarnessFixture::kHeight - 1}};

TEST_F(MaskTransitionTest, ShowsTheMixInsideTheMaskAndAOutside)
{
    for (std::int32_t level : {1, 2})
        for (std::uint32_t kind = MaskCircular; kind <= MaskSmoothRectangular; ++kind) {
            SCOPED_TRACE(testing::Message() << "level " << level << ", mask " << kind);
            ASSERT_TRUE(OpenWithMasks(level));
            ASSERT_TRUE(SetUpMask(kind, TransitionBlendAdd));
            // The mask is the picture's red bytes at its natural size, white
            // in the middle and black at the corner.
            const PixelBuffer* picture = mask->GetMaskPicture();
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->GetPixelKind(), PixelKindGray8);
            EXPECT_EQ(picture->GetWidth(), 256);
            EXPECT_GE(picture->GetRow(128)[128], 250);
            EXPECT_LE(picture->GetRow(0)[0], 5);

            const HarnessPicture got = Draw(*mask, a, b, 0.5f);
            const HarnessPicture mixed = Reference(pictureA, pictureB, [&](const Pixel& pa, const Pixel& pb) {
                return Mixed(level, TransitionBlendAdd, pa, pb);
            });
            for (int y = kHeight / 2 - 2; y <= kHeight / 2 + 2; ++y)
                for (int x = kWidth / 2 - 2; x <= kWidth / 2 + 2; ++x)
                    for (int ch = 0; ch < 3; ++ch)
                        EXPECT_NEAR(got.Channel(x, y, ch), mixed.Channel(x, y, ch), 3) << x << ", " << y;
            for (auto [x, y] : kCorners)
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(got.Channel(x, y, ch), pictureA.Channel(x, y, ch), 3) << x << ", " << y;
            mask->ReleaseGPUResources();
        }
}

TEST_F(MaskTransitionTest, DrawsThePlainCrossFadeAtTheEnd)
{
    for (std::int32_t level : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        ASSERT_TRUE(OpenWithMasks(level));
        ASSERT_TRUE(SetUpMask(MaskRectangular, TransitionBlendNormal));
        const HarnessPicture want = Reference(pictureA, pictureB, [&](const Pixel& pa, const Pixel& pb) {
            return Mixed(level, TransitionBlendNormal, pa, pb);
        });
        EXPECT_EQ(FirstDifference(Draw(*mask, a, b, 1.0f), want, 2), "");
        mask->ReleaseGPUResources();
    }
}

TEST_F(MaskTransitionTest, AMissingAIsOpaqueBlackOutsideTheMask)
{
    ASSERT_TRUE(OpenWithMasks(1));
    ASSERT_TRUE(SetUpMask(MaskSmoothCircular, TransitionBlendNormal));
    const HarnessPicture got = Draw(*mask, nullptr, b, 0.5f);
    for (auto [x, y] : kCorners) {
        EXPECT_EQ(got.Channel(x, y, 3), 255) << x << ", " << y;
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_LE(got.Channel(x, y, ch), 2) << x << ", " << y;
    }
}

TEST_F(MaskTransitionTest, KeepsItsCoordinatesWhileThePositionStays)
{
    ASSERT_TRUE(OpenWithMasks(2));
    ASSERT_TRUE(SetUpMask(MaskCircular, TransitionBlendNormal));
    EXPECT_EQ(mask->GetLastPosition(), -1.0f);

    Draw(*mask, a, b, 0.5f);
    const float v = MaskTransitionEffect::MaskOffset(MaskCircular, 0.5f);
    EXPECT_EQ(Coordinates(), (std::vector<float>{v, v, v, 1 - v, 1 - v, v, 1 - v, 1 - v}));
    EXPECT_EQ(mask->GetLastPosition(), 0.5f);

    // A mark in the coordinates survives a frame at the same position and
    // one at the end, which only stores its position.
    GPU::Mesh* mesh = mask->GetMaskSurface()->GetMesh();
    mesh->GetTextureCoordinates(0)[0] = 0.25f;
    Draw(*mask, a, b, 0.5f);
    EXPECT_EQ(Coordinates()[0], 0.25f);
    Draw(*mask, a, b, 1.0f);
    EXPECT_EQ(Coordinates()[0], 0.25f);
    EXPECT_EQ(mask->GetLastPosition(), 1.0f);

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
    const Case cases[] = {
        {"no mask file", nullptr, false, L"Transition mask res:bitmaps/transition/circle_mask.jpg cannot be opened\n"},
        {"no frame", nullptr, true, L"Transition mask res:bitmaps/transition/circle_mask.jpg has no frame\n"},
        {"3-byte pixels", rgb.get(), true,
         L"Transition mask res:bitmaps/transition/circle_mask.jpg does not have 4-byte pixels\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(OpenWithLoader(2, c.frame, c.fileThere));
        EXPECT_FALSE(SetUpMask(MaskCircular, TransitionBlendNormal));
        EXPECT_EQ(trace->DebugLines(), std::vector<std::wstring>{c.line});
        EXPECT_EQ(mask->GetMaskPicture(), nullptr);
        EXPECT_EQ(mask->GetMaskSurface(), nullptr);
        EXPECT_EQ(CountedStill::live, 0);
        mask.reset();
        DeleteSingleton<VisualSourceService>();
    }
}

} // namespace
