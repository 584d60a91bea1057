// Generator pictures, render targets and passes on Mesa's software GL.
#include "GeneratorGpuFixture.h"

#include "core/pixels/PixelBuffer.h"
#include "core/SimpleList.h"
#include "generators/GeneratorPass.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/GPUResourceService.h"
#include "gpu/display/OutputSizers.h"
#include "tests/support/HalvingSizer.h"

#include <set>
#include <vector>

namespace {

using GeneratorTexturesTest = GeneratorGpuFixture;

// Pixels are read back as 0xRRGGBB without alpha, so a black target reads as 0.
constexpr std::uint32_t kRed = 0xFF0000u;

std::vector<std::uint32_t> Filled(IntSize size, std::uint32_t colour)
{
    return std::vector<std::uint32_t>(std::size_t(size.width * size.height), colour);
}

// The list a module's texture parameter is resolved in.
struct TextureLists {
    // The tests append the addresses of local objects, so neither list may delete its entries.
    T_SimpleList<GeneratorTexture> pictures{false, false};
    T_SimpleList<GeneratorTexture> targets{false, false};
};

// A pass of a processor into a target, with its GPU resources.
std::unique_ptr<GeneratorPass> MakePass(GPU::Renderer* renderer, GeneratorModuleProcessor* processor,
                                        GeneratorRenderTarget* target, const wchar_t* clean = nullptr)
{
    // Static, so that the address given to each pass stays valid after this function returns.
    static TestModule module(L"Test");
    auto pass = std::make_unique<GeneratorPass>(&module, processor, target);
    // Without a clean text the pass does not clear, and its module draws over what the target
    // already holds.
    if (clean) {
        pass->SetClean(true);
        EXPECT_TRUE(pass->GetCleanColour().Parse(clean));
    }
    EXPECT_TRUE(pass->CreateGPUResources(renderer));
    return pass;
}

// Stopping twice, or after a failed start, leaves no texture.
void ExpectStopsTwice(GeneratorTexture& texture)
{
    texture.Stop();
    texture.Stop();
    EXPECT_EQ(texture.GetTexture(), nullptr);
}

TEST_F(GeneratorTexturesTest, PrivateTargetSizesFollowTheOutputTheCardAndTheGeneratorSizer)
{
    d3d9::test::CapabilityProfile powerOfTwo = d3d9::test::DefaultProfile();
    // On this card a side that is no power of two is rounded down: 25% of 768 is 192, which
    // becomes 128, while 512 stays as it is.
    powerOfTwo.nonPowerOfTwoTextures = false;
    d3d9::test::CapabilityProfile small = d3d9::test::DefaultProfile();
    small.maxTextureSize = 2048;
    GeneratorSizer generatorSizer;
    struct Case {
        IntSize output, size;
        bool inPercent;
        const d3d9::test::CapabilityProfile* profile;
        bool withSizer;
        IntSize expected;
    };
    const d3d9::test::CapabilityProfile plain = d3d9::test::DefaultProfile();
    // Percentages refer to the output and each side is limited by itself. With the sizer, 200% of
    // 1280 is 2560 and is cut to 1920, while the height stays 720. The huge percentage must end at
    // the card's 2048, so the product with 1024 may not overflow 32 bits on the way. Sizes in
    // pixels do not depend on the output.
    const Case cases[] = {
        {{1024, 768}, {50, 25}, true, &plain, false, {512, 192}},
        {{1024, 768}, {50, 25}, true, &powerOfTwo, false, {512, 128}},
        {{1280, 720}, {200, 100}, true, &plain, true, {1920, 720}},
        {{1024, 768}, {2147483647, 100}, true, &small, false, {2048, 768}},
        {{320, 240}, {300, 200}, false, &plain, false, {300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + "," + std::to_string(c.size.height));
        ASSERT_NE(MakeRenderer(*c.profile, c.output), nullptr);
        VisualSourceService::GetInstance()->SetSizer(VisualKindGenerated, c.withSizer ? &generatorSizer : nullptr);
        // The last argument makes the target private: it holds its texture from start to stop
        // instead of borrowing one for each frame.
        TestRenderTarget target(L"t", c.size, c.inPercent, true);
        target.CreateGPUResources(renderer.get());
        ASSERT_TRUE(target.Start());
        ASSERT_NE(target.GetRenderTarget(), nullptr);
        EXPECT_EQ(target.GetRenderTarget()->size, c.expected);
        ExpectStopsTwice(target);
    }
    // The service holds the address of a sizer on this stack frame, so it has to let go of it
    // before the test returns.
    VisualSourceService::GetInstance()->SetSizer(VisualKindGenerated, nullptr);
}

TEST_F(GeneratorTexturesTest, EmptyNegativeAndRefusedSizesFailTheStart)
{
    d3d9::test::CapabilityProfile refusing = d3d9::test::DefaultProfile();
    refusing.refusedTextureSizes = {{64, 48}};
    ASSERT_NE(MakeRenderer(refusing, IntSize(64, 48)), nullptr);
    // One bad side is enough to fail, in percent or in pixels. The last pair is valid in itself,
    // but 100% of this output is exactly the 64 by 48 that the card refuses.
    const std::pair<IntSize, bool> sizes[] = {{{0, 100}, true}, {{100, -5}, false}, {{-1, 50}, true}, {{100, 100}, true}};
    for (const auto& [size, inPercent] : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "," + std::to_string(size.height));
        TestRenderTarget target(L"t", size, inPercent, true);
        target.CreateGPUResources(renderer.get());
        EXPECT_FALSE(target.Start());
        ExpectStopsTwice(target);
    }
}

TEST_F(GeneratorTexturesTest, APrivateTargetIsMadeOnceClearedBlackAndKeepsItsPicture)
{
    const IntSize size(16, 12);
    ASSERT_NE(Open(size), nullptr);
    TestRenderTarget main;
    ASSERT_TRUE(Prepare(main));
    GPU::RenderTarget2D* texture = main.GetRenderTarget();
    ASSERT_NE(texture, nullptr);
    // The target is black before any pass has run, so a first pass that reads it or does not clear
    // it finds a defined picture.
    EXPECT_EQ(ReadColours(texture), Filled(size, 0));

    auto red = MakePass(renderer.get(), new TestProcessor, &main, L"1,0,0");
    auto plain = MakePass(renderer.get(), new TestProcessor, &main);
    renderer->BeginFrame();
    red->Process(0.0);
    renderer->EndFrame();
    EXPECT_EQ(ReadColours(texture), Filled(size, kRed));
    renderer->BeginFrame();
    // This pass has no clean, so the red of the frame before must still be there, in the same
    // texture. Effects that build on their last picture rely on this.
    plain->Process(0.04);
    renderer->EndFrame();
    EXPECT_EQ(main.GetRenderTarget(), texture);
    EXPECT_EQ(ReadColours(texture), Filled(size, kRed));
    main.Stop();
}

TEST_F(GeneratorTexturesTest, APrivateTargetOfTheOutputsSizeIsKeptFromThePoolAndStartsBlackEachTime)
{
    // The pool has made a target in an earlier frame, and something drew
    // red into it; a private target of another size is made as before.
    const IntSize size(16, 12);
    ASSERT_NE(Open(size), nullptr);
    // This becomes the pool's only target, and ending the frame below makes it free again, still
    // holding red. The private main target must take over this one and clear it.
    GPU::RenderTarget2D* earlier = Pool()->Acquire(L"Shader FX");
    ASSERT_NE(earlier, nullptr);
    renderer->BeginSceneOnTexture(earlier);
    renderer->ClearColor(GPU::Color(1, 0, 0, 1));
    renderer->EndScene();
    Pool()->EndFrame();

    // The second target is 8 by 6 pixels, unlike the output, so the pool cannot serve it and it
    // makes a texture of its own.
    TestRenderTarget main, small(L"small", IntSize(8, 6), false, true);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        const std::int32_t made = Pool()->GetCount();
        ASSERT_TRUE(Prepare(main));
        ASSERT_TRUE(Prepare(small));
        EXPECT_EQ(main.GetRenderTarget(), earlier) << "the pool's target, not a new one";
        EXPECT_EQ(Pool()->GetCount(), made);
        EXPECT_EQ(small.GetRenderTarget()->name, L"Generator texture");
        EXPECT_EQ(ReadColours(main.GetRenderTarget()), Filled(size, 0)) << "opaque black at the start";
        // Kept over the end of the frame: the pool lends another.
        Pool()->EndFrame();
        // The frame has ended, yet the main target is still in use, so the pool must not lend the
        // same texture again. In the first round it has to make a second one here.
        GPU::RenderTarget2D* other = Pool()->Acquire(L"Shader FX");
        EXPECT_NE(other, earlier);
        Pool()->EndFrame();
        main.Stop();
        small.Stop();
        EXPECT_EQ(main.GetTexture(), nullptr);
        EXPECT_EQ(Pool()->Acquire(L"Shader FX"), earlier) << "given back at the stop";
        Pool()->EndFrame();
    }
    // One target came from the acquire at the top and one from the first round's second loan. The
    // second round reuses both, so restarting does not make the pool grow.
    EXPECT_EQ(Pool()->GetCount(), 2);
}

TEST_F(GeneratorTexturesTest, SharedTargetsBorrowOnePoolTargetEachForTheFrame)
{
    ASSERT_NE(Open(IntSize(16, 12)), nullptr);
    TestRenderTarget first(L"a", {100, 100}, true, false), second(L"b", {100, 100}, true, false);
    // The target is marked as shared but bears the main name, and the name decides: AcquireShared
    // leaves it without a texture.
    TestRenderTarget sharedMain(GeneratorRenderTarget::kMainName, {100, 100}, true, false);
    for (TestRenderTarget* target : {&first, &second, &sharedMain}) {
        ASSERT_TRUE(Prepare(*target));
        // Starting a shared target gives it no texture yet; it has one only between AcquireShared
        // and ReleaseShared.
        EXPECT_EQ(target->GetTexture(), nullptr);
        target->AcquireShared();
    }
    ASSERT_NE(first.GetTexture(), nullptr);
    ASSERT_NE(second.GetTexture(), nullptr);
    EXPECT_NE(first.GetTexture(), second.GetTexture());
    EXPECT_EQ(sharedMain.GetTexture(), nullptr);  // the main target is never borrowed
    // One loan each for the first two targets and none for the main one.
    EXPECT_EQ(Pool()->GetInUse(0) + Pool()->GetInUse(1), 2);
    for (TestRenderTarget* target : {&first, &second, &sharedMain})
        target->ReleaseShared();
    EXPECT_EQ(first.GetTexture(), nullptr);
    EXPECT_EQ(Pool()->GetInUse(0) + Pool()->GetInUse(1), 0);
}

TEST_F(GeneratorTexturesTest, WithThePoolEmptyTheSharedTargetsPassesAreSkipped)
{
    const IntSize size(16, 12);
    ASSERT_NE(Open(size), nullptr);
    TestRenderTarget main, shared(L"scratch", {100, 100}, true, false);
    ASSERT_TRUE(Prepare(main) && Prepare(shared));
    auto red = MakePass(renderer.get(), new TestProcessor, &main, L"1,0,0");
    auto* intoShared = new DrawTextureProcessor;
    auto sharedPass = MakePass(renderer.get(), intoShared, &shared, L"0,1,0");

    renderer->BeginFrame();
    // The main target is painted red first, so that a skipped pass which cleared the wrong target
    // would show up as green.
    red->Process(0.0);
    // The main target keeps one of the twenty.
    for (int i = 1; i < RenderTargetPool::kMaxTargets; ++i)
        ASSERT_NE(Pool()->Acquire(L"Test"), nullptr);
    // With the one held by the main target and the nineteen taken in the loop, the pool is at its
    // limit and has nothing left to lend.
    ASSERT_EQ(Pool()->GetCount(), RenderTargetPool::kMaxTargets);
    shared.AcquireShared();
    EXPECT_EQ(shared.GetTexture(), nullptr);
    // A module that reads the target still gets a texture to bind, the black one, even though
    // there is nothing to draw into.
    EXPECT_EQ(shared.GetTextureToRead(), Resources()->GetBlackTexture());
    // Without a target the pass must return before it clears, begins a scene or calls its module;
    // the checks after the frame cover all three.
    sharedPass->Process(0.0);
    shared.ReleaseShared();
    renderer->EndFrame();
    Pool()->EndFrame();
    EXPECT_EQ(intoShared->renders, 0);
    EXPECT_FALSE(renderer->IsInsideScene());
    EXPECT_EQ(ReadColours(main.GetRenderTarget()), Filled(size, kRed));
    main.Stop();
}

TEST_F(GeneratorTexturesTest, AnAnimatedCleanColourChangesBetweenFrames)
{
    ASSERT_NE(Open(IntSize(8, 6)), nullptr);
    TestRenderTarget main;
    ASSERT_TRUE(Prepare(main));
    auto rainbow = MakePass(renderer.get(), new TestProcessor, &main, L"FastRainbow");
    std::vector<std::uint32_t> frames;
    for (int frame = 0; frame < 2; ++frame) {
        renderer->BeginFrame();
        // The clean colour follows the system clock rather than the time passed in here, so the
        // clock has to be moved on as well for the second frame to differ.
        rainbow->Process(frame * 0.5);
        renderer->EndFrame();
        // One pixel is enough, because the clean fills the whole target with one colour.
        frames.push_back(ReadColours(main.GetRenderTarget()).at(0));
        (*clock)->Advance(500);
    }
    EXPECT_NE(frames[0], frames[1]);
    // The target starts black, so this rules out that the first clean did nothing.
    EXPECT_NE(frames[0], 0u);
    main.Stop();
}

TEST_F(GeneratorTexturesTest, AThrowingModuleIsTracedAndItsSceneEnded)
{
    ASSERT_NE(Open(IntSize(8, 6)), nullptr);
    TestRenderTarget main;
    ASSERT_TRUE(Prepare(main));
    auto pass = MakePass(renderer.get(), new ThrowingProcessor, &main, L"1,0,0");
    renderer->BeginFrame();
    // The exception must not get out of Process. It is caught there, traced once, and the scene
    // begun on the target is ended, so that the frame can still be closed normally.
    pass->Process(0.0);
    EXPECT_FALSE(renderer->IsInsideScene());
    renderer->EndFrame();
    EXPECT_EQ(trace->Count(L"Got exception in GeneratorPass Process"), 1);
    // The clean before the exception still reached the target.
    EXPECT_EQ(ReadColours(main.GetRenderTarget()), Filled(IntSize(8, 6), kRed));
    main.Stop();
}

// Every pixel different, so that a shift by one shows.
std::unique_ptr<PixelBuffer> Pattern(IntSize size)
{
    std::unique_ptr<PixelBuffer> picture(PixelBuffer::Create(size.width, size.height, PixelKindBgra32, true));
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            std::uint8_t* p = picture->GetRow(y) + 4 * x;
            // Blue encodes the column and green the row, so the two together identify a pixel. No
            // byte wraps up to 13 columns and 9 rows, since 20 * 12 and 30 * 8 are both 240; the
            // picture used here is 10 by 6.
            p[0] = std::uint8_t(20 * x);
            p[1] = std::uint8_t(30 * y);
            p[2] = std::uint8_t(200 - 9 * (x + y));
            p[3] = 255;
        }
    return picture;
}

TEST_F(GeneratorTexturesTest, AModuleReadingItsOwnTargetSeesACopyTakenBeforeTheClean)
{
    const IntSize size(10, 6);
    ASSERT_NE(Open(size), nullptr);
    std::unique_ptr<PixelBuffer> pattern = Pattern(size);
    std::unique_ptr<GPU::BitmapTexture2D> patternTexture(GPU::CreateBitmapTexture2D(renderer.get(), pattern.get()));
    ASSERT_NE(patternTexture, nullptr);
    GPU::GPUSurface copier(renderer.get(), 1, GPU::MeshArraysConfiguration(false, false, {2}), Vector2(1, 1));
    // Point filtering keeps every texel exact. Blending between neighbours would blur the
    // one-pixel shift that is compared below.
    copier.GetMapping()->SetFiltering(0, GPU::Filtering(GPU::kFilterPoint, GPU::kFilterPoint));
    // Draws one texture over the whole of another. The source is unbound again before the scene
    // ends, because the next step may draw into that same texture. A failed assertion leaves only
    // this lambda, not the test.
    const auto copy = [&](GPU::Texture2D* from, GPU::Texture2D* to) {
        ASSERT_EQ(renderer->BeginSceneOnTexture(to), GPU::kSuccess);
        copier.SetTexture(0, from);
        copier.Draw();
        copier.SetTexture(0, nullptr);
        renderer->EndScene();
    };

    // The pass, on a private target and on a shared one.
    for (bool isPrivate : {true, false}) {
        SCOPED_TRACE(isPrivate ? "private" : "shared");
        TextureLists lists;
        TestRenderTarget target(L"feedback", {100, 100}, true, isPrivate);
        lists.targets.Append(&target);
        target.CreateGPUResources(renderer.get());
        auto* shifter = new DrawTextureProcessor(1);
        // The lists have to be set before the parameter, because the name "feedback" is looked up
        // in them.
        shifter->SetLists(&lists.pictures, &lists.targets, nullptr);
        ASSERT_TRUE(shifter->SetParameter(L"texture", L"feedback"));
        auto pass = MakePass(renderer.get(), shifter, &target);
        ASSERT_TRUE(target.Start());
        renderer->BeginFrame();
        // A shared target has a texture only from here to ReleaseShared, so the pattern, all three
        // draws and the reading back have to lie in between.
        target.AcquireShared();
        copy(patternTexture.get(), target.GetRenderTarget());
        ASSERT_TRUE(pass->Start(0.0));
        // Each draw takes the result of the one before as its input, so the shifts add up. Reading
        // a texture while drawing into it gives undefined results, hence the copy that the pass
        // has to take each time.
        for (int frame = 0; frame < 3; ++frame)
            pass->Process(frame * 0.04);
        const std::vector<std::uint32_t> result = ReadColours(target.GetRenderTarget());
        target.ReleaseShared();
        renderer->EndFrame();
        Pool()->EndFrame();

        // The same steps by hand with two targets.
        std::unique_ptr<GPU::RenderTarget2D> a(GPU::CreateRenderTarget2D(renderer.get(), size, 3, L"a"));
        std::unique_ptr<GPU::RenderTarget2D> b(GPU::CreateRenderTarget2D(renderer.get(), size, 3, L"b"));
        GPU::GPUSurface shifted(renderer.get(), 1, GPU::MeshArraysConfiguration(false, false, {2}), Vector2(1, 1));
        shifted.GetMapping()->SetFiltering(0, GPU::Filtering(GPU::kFilterPoint, GPU::kFilterPoint));
        // Moves the x of the four corners. Clip space is 2 wide, so 2 / 10 = 0.2 is one pixel of
        // this target.
        for (int v = 0; v < 4; ++v)
            shifted.GetMesh()->positions[3 * v] += 2.0f / float(size.width);
        shifted.GetMesh()->UpdatePositions();
        renderer->BeginFrame();
        copy(patternTexture.get(), a.get());
        // Nothing is cleared, so the column uncovered at the left keeps its old pixels. After
        // three rounds column 5 shows column 2 of the pattern, and columns 0 to 3 all show column
        // 0.
        for (int frame = 0; frame < 3; ++frame) {
            copy(a.get(), b.get());
            ASSERT_EQ(renderer->BeginSceneOnTexture(a.get()), GPU::kSuccess);
            shifted.SetTexture(0, b.get());
            shifted.Draw();
            shifted.SetTexture(0, nullptr);
            renderer->EndScene();
        }
        renderer->EndFrame();
        const std::vector<std::uint32_t> expected = ReadColours(a.get());
        ASSERT_EQ(expected.size(), std::size_t(size.width * size.height));
        // Without this check, two results that both failed to shift would still compare as equal.
        EXPECT_NE(expected, ReadColours(patternTexture.get()));
        EXPECT_EQ(result, expected);
        EXPECT_EQ(shifter->renders, 3);
        // A second stop must be harmless for a pass, as it is for a texture.
        pass->Stop();
        pass->Stop();
        target.Stop();
        pass->ReleaseGPUResources();
    }
}

TEST_F(GeneratorTexturesTest, APictureOpensAtItsNaturalSize)
{
    ASSERT_NE(Open(IntSize(8, 6)), nullptr);
    HalvingSizer halving;
    // A sizer is installed for still pictures to show that a generator's picture does not go
    // through it: the texture keeps the 300 by 200 of the file.
    VisualSourceService::GetInstance()->SetSizer(VisualKindStill, &halving);
    ASSERT_TRUE(WritePicture(dir.File("still.png"), 300, 200, wxBITMAP_TYPE_PNG));
    TestPicture picture(L"pic", Path(L"gen:still.png"));
    ASSERT_TRUE(picture.CreateGPUResources(renderer.get()));
    ASSERT_TRUE(picture.Start());
    ASSERT_NE(picture.GetTexture(), nullptr);
    EXPECT_EQ(picture.GetTexture()->size, IntSize(300, 200));
    // PNG keeps colours exactly, so the pixel can be compared without a tolerance.
    EXPECT_EQ(ReadColours(picture.GetTexture()).at(0), 0xC8280Au);
    ExpectStopsTwice(picture);
    // Releasing twice must be harmless too.
    picture.ReleaseGPUResources();
    picture.ReleaseGPUResources();
    VisualSourceService::GetInstance()->SetSizer(VisualKindStill, nullptr);
}

TEST_F(GeneratorTexturesTest, AMissingPictureFailsItsGpuResourcesAndItsStart)
{
    ASSERT_NE(Open(IntSize(8, 6)), nullptr);
    Path file(L"gen:missing.png");
    TestPicture picture(L"pic", file);
    EXPECT_FALSE(picture.CreateGPUResources(renderer.get()));
    EXPECT_TRUE(trace->Has(L"Error: could not create source \"" + file.GetFullPath() +
                           L"\" in GraphInit - GeneratorPicture2D"));
    // The failed creation leaves the picture without a source, so a later start fails as well
    // instead of succeeding with no texture.
    EXPECT_FALSE(picture.Start());
    ExpectStopsTwice(picture);
}

TEST_F(GeneratorTexturesTest, APictureWithoutATextureDrawsBlack)
{
    const IntSize size(8, 6);
    ASSERT_NE(Open(size), nullptr);
    TextureLists lists;
    // The picture is neither given GPU resources nor started, so it has no texture. Its name can
    // still be found, because the lookup needs only the entry in the list.
    TestPicture picture(L"pic", Path(L"gen:none.png"));
    lists.pictures.Append(&picture);
    TestRenderTarget main;
    ASSERT_TRUE(Prepare(main));
    auto* drawer = new DrawTextureProcessor;
    drawer->SetLists(&lists.pictures, &lists.targets, nullptr);
    ASSERT_TRUE(drawer->SetParameter(L"texture", L"pic"));
    auto red = MakePass(renderer.get(), new TestProcessor, &main, L"1,0,0");
    auto draw = MakePass(renderer.get(), drawer, &main);
    renderer->BeginFrame();
    // The red below makes the result conclusive: the target ends up black only if the second pass
    // really drew black over all of it.
    red->Process(0.0);
    draw->Process(0.0);
    renderer->EndFrame();
    // A missing input does not skip the pass, unlike a missing target: the module runs and reads
    // black.
    EXPECT_EQ(drawer->renders, 1);
    EXPECT_EQ(ReadColours(main.GetRenderTarget()), Filled(size, 0));
    main.Stop();
}

} // namespace
