// The plug-in Flash loader and the library search: the library is looked
// for once, beside the program or in the settings' folder only, never where
// the environment points and never along a relative path; its local-file
// security is never switched off; the boot movie keeps it loaded until Exit,
// after which the plug-in hears nothing more; and without a library Flash
// movies go to the loader of the Flash control.
#include "core/FourCC.h"
#include "core/SetupData.h"
#include "sources/flash/OSXFlashMovieLoader.h"
#include "sources/flash/OSXFlashThreader.h"
#include "sources/flash/SwfHeader.h"
#include "sources/VisualSourceService.h"
#include "sources/flash/W32FlashMovieLoader.h"
#include "sources/flash/W32FlashMoviePlayer.h"
#include "tests/support/FlashFixture.h"

#include <stdlib.h>

namespace {

using OSXFlashMovieLoaderTest = FlashPluginFixture;

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

const wchar_t kNoPlugin[] = L"Error in flash player: could not initialize plugin";

} // namespace

TEST_F(OSXFlashMovieLoaderTest, TheLibraryIsNeverTakenFromTheEnvironmentOrARelativeFolder)
{
    // Where a search built from the environment would have looked.
    TempDir system;
    TempDir programs;
    const std::string systemCandidate = PlaceLibrary(system.Path(), "system32/Macromed/Flash/NPSWF32.dll");
    const std::string programsCandidate = PlaceLibrary(programs.Path(), "Mozilla Firefox/plugins/NPSWF32.dll");
    setenv("SYSTEMROOT", system.Path().c_str(), 1);
    setenv("ProgramFiles", programs.Path().c_str(), 1);

    FlashPluginLibrary& library = FlashPluginLibrary::GetInstance();
    library.SetSearchFolder(L"Flash Player");
    EXPECT_EQ(trace->LogLines(),
              (std::vector<std::wstring>{
                  L"The Flash plug-in folder \"Flash Player\" is not an absolute path; it is not searched"}));
    EXPECT_FALSE(library.EnsureLoaded());
    EXPECT_FALSE(IsLibraryLoaded(systemCandidate));
    EXPECT_FALSE(IsLibraryLoaded(programsCandidate));

    // The search ran once: a library that appears later is not found.
    InstallBesideProgram();
    EXPECT_FALSE(library.EnsureLoaded());
    EXPECT_FALSE(IsLibraryLoaded(libraryPath));
    unsetenv("SYSTEMROOT");
    unsetenv("ProgramFiles");
}

TEST_F(OSXFlashMovieLoaderTest, TheSettingsFolderIsSearchedAndSecurityStaysOn)
{
    TempDir prefs;
    TempDir folder;
    Path::SetAlias(L"prefs", Wide(prefs.Path()));
    libraryPath = PlaceLibrary(folder.Path(), "NPSWF32.dll");
    SetupData::GetInstance()->SetString(L"FLASHPLUGINFOLDER", Wide(folder.Path()));
    VisualSourceService::GetInstance();
    new OSXFlashMovieLoader;  // the service owns it

    FakeFlashPluginState* plugin = Plugin();
    ASSERT_TRUE(FlashPluginLibrary::GetInstance().IsLoaded());
    EXPECT_EQ(plugin->securityCalls, 0);
    EXPECT_TRUE(plugin->Matching("Flash_DisableLocalSecurity").empty());
    EXPECT_TRUE(trace->Has(L"Trying to initialize flash from plugin file " + Wide(libraryPath)));
    EXPECT_TRUE(trace->Has(L"Loading NP Flash player from DLL \"" + Wide(libraryPath) + L"\""));
    EXPECT_FALSE(trace->HasPrefix(L"Flash error disabling security"));
    EXPECT_FALSE(trace->HasPrefix(L"Could not disable NP Flash Player security"));
    EXPECT_FALSE(trace->HasPrefix(L"   DLL version"));
    DeleteSingleton<SetupData>();
}

TEST_F(OSXFlashMovieLoaderTest, TheBuiltBlackFrameIsAOneFrameMovie)
{
    SwfHeader header;
    ASSERT_EQ(ReadSwfHeader(Wide(PAVO_GENERATED_RESOURCES "/bitmaps/blackframe.swf"), header), 0);
    EXPECT_GT(header.version, 0);
    EXPECT_EQ(header.frameCount, 1);
    EXPECT_EQ(header.frameRate, 25);
}

TEST_F(OSXFlashMovieLoaderTest, TheBootMoviePlaysUntilExitAndThenThePluginHearsNothing)
{
    InstallBesideProgram();
    FakeFlashPluginState* plugin = Plugin();
    plugin->totalFrames = 1;
    Path::SetAlias(L"bitmap", Wide(PAVO_GENERATED_RESOURCES "/bitmaps"));
    VisualSourceService::GetInstance();
    auto* loader = new OSXFlashMovieLoader;
    ASSERT_NE(loader->GetBootPlayer(), nullptr);
    EXPECT_TRUE(loader->GetBootPlayer()->IsOpen());
    EXPECT_EQ(loader->GetBootPlayer()->GetDuration(), 1.0 / 25);

    loader->Exit();
    EXPECT_EQ(loader->GetBootPlayer(), nullptr);
    EXPECT_EQ(plugin->liveInstances, 0);
    // Opened once, then started by its worker and stopped at Exit.
    EXPECT_EQ(plugin->Matching("NPP_New ").size(), 2u);
    EXPECT_EQ(plugin->Matching("StopPlay").size(), 1u);
    const std::size_t calls = plugin->CallNames().size();

    SingletonRegistry::DeleteAll();
    EXPECT_EQ(plugin->CallNames().size(), calls);
    EXPECT_FALSE(trace->HasPrefix(L"The Flash plug-in thread did not end"));
}

TEST_F(OSXFlashMovieLoaderTest, TheThreadsEndLetsTheBootMovieGoWhenExitNeverCame)
{
    InstallBesideProgram();
    FakeFlashPluginState* plugin = Plugin();
    Path::SetAlias(L"bitmap", Wide(PAVO_GENERATED_RESOURCES "/bitmaps"));
    // The threader made before the service goes after it, so the boot movie
    // is still held when the thread is asked to end.
    OSXFlashThreader::GetInstance();
    VisualSourceService::GetInstance();
    new OSXFlashMovieLoader;
    DeleteSingleton<OSXFlashThreader>();
    EXPECT_EQ(plugin->liveInstances, 0);
    EXPECT_EQ(plugin->Matching("NPP_Destroy").size(), 2u);
    EXPECT_FALSE(trace->HasPrefix(L"The Flash plug-in thread did not end"));
}

TEST_F(OSXFlashMovieLoaderTest, WithoutALibraryFlashMoviesGoToTheControlLoader)
{
    ScopedFakeFlashControl control;
    VisualSourceService* service = VisualSourceService::GetInstance();
    auto* plugins = new OSXFlashMovieLoader;
    new W32FlashMovieLoader;
    EXPECT_EQ(plugins->GetBootPlayer(), nullptr);
    EXPECT_EQ(service->FindHandler(MakeFourCC("SWF_")), plugins);
    EXPECT_TRUE(plugins->Accepts(MediaFlash));
    EXPECT_FALSE(plugins->Accepts(MediaPng));

    WriteMovie("movie.swf");
    Path path(movies.WideFile("movie.swf"));
    std::unique_ptr<VisualSource> source(service->CreateSource(path));
    ASSERT_NE(source, nullptr);
    EXPECT_NE(dynamic_cast<W32FlashMoviePlayer*>(source.get()), nullptr);
    source.reset();

    // The plug-in loader alone opens nothing; the failure was logged once.
    std::unique_ptr<VisualSource> direct(plugins->CreateSource(path));
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->GetLoader(), nullptr);
    EXPECT_FALSE(direct->OpenIfNeeded());
    EXPECT_EQ(trace->Count(kNoPlugin), 1);
    plugins->Exit();
}
