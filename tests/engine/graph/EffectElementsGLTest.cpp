// The master effect's mix drawn on the GPU: a fake processor that fills its
// target with one colour (and leaves additive blending set) over a solid
// input, at several FXMM values over two frames; the master's pass-through
// cases; and a bitmap pin uploading and letting go of a picture.
#include "core/pixels/PixelBuffer.h"
#include "engine/graph/BitmapPin.h"
#include "engine/graph/Graph.h"
#include "engine/graph/PVMainOutElement.h"
#include "engine/graph/PVMasterFXElement.h"
#include "gpu/targets/RenderTarget2D.h"
#include "tests/support/FakeGraphElement.h"
#include "tests/support/FakeProcessor.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/GpuObjectsFixture.h"
#include "tests/support/ScopedControlRoom.h"
#include "tests/support/SolidColours.h"

#include <cstdlib>
#include <memory>

namespace {

// Draws the master effect with a real renderer and reads the pixels back. Build makes and starts a
// chain of source, master and main output; Frame runs it once and returns the texture that reaches
// the output. The tests steer it through FXMM and the fake processor's script, then check that
// texture by address where the input passes through and by colour where it is mixed.
// CreateStandardVariables comes before any look-up of FXMM.
constexpr std::uint32_t kInputColour = 0x336699;   // 0.2, 0.4, 0.6
constexpr std::uint32_t kEffectColour = 0xFF0033;  // 1.0, 0.0, 0.2

struct MasterMixGLTest : GpuObjectsFixture {
    void SetUp() override
    {
        GpuObjectsFixture::SetUp();
        ASSERT_NE(MakeRenderer(), nullptr);
        ASSERT_TRUE(Resources()->BuildColorTables());
        ASSERT_TRUE(Resources()->CreateGpuResources(renderer.get()));
        // The effect was constructed with this script before SetUp ran but follows later changes
        // to it, so a test can still alter what is drawn.
        script.fill = true;
        script.colour = ColourOf(kEffectColour);
        input.reset(GPU::CreateRenderTarget2D(renderer.get(), IntSize(64, 48), GPU::kFormatARGB32, L"input"));
        ASSERT_FALSE(input->errorFlag);
        Fill(input.get(), kInputColour);
    }
    void TearDown() override
    {
        // The graph goes first, as its source lends the input. Both go before the base's
        // tear-down, since they were made with its renderer.
        graph.reset();
        input.reset();
        GpuObjectsFixture::TearDown();
    }
    void Fill(GPU::Texture2D* target, std::uint32_t colour)
    {
        renderer->BeginSceneOnTexture(target);
        renderer->ClearColor(ColourOf(colour));
        renderer->EndScene();
    }
    // source -> master -> main output, set up and started with the effect.
    void Build(GPU::Texture2D* lent, bool withEffect = true)
    {
        // The assignment deletes an earlier graph together with its elements, so source, master
        // and out are all made anew on each call.
        graph = std::make_unique<Graph>();
        source = new FakeGraphElement("source", log, 0, lent);
        master = new PVMasterFXElement;
        out = new PVMainOutElement;
        graph->Append(source);
        graph->Append(master);
        graph->Append(out);
        Pin::Connect(master->GetInput(), source->Output());
        Pin::Connect(out->GetInput(), master->GetOutput());
        ASSERT_TRUE(effect.CreateGPUResources(renderer.get()));
        ASSERT_TRUE(graph->CreateGPUResources(renderer.get()));
        // The effect is set before Start, so that its processor is started along with the graph.
        if (withEffect)
            master->SetEffect(&effect);
        ASSERT_TRUE(graph->Start());
    }
    GPU::Texture2D* Frame()
    {
        renderer->BeginFrame();
        graph->Run();
        renderer->EndFrame();
        return out->GetTexture();
    }

    ScopedFakeSysTime clock{0};
    ScopedControlRoom room;
    ProcessorScript script;
    // Declared after script, which it is constructed from; members are built in declaration order.
    FakeProcessorEffect effect{L"Fake", script};
    std::unique_ptr<GPU::RenderTarget2D> input;
    std::vector<std::string> log;
    std::unique_ptr<Graph> graph;
    // The graph owns these three once they are appended; the pointers are only borrowed.
    FakeGraphElement* source = nullptr;
    PVMasterFXElement* master = nullptr;
    PVMainOutElement* out = nullptr;
};

TEST_F(MasterMixGLTest, MixWeighsTheEffectOverItsInputOnEveryFrame)
{
    room.CreateStandardVariables();
    Build(input.get());
    struct Case {
        float mix;
        std::uint32_t expected;
    };
    // At 0.5: (0x33 + 0xFF) / 2, (0x66 + 0) / 2, (0x99 + 0x33) / 2.
    for (const Case& c : {Case{0.0f, kInputColour}, Case{0.5f, 0x993366}, Case{1.0f, kEffectColour}}) {
        SCOPED_TRACE(c.mix);
        room.Find("FXMM")->SetValue(c.mix);
        // The second frame begins with the additive blending the fake left behind. A mix that did
        // not set its own blending would add the colours instead of weighing them.
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(frame);
            GPU::Texture2D* shown = Frame();
            ASSERT_NE(shown, nullptr);
            // One step of tolerance per channel, since a weight of 0.5 has no exact eight-bit
            // value and the result is rounded.
            EXPECT_TRUE(AllNear(ReadColours(shown), c.expected, 1));
        }
    }
}

TEST_F(MasterMixGLTest, BlendsIntoTheSecondSharedTargetWhenTheFirstIsTheInput)
{
    room.CreateStandardVariables();
    room.Find("FXMM")->SetValue(0.5f);
    Fill(Resources()->GetSharedTarget1(), kInputColour);
    Build(Resources()->GetSharedTarget1());
    // The mix reads its input while it draws, so it cannot draw into the same texture and takes
    // the second target.
    EXPECT_EQ(Frame(), Resources()->GetSharedTarget2());
    EXPECT_TRUE(AllNear(ReadColours(Resources()->GetSharedTarget2()), 0x993366, 1));
    // No tolerance here: the input must not have been drawn into at all.
    EXPECT_TRUE(AllNear(ReadColours(Resources()->GetSharedTarget1()), kInputColour, 0));
}

TEST_F(MasterMixGLTest, AFrameThatDrawsNothingShowsTheInputBlendedAlone)
{
    room.CreateStandardVariables();
    room.Find("FXMM")->SetValue(0.5f);
    script.drawn = false;
    Build(input.get());
    // The full input colour, although FXMM is 0.5: weighed at half over black it would be about
    // 0x19334C.
    EXPECT_TRUE(AllNear(ReadColours(Frame()), kInputColour, 1));
}

TEST_F(MasterMixGLTest, PassesTheInputThroughWhenItDoesNotMix)
{
    Channel* masterSwitch = room.Map(L"MASTER_FX", 1.0f);
    room.CreateStandardVariables();
    struct Case {
        const char* what;
        float mix;
        float switchValue;
        bool lendsInput;
        bool withEffect;
    };
    // Each case has a single reason to pass through, with the other values set so that the effect
    // would otherwise show. 0.49 lies just under the switch's threshold.
    for (const Case& c : {Case{"FXMM at 0", 0.0f, 1.0f, true, true}, Case{"MASTER_FX below 0.5", 1.0f, 0.49f, true, true},
                          Case{"no input texture", 1.0f, 1.0f, false, true},
                          Case{"no processor", 0.5f, 1.0f, true, false}}) {
        SCOPED_TRACE(c.what);
        room.Find("FXMM")->SetValue(c.mix);
        masterSwitch->SetValue(c.switchValue, false);
        // The script outlives each graph, so its calls are emptied first. Starting a processor is
        // recorded as well, which is why only "process" is counted below.
        script.calls.clear();
        Build(c.lendsInput ? input.get() : nullptr, c.withEffect);
        EXPECT_EQ(Frame(), c.lendsInput ? input.get() : nullptr);
        EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "process"), 0);
    }
    // The switch on again: the effect shows.
    masterSwitch->SetValue(1.0f, false);
    room.Find("FXMM")->SetValue(1.0f);
    Build(input.get());
    // Shows that the cases above passed through for their own reasons. At an FXMM of 1 the output
    // is the master's own target, not a shared one.
    EXPECT_EQ(Frame(), master->GetOwnTarget());
}

TEST_F(MasterMixGLTest, BitmapPinUploadsItsPictureAndDeletesOnlyThatTexture)
{
    std::vector<std::string> unused;
    FakeGraphElement element("e", unused);
    BitmapPin* pin = element.Output();
    pin->SetRenderer(renderer.get());
    std::unique_ptr<PixelBuffer> picture(PixelBuffer::Create(8, 4, PixelKindBgra32, true));
    auto paint = [&](std::uint8_t b, std::uint8_t g, std::uint8_t r) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                std::uint8_t* p = picture->GetRow(y) + 4 * x;
                // Bytes are in blue, green, red, alpha order, so painting 0x10, 0x20, 0x30 reads
                // back as 0x302010.
                p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
            }
    };
    paint(0x10, 0x20, 0x30);
    pin->SetPicture(picture.get());
    GPU::Texture2D* uploaded = pin->GetTexture();
    ASSERT_NE(uploaded, nullptr);
    EXPECT_EQ(pin->GetContent(), BitmapPin::kPicture);
    EXPECT_TRUE(AllNear(ReadColours(uploaded), 0x302010, 0));

    // A new picture in the same buffer shows once the pin is refreshed.
    paint(0x40, 0x50, 0x60);
    EXPECT_EQ(pin->GetTexture(), uploaded);
    pin->Refresh();
    // The address stays the same because the refresh uploads into the existing texture, so a
    // holder of the pointer sees the new picture.
    EXPECT_EQ(pin->GetTexture(), uploaded);
    EXPECT_TRUE(AllNear(ReadColours(uploaded), 0x605040, 0));

    // Lending another texture deletes the uploaded one (the leak checker
    // would see it otherwise) and leaves the lent one and the picture alone.
    pin->SetTexture(input.get());
    EXPECT_EQ(pin->GetTexture(), input.get());
    pin->Release();
    EXPECT_FALSE(input->errorFlag);
    // The pin only borrowed the picture; it still belongs to the unique_ptr above.
    EXPECT_EQ(picture->GetRow(0)[0], 0x40);
}

} // namespace
