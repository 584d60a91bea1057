// What shader effects read besides their input, on Mesa's software GL:
// pictures opened through a visual loader (a still at its own size, a
// movie that plays inside the effect) and the shared audio textures.
#include "tests/effects/shader/ShaderFXProcessorFixture.h"

#include "control/audio/AudioAnalyzer.h"
#include "core/pixels/PixelBuffer.h"
#include "effects/shader/FXAudioTextures.h"
#include "effects/shader/ShaderFXProcessor.h"
#include "sources/VisualHandler.h"
#include "sources/VisualSourceService.h"
#include "tests/support/FakeAudioSource.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/FakeVisualSource.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/HalvingSizer.h"

#include <cstring>

namespace {

// Differs from the size='4,4' written in the effect and from the 10 by 5 that halving would give,
// so a texture of 20 by 10 can only come from the picture's natural size.
const IntSize kPictureSize(20, 10);
// Red 0x30, green 0x60 and blue 0xA0 all differ, so exchanged channels would show. Stored
// little-endian, the bytes lie in the order blue, green, red, alpha that PixelKindBgra32 wants.
constexpr std::uint32_t kPictureColour = 0xFF3060A0u;

// A picture of one colour whose frame is made at open time, at the size
// its kind's output sizer gives (its natural size when it has none). It
// counts how often its frame is locked.
class ScriptedPicture : public FakeVisualSource {
public:
    ScriptedPicture(VisualKind kind, bool withFrame) : FakeVisualSource(kind), m_withFrame(withFrame) {}
    // Reports success even when no frame is wanted, so a missing frame has to be noticed by
    // whoever opened the picture.
    bool Open() override
    {
        FakeVisualSource::Open();
        std::int32_t w = kPictureSize.width, h = kPictureSize.height;
        // Null when the picture is opened at its natural size; otherwise the sizer changes w and h
        // in place before the frame is made.
        if (VisualSizer* sizer = GetOutputSizer(kind))
            sizer->Adjust(w, h);
        if (m_withFrame) {
            m_frame.reset(PixelBuffer::Create(w, h, PixelKindBgra32, true));
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x)
                    std::memcpy(m_frame->GetRow(y) + 4 * x, &kPictureColour, 4);
            // The base class gets a plain pointer; m_frame keeps the ownership, so the frame lives
            // as long as this source.
            frame = m_frame.get();
        }
        return true;
    }
    void LockFrame() override { ++locks; }
    void UnlockFrame() override { ++unlocks; }

    int locks = 0, unlocks = 0;

private:
    bool m_withFrame;
    std::unique_ptr<PixelBuffer> m_frame;
};

// Opens ".avi" files as movies and everything else as stills.
class ScriptedLoader : public VisualHandler {
public:
    ScriptedLoader() : VisualHandler(MakeFourCC("SCRP"), L"scripted pictures") {}
    VisualSource* CreateSource(Path& path) override
    {
        // withFrame is read for each new source, so changing it affects later openings and not a
        // picture already open.
        last = new ScriptedPicture(path.GetKind() == MediaAvi ? VisualKindMovie : VisualKindStill, withFrame);
        return last;
    }
    bool Accepts(MediaKind kind) override { return kind != MediaNone && kind != MediaFolder; }

    bool withFrame = true;
    ScriptedPicture* last = nullptr;  // owned by the texture that opened it
};

struct ShaderFXTexturesTest : ShaderFXProcessorFixture {
    void SetUp() override
    {
        // Done before the base set-up, so that GetInstance below starts from a service without
        // loaders or sizers left by an earlier test.
        DeleteSingleton<VisualSourceService>();
        ShaderFXProcessorFixture::SetUp();
        VisualSourceService* service = VisualSourceService::GetInstance();
        loader = new ScriptedLoader;
        // Every kind halves: only a natural-size open escapes it.
        for (VisualKind kind : {VisualKindStill, VisualKindMovie, VisualKindGenerated})
            service->SetSizer(kind, &halving);
    }
    void TearDown() override
    {
        // The base goes first, while the service is still there. The sizers are then taken out
        // because the service points to halving, a member of this fixture, and must not keep that
        // pointer.
        ShaderFXProcessorFixture::TearDown();
        for (VisualKind kind : {VisualKindStill, VisualKindMovie, VisualKindGenerated})
            VisualSourceService::GetInstance()->SetSizer(kind, nullptr);
        DeleteSingleton<VisualSourceService>();
        DeleteSingleton<AudioAnalyzer>();
    }
    // An effect that shows the picture of that file.
    std::wstring PictureEffect(const std::string& file)
    {
        // Three bytes that are no picture: the scripted source never reads them, and only the
        // file's extension decides between still and movie.
        WriteBytes(dir.File(file), Bytes{1, 2, 3});
        // Blending is off, so the pass writes the picture's colour as it is, with nothing of the
        // input mixed in.
        return Fx(L"<textures><picture name='p' file='" + Wide(file) + L"' size='4,4'/></textures><shaders>" +
                  Returning(L"copy", L"float4(tex2D(s0, uv).rgb, 1.0)") +
                  L"</shaders><passes><pass pixel_shader='copy' texture_sampler_0='p' "
                  L"alpha_blend_enable='false'/></passes>");
    }

    ScriptedLoader* loader = nullptr;  // the service's
    HalvingSizer halving;
};

TEST_F(ShaderFXTexturesTest, AStillOpensAtItsOwnSizeAndFillsThePass)
{
    auto* processor = static_cast<ShaderFXProcessor*>(Make(PictureEffect("still.png")));
    ASSERT_NE(processor, nullptr);
    auto* picture = static_cast<GPU::Texture2D*>(processor->GetEffect().Textures().FindTexture(L"p")->GetTexture());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size, kPictureSize);
    // The input is a ramp, so finding the one plain colour in the middle shows that the pass drew
    // the picture.
    const HarnessPicture shown = Frame(*processor, 0.0, harness.AddTexture(HarnessPictures::Ramp(kWidth, kHeight)));
    EXPECT_EQ(shown.At(kWidth / 2, kHeight / 2) & 0xFFFFFFu, kPictureColour & 0xFFFFFFu);
    EXPECT_EQ(loader->last->advances, 0) << "a still is not ticked";
}

TEST_F(ShaderFXTexturesTest, AMovieIsTickedAndLockedEveryFrame)
{
    ScopedFakeSysTime clock(1000);
    Processor* processor = Make(PictureEffect("movie.avi"));
    ASSERT_NE(processor, nullptr);
    ScriptedPicture* movie = loader->last;
    GPU::Texture2D* input = harness.AddTexture(HarnessPictures::Ramp(kWidth, kHeight));
    // Opening the movie may already have locked its frame, so the loop counts from here.
    const int locks = movie->locks;
    for (int frame = 1; frame <= 3; ++frame) {
        clock->Advance(40);
        const HarnessPicture shown = Frame(*processor, frame * 0.04, input);
        EXPECT_EQ(shown.At(1, 1) & 0xFFFFFFu, kPictureColour & 0xFFFFFFu);
        EXPECT_EQ(movie->advances, frame);
        // The movie is given the time since its start and not the step since the last frame: 0.04,
        // 0.08, then 0.12 seconds.
        EXPECT_DOUBLE_EQ(movie->lastAdvance, 0.04 * frame);
        EXPECT_EQ(movie->locks, locks + frame);
        // Each lock is matched by an unlock before the frame is finished.
        EXPECT_EQ(movie->unlocks, movie->locks);
    }
}

TEST_F(ShaderFXTexturesTest, APictureWithoutAFrameMakesNoProcessor)
{
    loader->withFrame = false;
    ShaderFXEffect* effect = SetUpEffect(PictureEffect("still.png"));
    ASSERT_NE(effect, nullptr);
    // Reading and setting up the effect succeed; the missing frame shows only when a processor is
    // to be made, and the answer is null.
    EXPECT_EQ(effect->CreateProcessor(), nullptr);
    loader->withFrame = true;
    std::unique_ptr<Processor> processor(effect->CreateProcessor());
    EXPECT_NE(processor, nullptr) << "the same effect with a frame";
}

TEST_F(ShaderFXTexturesTest, ProcessorsShareTheAudioTexturesAndShadersReadTheirAlpha)
{
    // Puts the waveform's alpha into red and the spectrum's into green, read back below as
    // channels 2 and 1.
    const std::wstring text =
        Fx(L"<shaders>" + Returning(L"show", L"float4(tex2D(s0, uv).a, tex2D(s1, uv).a, 0.0, 1.0)") +
           L"</shaders><passes><pass pixel_shader='show' texture_sampler_0='input_waveform' "
           L"texture_sampler_1='input_spectrum' alpha_blend_enable='false'/></passes>");
    Processor* first = Make(text);
    Processor* second = Make(text);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetAudioTextureUsers(FXTexture::WaveForm), 2);
    EXPECT_EQ(GetAudioTextureUsers(FXTexture::Spectrum), 2);
    GPU::Texture2D* input = harness.AddTexture(HarnessPictures::Ramp(kWidth, kHeight));

    // Before any audio the waveform is silent and the spectrum empty.
    HarnessPicture shown = Frame(*first, 0.0, input);
    // Samples are signed but the texture's bytes are not, so silence lies in the middle, at 128.
    EXPECT_NEAR(shown.Channel(5, 5, 2), 128, 1);
    EXPECT_EQ(shown.Channel(5, 5, 1), 0);

    ScopedFakeSysTime clock(1000);
    FakeAudioSource source;
    ASSERT_TRUE(AudioAnalyzer::GetInstance()->SetAudioSource(&source));
    // The high byte of 0x4000 is 0x40, or 64; with the 128 of silence added the shader should show
    // 192.
    source.Deliver(std::vector<std::int16_t>(1024, 0x4000));
    AudioAnalyzer::GetInstance()->AnalyzeAt(0.0);
    clock->Advance(40);
    // Drawn by the second processor, although the first drew the silent frame: both read the same
    // texture.
    shown = Frame(*second, 0.04, input);
    EXPECT_NEAR(shown.Channel(5, 5, 2), 0x40 + 128, 1) << "the waveform's high bytes";
    // source is local to this test, while the analyzer lives until TearDown, so it must let go of
    // the source first.
    AudioAnalyzer::GetInstance()->DetachAudioSource();

    // Each processor gives up its use when it ends, so the count goes from 2 to 1 to 0. The
    // pointers first and second must not be used after this.
    processors.front().reset();
    EXPECT_EQ(GetAudioTextureUsers(FXTexture::WaveForm), 1);
    processors.back().reset();
    EXPECT_EQ(GetAudioTextureUsers(FXTexture::WaveForm), 0);
    EXPECT_EQ(GetAudioTextureUsers(FXTexture::Spectrum), 0);
}

} // namespace
