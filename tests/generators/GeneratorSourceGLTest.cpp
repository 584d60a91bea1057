// A generator as a live visual source on Mesa's software GL: its size, its
// start and frames as decks drive them through the VisualSource base, its
// thumbnail, and the library reached through the installed forwarders.
#include "GeneratorGpuFixture.h"

#include "core/Trace.h"
#include "tests/support/ScopedTrace.h"

#include "engine/GeneratorGpuResources.h"
#include "generators/Generator.h"
#include "generators/cameras/GeneratorCameraModuleLibrary.h"
#include "generators/GeneratorLibrary.h"
#include "generators/GeneratorLibraryFinder.h"
#include "generators/GeneratorLibraryGpuResources.h"
#include "generators/GeneratorModuleLibrary.h"
#include "sources/VisualLibrary.h"
#include "tests/support/FileTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs each test with fresh library singletons and one module, "Draw", whose results are steered
// through script and whose resource calls are recorded in calls.
struct GeneratorSourceTest : GeneratorGpuFixture {
    void SetUp() override
    {
        GeneratorGpuFixture::SetUp();
        // Singletons left by an earlier test go first, so that the library fetched below starts
        // empty.
        DropSingletons();
        ASSERT_NE(Open(kOutput), nullptr);
        library = GeneratorLibrary::GetInstance();
        // The module is given the addresses of script and calls, so a test can change its answers
        // and read its counts at any time, even after the generators are parsed.
        GeneratorModuleLibrary::GetInstance()->Append(new ScriptedModule(L"Draw", &script, &calls));
    }
    void TearDown() override
    {
        // The libraries go while the base fixture is still set up, before it takes down what their
        // generators were made with.
        DropSingletons();
        GeneratorGpuFixture::TearDown();
    }
    // The order runs from users to what they use: the generators go before the module libraries
    // their passes and cameras come from.
    static void DropSingletons()
    {
        DeleteSingleton<VisualLibrary>();
        DeleteSingleton<GeneratorLibrary>();
        DeleteSingleton<GeneratorModuleLibrary>();
        DeleteSingleton<GeneratorCameraModuleLibrary>();
    }
    void Write(const std::string& file, const std::string& text) { WriteBytes(dir.File(file), Bytes(text.begin(), text.end())); }
    // The texts are pasted into the XML unescaped, so names and attributes must already be valid
    // there. Declarations stand before the passes that refer to them by name.
    void WriteGenerator(const std::string& file, const std::string& name, const std::string& passes = "<pass module='Draw'/>",
                        const std::string& declarations = "")
    {
        Write(file, "<Generator name='" + name + "'>" + declarations + "<Passes>" + passes + "</Passes></Generator>");
    }
    // The generator of a file written with one "Draw" pass, parsed.
    std::unique_ptr<Generator> Make(const std::string& file, const std::string& pass = "<pass module='Draw'/>")
    {
        // The file is written first, since Parse reads it through the "gen:" path. The generator
        // belongs to the caller and is not entered in the library. A failed parse is reported, but
        // the generator is returned all the same.
        WriteGenerator(file, "Test", pass);
        auto generator = std::make_unique<Generator>(Path(L"gen:" + Wide(file), true));
        EXPECT_TRUE(generator->Parse());
        return generator;
    }

    const IntSize kOutput{64, 48};
    GeneratorLibrary* library = nullptr;
    ModuleScript script;
    ModuleCalls calls;
};

TEST_F(GeneratorSourceTest, SizeIsTheOutputsOnceTheGpuResourcesExist)
{
    std::unique_ptr<Generator> generator = Make("size.xml");
    EXPECT_EQ(generator->GetWidth(), 0);
    EXPECT_EQ(generator->GetHeight(), 0);
    // Without GPU resources the start is refused before any module is asked, which is why the
    // script still counts no start. The reason stays readable through GetStartFailure.
    EXPECT_FALSE(generator->Start());
    EXPECT_FALSE(generator->IsStarted());
    EXPECT_EQ(script.starts, 0);
    EXPECT_EQ(generator->GetStartFailure(), L"its GPU resources are not made");

    ASSERT_TRUE(generator->CreateGPUResources(renderer.get()));
    EXPECT_EQ(generator->GetWidth(), kOutput.width);
    EXPECT_EQ(generator->GetHeight(), kOutput.height);
    EXPECT_EQ(generator->GetByteSize(), 0);
    ASSERT_TRUE(generator->Start());
    // The texture exists only between Start and Stop, so a caller has to expect null outside them.
    ASSERT_NE(generator->GetTexture(nullptr), nullptr);
    EXPECT_EQ(generator->GetTexture(nullptr)->size, kOutput);
    generator->Stop();
    EXPECT_EQ(generator->GetTexture(nullptr), nullptr);
    generator->ReleaseGPUResources();
}

TEST_F(GeneratorSourceTest, AFrameIsReadyOncePerAdvanceOfAStartedGenerator)
{
    std::unique_ptr<Generator> generator = Make("frames.xml", "<pass module='Draw' clean='1,0,0'/>");
    ASSERT_TRUE(generator->CreateGPUResources(renderer.get()));
    EXPECT_FALSE(generator->IsFrameReady());
    ASSERT_TRUE(generator->Acquire(true));
    generator->Tick(1.0, true);
    // Reading the flag clears it, so the second call reports no frame although nothing else
    // happened in between.
    EXPECT_TRUE(generator->IsFrameReady());
    EXPECT_FALSE(generator->IsFrameReady());
    EXPECT_EQ(script.renders, 1);
    // The pass cleared the main render target, which is what the deck shows.
    const std::vector<std::uint32_t> colours = ReadColours(generator->GetTexture(nullptr));
    ASSERT_EQ(colours.size(), std::size_t(kOutput.width * kOutput.height));
    EXPECT_EQ(std::count(colours.begin(), colours.end(), 0xFF0000u), std::ptrdiff_t(colours.size()));

    // A flag left unread survives the stop; a stopped generator draws nothing.
    generator->Tick(2.0, true);
    generator->Release();
    EXPECT_FALSE(generator->IsStarted());
    generator->Advance(3.0);
    EXPECT_TRUE(generator->IsFrameReady());
    generator->Advance(4.0);
    EXPECT_FALSE(generator->IsFrameReady());
    // The two draws are those of the ticks at 1.0 and 2.0; the advances to 3.0 and 4.0 came after
    // the stop.
    EXPECT_EQ(script.renders, 2);
    generator->ReleaseGPUResources();
}

TEST_F(GeneratorSourceTest, ARefusedStartStopsOnceAndTheReleaseAfterItNothing)
{
    script.startResult = false;
    std::unique_ptr<Generator> generator =
        Make("refused.xml", "<pass module='Draw'/><pass module='Draw'/>");
    ASSERT_TRUE(generator->CreateGPUResources(renderer.get()));
    EXPECT_FALSE(generator->Acquire(true));
    EXPECT_FALSE(generator->IsStarted());
    // The first pass refuses, so the second is never started. The clean-up then stops both passes,
    // the one that was never started included, which makes one start and two stops. A module must
    // therefore bear a stop without a start.
    EXPECT_EQ(script.starts, 1);
    EXPECT_EQ(script.stops, 2);
    EXPECT_EQ(generator->GetTexture(nullptr), nullptr);
    // A deck releases even after a refused Acquire. That must stop nothing a second time and must
    // leave the reference count at 0.
    generator->Release();
    EXPECT_EQ(script.stops, 2);
    EXPECT_EQ(generator->GetReferenceCount(), 0);
    generator->Tick(1.0, true);
    EXPECT_EQ(script.renders, 0);
    generator->ReleaseGPUResources();
}

TEST_F(GeneratorSourceTest, TargetsInPercentPastTheBoundAtThisOutputRefuseTheStart)
{
    // 64 by 48 at 20000% is 12800 by 9600 pixels, 469 MB, refused before
    // anything is made.
    WriteGenerator("percent.xml", "Test", "<pass module='Draw'/>",
                   "<Textures><render_target name='small' size='50%,50%'/>"
                   "<render_target name='huge' size='20000%,20000%'/></Textures>");
    Generator generator(Path(L"gen:percent.xml", true));
    ASSERT_TRUE(generator.Parse());
    ASSERT_TRUE(generator.CreateGPUResources(renderer.get()));
    // This trace hides the fixture's own one and is opened just before Start, so the lines found
    // below come from the start and not from parsing. The small target, 32 by 24 here, passes; the
    // message names the one that breaks the bound.
    ScopedTrace trace;
    EXPECT_FALSE(generator.Start());
    EXPECT_EQ(script.starts, 0);
    EXPECT_TRUE(trace->Has(L"GENERATORS : render target huge takes the targets past 256 MB of pixels in file " +
                           Path(L"gen:percent.xml", true).GetFullPath()))
        << testing::PrintToString(trace->LogLines());
    EXPECT_TRUE(trace->Has(L"GENERATORS : " + Path(L"gen:percent.xml", true).GetFullPath() +
                           L" does not start: its render targets take more than 256 MB of pixels"))
        << testing::PrintToString(trace->LogLines());
    EXPECT_EQ(generator.GetStartFailure(), L"its render targets take more than 256 MB of pixels");
    generator.ReleaseGPUResources();
}

TEST_F(GeneratorSourceTest, TwoDecksShareOneGeneratorThatDrawsOncePerFrameTime)
{
    std::unique_ptr<Generator> generator = Make("shared.xml");
    ASSERT_TRUE(generator->CreateGPUResources(renderer.get()));
    // Each deck acquires for itself: the first call starts the generator and the second only adds
    // a reference. It runs until the last reference is released.
    ASSERT_TRUE(generator->Acquire(true));
    ASSERT_TRUE(generator->Acquire(true));
    EXPECT_EQ(script.starts, 1);
    for (int frame = 1; frame <= 3; ++frame)
        for (int deck = 0; deck < 2; ++deck)
            generator->Tick(frame / 30.0, true);
    // Six ticks bring three draws, because the second deck's tick carries the time that was
    // already drawn.
    EXPECT_EQ(script.renders, 3);
    generator->Release();
    EXPECT_TRUE(generator->IsStarted());
    generator->Release();
    EXPECT_FALSE(generator->IsStarted());
    EXPECT_EQ(script.stops, 1);
    generator->ReleaseGPUResources();
}

TEST_F(GeneratorSourceTest, AThumbnailBesideTheFileGivesTheFrames)
{
    // The thumbnail is matched by the base name: pictured.jpg belongs to pictured.xml.
    ASSERT_TRUE(WritePicture(dir.File("pictured.jpg"), 16, 12, wxBITMAP_TYPE_JPEG));
    std::unique_ptr<Generator> pictured = Make("pictured.xml");
    ASSERT_NE(pictured->GetThumbnail(), nullptr);
    ASSERT_NE(pictured->GetFrame(), nullptr);
    // Both calls return the same frame object, not two equal ones.
    EXPECT_EQ(pictured->GetThumbnailFrame(), pictured->GetFrame());
    EXPECT_EQ(pictured->GetFrame()->GetWidth(), 16);

    std::unique_ptr<Generator> bare = Make("bare.xml");
    EXPECT_EQ(bare->GetThumbnail(), nullptr);
    EXPECT_EQ(bare->GetFrame(), nullptr);
    EXPECT_EQ(bare->GetThumbnailFrame(), nullptr);
}

TEST_F(GeneratorSourceTest, TheVisualLibraryFindsGeneratorsThroughTheInstalledFinder)
{
    WriteGenerator("plasma.xml", "Plasma");
    ASSERT_TRUE(library->Load());
    // The lookup uses the name attribute, not the file name, and respects case, as the failed
    // "#generator:plasma" below shows.
    Generator* plasma = library->FindGenerator(L"Plasma");
    ASSERT_NE(plasma, nullptr);

    GeneratorFinder::Install(new GeneratorLibraryFinder);
    Path path(L"#generator:Plasma");
    EXPECT_EQ(VisualLibrary::GetInstance()->LoadVisual(path), plasma);
    Path otherCase(L"#generator:plasma");
    EXPECT_EQ(VisualLibrary::GetInstance()->LoadVisual(otherCase), nullptr);
    // The visual library passes the generator on without listing it as its own, so the generator
    // library remains its holder.
    EXPECT_EQ(VisualLibrary::GetInstance()->GetCount(), 0);
    // The forwarder holds nothing: uninstalling it leaves the generator.
    GeneratorFinder::Uninstall();
    EXPECT_EQ(library->FindGenerator(L"Plasma"), plasma);
    // A generator loaded by the library carries its "#generator:" name as its path instead of the
    // path of its file.
    EXPECT_EQ(plasma->GetPath().GetGivenPath(), L"#generator:Plasma");
}

TEST_F(GeneratorSourceTest, TheRenderThreadCreatesAndReleasesTheLibrarysResourcesAtEachEngineStart)
{
    ASSERT_TRUE(WritePicture(dir.File("still.png"), 8, 8, wxBITMAP_TYPE_PNG));
    // The first pass draws into the shared target scratch with a picture and a camera, and the
    // second reads scratch while drawing to the main target. The target "own" is used by no pass.
    WriteGenerator("full.xml", "Full",
                   "<pass module='Draw' target='scratch' clean='Rainbow'><parameter exp='texture=still'/>"
                   "<parameter exp='camera=spin'/></pass><pass module='Draw'><parameter exp='texture=scratch'/></pass>",
                   "<Textures><picture name='still' file='still.png'/><render_target name='scratch'/>"
                   "<render_target name='own' size='50%,50%'/></Textures>"
                   "<Cameras><camera module='RotatingCamera' name='spin'/></Cameras>");
    WriteGenerator("missing.xml", "Missing", "<pass module='Draw'/>",
                   "<Textures><picture name='gone' file='gone.png'/></Textures>");
    ASSERT_TRUE(library->Load());
    // A missing picture does not keep a generator out of the library; it is noticed only when the
    // GPU resources are made.
    ASSERT_EQ(library->GetCount(), 2);
    Generator* full = library->FindGenerator(L"Full");
    Generator* missing = library->FindGenerator(L"Missing");

    GeneratorGpuResources::Install(new GeneratorLibraryGpuResources);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        // This succeeds although the picture of one generator cannot be opened: one bad generator
        // must not stop the others.
        ASSERT_TRUE(GeneratorGpuResources::Get()->CreateGPUResources(renderer.get()));
        ASSERT_TRUE(full->Acquire(true));
        // The times differ between the rounds, 0.5 and then 1.5, so the second start never repeats
        // a time already drawn.
        full->Tick(start + 0.5, true);
        EXPECT_TRUE(full->IsFrameReady());
        full->Release();
        // A picture that no loader opens keeps its generator from starting.
        EXPECT_FALSE(missing->Acquire(true));
        missing->Release();
        Pool()->EndFrame();
        GeneratorGpuResources::Get()->ReleaseGPUResources();
    }
    GeneratorGpuResources::Uninstall();
    // Three passes use the module, two in one file and one in the other, yet its resources are
    // made and released once per engine start, which gives two entries for two starts.
    EXPECT_EQ(calls.created, (std::vector<std::wstring>{L"Draw", L"Draw"}));
    EXPECT_EQ(calls.released, (std::vector<std::wstring>{L"Draw", L"Draw"}));
    // Two passes drawn in each of two starts; the generator that could not start adds nothing.
    EXPECT_EQ(script.renders, 4);
    EXPECT_EQ(library->FindGenerator(L"Full"), full);
    EXPECT_TRUE(trace->Has(L"Error: could not create source \"" + dir.WideFile("gone.png") +
                           L"\" in GraphInit - GeneratorPicture2D"));
}

} // namespace
