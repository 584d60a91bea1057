// The strobe on Mesa's software GL: a flash copies its texture onto a
// target of the same size pixel for pixel, and the frames between are
// opaque black, whatever the pass cleaned to.
#include "tests/generators/GeneratorGpuFixture.h"
#include "tests/generators/modules/UploadedPictureTexture.h"

#include "core/SimpleList.h"
#include "generators/modules/BeatStrob.h"
#include "generators/GeneratorPass.h"
#include "tests/support/FakeTempoSource.h"

#include <memory>
#include <vector>

namespace {

const IntSize kSize(64, 48);

struct BeatStrobTest : GeneratorGpuFixture {
    void SetUp() override
    {
        GeneratorGpuFixture::SetUp();
        ASSERT_NE(Open(kSize), nullptr);
        tempo.bpm = 120;
        tempo.beat = false;
        TempoService::GetInstance()->SetTempoSource(&tempo);
    }
    void TearDown() override
    {
        TempoService::GetInstance()->ClearTempoSource();
        GeneratorGpuFixture::TearDown();
    }
    // What the target holds after one generator frame at the clock's time.
    std::vector<std::uint32_t> Frame(GeneratorPass& pass, TestRenderTarget& target)
    {
        renderer->BeginFrame();
        pass.Process(TimeService::GetInstance()->GetTime());
        renderer->EndFrame();
        return ReadColours(target.GetRenderTarget());
    }

    FakeTempoSource tempo;
    BeatStrob module;
};

TEST_F(BeatStrobTest, AFlashCopiesTheTextureExactlyAndTheFramesBetweenAreBlack)
{
    UploadedPictureTexture picture(L"flash", renderer.get(), kSize, UploadedPictureTexture::Pattern());
    T_SimpleList<GeneratorTexture> pictures(false, false), targets(false, false);
    pictures.Append(&picture);
    TestRenderTarget target(L"mainRenderTarget", kSize, false, true);
    targets.Append(&target);
    ASSERT_TRUE(Prepare(target));

    auto* strobe = static_cast<BeatStrobProcessor*>(module.CreateProcessor());
    strobe->SetLists(&pictures, &targets, nullptr);
    ASSERT_TRUE(strobe->SetParameter(L"texture", L"flash"));
    GeneratorPass pass(&module, strobe, &target);
    pass.SetClean(true);
    ASSERT_TRUE(pass.GetCleanColour().Parse(L"1,0,0"));
    ASSERT_TRUE(pass.CreateGPUResources(renderer.get()));
    ASSERT_TRUE(pass.Start(0.0));

    const std::vector<std::uint32_t> texture = ReadColours(picture.GetTexture());
    ASSERT_EQ(texture.size(), std::size_t(kSize.width * kSize.height));
    const std::vector<std::uint32_t> black(texture.size(), 0u);
    // At 120 BPM one unit a second: flashes at 0 and 1 s.
    const bool flashes[] = {true, false, true, false};
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_EQ(Frame(pass, target), flashes[frame] ? texture : black);
        (*clock)->Advance(500);
    }
    pass.Stop();

    // A new start flashes at once.
    (*clock)->Advance(200);
    ASSERT_TRUE(pass.Start(TimeService::GetInstance()->GetTime()));
    EXPECT_EQ(Frame(pass, target), texture);
    pass.Stop();
    pass.ReleaseGPUResources();
    target.Stop();
}

TEST_F(BeatStrobTest, WithoutItsTextureTheStrobeRefusesToStart)
{
    T_SimpleList<GeneratorTexture> pictures(false, false), targets(false, false);
    std::unique_ptr<GeneratorModuleProcessor> strobe(module.CreateProcessor());
    strobe->SetLists(&pictures, &targets, nullptr);
    EXPECT_FALSE(strobe->SetParameter(L"texture", L"missing"));
    EXPECT_FALSE(strobe->SetParameter(L"speed", L"2"));
    ASSERT_TRUE(strobe->CreateGPUResources(renderer.get()));
    EXPECT_FALSE(strobe->Start(0.0));
}

} // namespace
