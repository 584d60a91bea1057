// Animation objects drawn on Mesa's software GL into a target of the
// off-screen harness: where the quad items land and how they take the
// texture, at a first frame and at a later one (the texel offset must not
// pile up), hidden items, the clear cue and the order of the items.
#include "tests/effects/HarnessFixture.h"

#include "core/xml/XmlDocument.h"
#include "core/xml/XmlNode.h"
#include "effects/animation/AnimationObject.h"
#include "effects/shader/ShaderFXReader.h"

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;

struct AnimationObjectTest : HarnessFixture {
    void SetUp() override
    {
        HarnessFixture::SetUp();
        ASSERT_TRUE(Open(-1));
        target = harness.AddTarget(kUntouched);
        ASSERT_NE(target, nullptr);
    }
    void TearDown() override
    {
        object.reset();
        shape.reset();
        HarnessFixture::TearDown();
    }

    // The object of an animation shape whose Animation holds these items and
    // cues, made on the harness's renderer.
    AnimationObject* Make(const std::wstring& items, const std::wstring& cues)
    {
        XmlDocument document;
        document.Parse((L"<animation_shape name='s'><Animation><Items>" + items + L"</Items><Sequence>" + cues +
                        L"</Sequence></Animation></animation_shape>")
                           .c_str());
        EXPECT_FALSE(document.Error()) << document.ErrorDesc();
        shape = ReadAnimationShape(document.FirstChildElement());
        EXPECT_NE(shape, nullptr);
        if (!shape)
            return nullptr;
        object = shape->CreateGraphicalObject(Renderer(), nullptr, IntSize());
        EXPECT_NE(object, nullptr);
        EXPECT_EQ(shape->animationObject, object.get());
        return static_cast<AnimationObject*>(object.get());
    }
    AnimationObject& Object() { return static_cast<AnimationObject&>(*object); }

    // One frame: the target reset to kUntouched, then the object drawn with
    // the texture at the position in a scene of its own.
    HarnessPicture DrawAt(double position, GPU::Texture2D* texture)
    {
        EXPECT_TRUE(harness.Clear(target, kUntouched));
        Renderer()->BeginFrame();
        EXPECT_EQ(Renderer()->BeginSceneOnTexture(target), GPU::kSuccess);
        Object().SetTexture(texture);
        Object().SetPosition(position);
        Object().Draw();
        Renderer()->EndScene();
        Renderer()->EndFrame();
        return Read(target);
    }

    // The first two frames at the position, each checked by `check`.
    template <class Check> void TwoFrames(double position, GPU::Texture2D* texture, Check check)
    {
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            check(DrawAt(position, texture));
        }
    }

    // Every pixel is `inside` within the pixel rectangle [x0, x1) by
    // [y0, y1), else `outside`.
    static void ExpectRectangle(const HarnessPicture& picture, int x0, int x1, int y0, int y1, std::uint32_t inside,
                                std::uint32_t outside)
    {
        int wrong = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
                if (picture.At(x, y) != (in ? inside : outside) && wrong++ < 4)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << picture.At(x, y);
            }
        EXPECT_EQ(wrong, 0);
    }

    // Four opaque quarters: red top left, green top right, blue bottom
    // left, white bottom right.
    static HarnessPicture Quarters()
    {
        HarnessPicture picture(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool left = x < kWidth / 2;
                picture.At(x, y) = y < kHeight / 2 ? (left ? kRed : kGreen) : (left ? kBlue : kWhite);
            }
        return picture;
    }

    GPU::RenderTarget2D* target = nullptr;
    std::unique_ptr<FXAnimationShape> shape;
    std::unique_ptr<GPU::GraphicalObject> object;
};

TEST_F(AnimationObjectTest, EitherQuadKindWithItsDefaultsCopiesTheTextureExactly)
{
    const HarnessPicture marker = HarnessPictures::Marker(kWidth, kHeight);
    GPU::BitmapTexture2D* input = harness.AddTexture(marker);
    ASSERT_NE(input, nullptr);
    for (const wchar_t* item : {L"<Item name='q' type='SimpleQuad'/>", L"<Item name='q' type='CustomQuad'/>"}) {
        SCOPED_TRACE(testing::Message() << item);
        ASSERT_NE(Make(item, L"<Cue/>"), nullptr);
        TwoFrames(0.0, input, [&](const HarnessPicture& picture) { EXPECT_EQ(Distance(picture, marker, true), 0); });
    }
}

TEST_F(AnimationObjectTest, ASimpleQuadIsPlacedByItsCentreAndSize)
{
    GPU::BitmapTexture2D* input = harness.AddTexture(HarnessPictures::Solid(kWidth, kHeight, 0xFF30A050u));
    ASSERT_NE(Make(L"<Item name='q' type='SimpleQuad'/>", L"<Cue>q.Size=\"1,1\" q.Pos=\"0.5,0,0\"</Cue>"), nullptr);
    // x from 0 to 1 and y from -0.5 to 0.5 of the target.
    TwoFrames(0.0, input, [&](const HarnessPicture& picture) {
        ExpectRectangle(picture, kWidth / 2, kWidth, kHeight / 4, 3 * kHeight / 4, 0xFF30A050u, kUntouched);
    });
}

TEST_F(AnimationObjectTest, ARotationAboutZTurnsTheQuadCounterClockwise)
{
    GPU::BitmapTexture2D* input = harness.AddTexture(Quarters());
    ASSERT_NE(Make(L"<Item name='q' type='SimpleQuad'/>", L"<Cue>q.Rotation=\"0,0,1.5707964\"</Cue>"), nullptr);
    // The corner (-1, 1) goes to (-1, -1): the red quarter to the bottom left.
    TwoFrames(0.0, input, [&](const HarnessPicture& picture) {
        EXPECT_EQ(picture.At(kWidth / 4, kHeight / 4), kGreen);
        EXPECT_EQ(picture.At(3 * kWidth / 4, kHeight / 4), kWhite);
        EXPECT_EQ(picture.At(kWidth / 4, 3 * kHeight / 4), kRed);
        EXPECT_EQ(picture.At(3 * kWidth / 4, 3 * kHeight / 4), kBlue);
    });
}

TEST_F(AnimationObjectTest, ACustomQuadTakesItsCornersTranslationAndCoordinates)
{
    GPU::BitmapTexture2D* input = harness.AddTexture(Quarters());
    // The left half of the target shows the top half of the picture's top
    // right quarter, texel for texel across (half a texel off would let the
    // red in at the left edge); Rotation is kept but not applied.
    ASSERT_NE(Make(L"<Item name='c' type='CustomQuad'/>",
                   L"<Cue>c.V2=\"0,1,0\" c.V4=\"0,-1,0\" c.Translation=\"0,0,0\" c.T1=\"0.5,0\" c.T3=\"0.5,0.25\""
                   L" c.T4=\"1,0.25\" c.Rotation=\"0,0,1\"</Cue>"),
              nullptr);
    TwoFrames(0.0, input, [&](const HarnessPicture& picture) {
        ExpectRectangle(picture, 0, kWidth / 2, 0, kHeight, kGreen, kUntouched);
    });
}

// Each of these leaves the target as it was, while the item goes on
// animating.
TEST_F(AnimationObjectTest, HiddenOrUnreadableItemsDrawNothing)
{
    GPU::BitmapTexture2D* input = harness.AddTexture(HarnessPictures::Marker(kWidth, kHeight));
    const struct {
        const char* what;
        const wchar_t* recording;
    } cases[] = {
        {"hidden", L"c.Visible=\"false\""},
        {"two blending tokens", L"c.BlendingMode=\"ADD,ONE\""},
        {"lower-case blending", L"c.BlendingMode=\"add,one,zero\""},
        {"no colour operation", L"c.ColorCombinationMode=\"MODULATE,TEXTURE_COLOR\""},
        {"no alpha argument", L"c.AlphaCombinationMode=\"REPLACE\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Make(L"<Item name='c' type='CustomQuad'/>",
                       std::wstring(L"<Cue>c.Translation=\"0,0,0\" ") + c.recording +
                           L"</Cue><Cue interpolate='true'>c.Translation=\"1,0,0\"</Cue>"),
                  nullptr);
        TwoFrames(0.5, input, [&](const HarnessPicture& picture) {
            ExpectRectangle(picture, 0, 0, 0, 0, 0, kUntouched);
        });
        EXPECT_FLOAT_EQ(Object().itemProcessors.GetFirst()->FindProperty(L"Translation")->value.vector3.x, 0.5f);
    }
}

TEST_F(AnimationObjectTest, AClearCueClearsToOpaqueBlackAndLaterItemsLieOverEarlierOnes)
{
    GPU::BitmapTexture2D* input = harness.AddTexture(HarnessPictures::Marker(kWidth, kHeight));
    // Both squares take their vertex colour: red in the middle, green half
    // a square to the right, over it.
    const std::wstring colour = L"\"REPLACE,PREVIOUS_COLOR\" ";
    const std::wstring alpha = L"\"REPLACE,PREVIOUS_ALPHA\" ";
    ASSERT_NE(Make(L"<Item name='a' type='SimpleQuad'/><Item name='b' type='SimpleQuad'/>",
                   L"<Cue>a.Size=\"1,1\" a.RGBA=\"1,0,0,1\" a.ColorCombinationMode=" + colour +
                       L"a.AlphaCombinationMode=" + alpha +
                       L"b.Size=\"1,1\" b.Pos=\"0.5,0,0\" b.RGBA=\"0,1,0,1\" b.ColorCombinationMode=" + colour +
                       L"b.AlphaCombinationMode=" + alpha + L"</Cue><Cue clear='true'/>"),
              nullptr);
    const int row = kHeight / 2;
    auto expectSquares = [&](const HarnessPicture& picture) {
        EXPECT_EQ(picture.At(3 * kWidth / 8, row), kRed);
        EXPECT_EQ(picture.At(5 * kWidth / 8, row), kGreen);
        EXPECT_EQ(picture.At(7 * kWidth / 8, row), kGreen);
    };
    // While the clearing cue is approached the rest of the target is black.
    TwoFrames(0.5, input, [&](const HarnessPicture& picture) {
        expectSquares(picture);
        EXPECT_EQ(picture.At(2, 2), kBlack);
        EXPECT_EQ(picture.At(kWidth / 8, row), kBlack);
    });
    // Heading back to the first cue nothing is cleared.
    TwoFrames(1.5, input, [&](const HarnessPicture& picture) {
        expectSquares(picture);
        EXPECT_EQ(picture.At(2, 2), kUntouched);
    });
}

} // namespace
