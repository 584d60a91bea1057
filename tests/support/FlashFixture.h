// What the Flash player tests share: the sources services, an application
// that serves the user-interface thread's work, and movie files written into
// a folder of the test's own. FlashControlFixture adds what the player that
// hosts a Flash control needs (its threader, a fake control registered for
// the test); FlashPluginFixture the fake plug-in library, copied into a
// program folder of the test's own as "Flash Player/NPSWF32.dll" (or into a
// folder of its own for the settings' folder).
//
// The plug-in library is looked for once per process and never unloaded,
// and ctest runs every test case in a process of its own, so each case
// starts from an unsearched library.
#pragma once

#include "core/ApplicationBase.h"
#include "core/files/Path.h"
#include "core/pixels/PixelBuffer.h"
#include "sources/flash/FlashPluginLibrary.h"
#include "sources/flash/OSXFlashMoviePlayer.h"
#include "sources/flash/W32FlashMoviePlayer.h"
#include "sources/flash/W32FlashThreader.h"
#include "tests/sources/SourcesFixture.h"
#include "tests/support/FakeFlashControl.h"
#include "tests/support/FakeFlashPlugin.h"
#include "tests/support/ServingApplication.h"
#include "tests/support/SwfWriter.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

struct FlashFixture : SourcesFixture {
    void SetUp() override
    {
        SourcesFixture::SetUp();
        application = new ServingApplication;
        ApplicationBase::Install(application);
    }
    void TearDown() override
    {
        SingletonRegistry::DeleteAll();
        ApplicationBase::Uninstall();
        SourcesFixture::TearDown();
    }

    // An uncompressed movie file declaring rate (8.8 fixed point) and count.
    std::wstring WriteMovie(const std::string& name, std::uint16_t rate = 0x1900, std::uint16_t count = 100)
    {
        WriteSwf(movies.File(name), SwfFile("FWS", 8, 50000, SwfBody(15, rate, count)));
        return movies.WideFile(name);
    }
    template <class Player> std::unique_ptr<Player> OpenMovieIn(const std::string& name, std::uint16_t rate)
    {
        auto player = std::make_unique<Player>(WriteMovie(name, rate));
        EXPECT_TRUE(player->OpenIfNeeded());
        return player;
    }
    // The frame the player's picture shows, read from its pixels under the
    // frame lock; -1 without a frame.
    static int ShownFrame(FlashMoviePlayer& player)
    {
        player.LockFrame();
        PixelBuffer* frame = player.GetFrame();
        const int shown = frame ? FakeFlashFrameOf(frame->GetData()) : -1;
        player.UnlockFrame();
        return shown;
    }

    ServingApplication* application = nullptr;  // owned by the installed slot
    TempDir movies;
};

struct FlashControlFixture : FlashFixture {
    void SetUp() override
    {
        FlashFixture::SetUp();
        // The program's Flash loader makes the threader at start-up on this
        // thread; a player first opened on a worker finds it made.
        W32FlashThreader::GetInstance();
        control = std::make_unique<ScopedFakeFlashControl>();
        movie = control->movie;
    }
    void TearDown() override
    {
        control.reset();
        FlashFixture::TearDown();
    }

    std::unique_ptr<W32FlashMoviePlayer> OpenMovie(std::uint16_t rate = 0x1900)
    {
        return OpenMovieIn<W32FlashMoviePlayer>("movie.swf", rate);
    }

    std::unique_ptr<ScopedFakeFlashControl> control;
    std::shared_ptr<FakeFlashMovie> movie;
};

struct FlashPluginFixture : FlashFixture {
    // Copies the fake library to folder/relative and gives its path.
    std::string PlaceLibrary(const std::string& folder, const std::string& relative)
    {
        const std::filesystem::path target = std::filesystem::path(folder) / relative;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(PAVO_FAKE_FLASH_PLUGIN, target, std::filesystem::copy_options::overwrite_existing);
        return target.string();
    }
    // The fake beside the program, "bin:" being the test's folder.
    void InstallBesideProgram()
    {
        libraryPath = PlaceLibrary(program.Path(), "Flash Player/NPSWF32.dll");
        Path::SetAlias(L"bin", std::wstring(program.Path().begin(), program.Path().end()));
    }
    // The fake's state once the host has loaded it.
    FakeFlashPluginState* Plugin() { return FakeFlashPluginStateOf(libraryPath); }

    std::unique_ptr<MozillaHost::OSXFlashMoviePlayer> OpenMovie(const std::string& name = "movie.swf")
    {
        return OpenMovieIn<MozillaHost::OSXFlashMoviePlayer>(name, 0x1900);
    }

    TempDir program;
    std::string libraryPath;
};
