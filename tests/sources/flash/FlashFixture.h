// What the Flash player tests share: the sources services, an application
// that serves the user-interface thread's work, a fake Flash control
// registered for the test, and movie files written into a folder of the
// test's own.
#pragma once

#include "core/ApplicationBase.h"
#include "sources/flash/W32FlashMoviePlayer.h"
#include "sources/flash/W32FlashThreader.h"
#include "tests/sources/SourcesFixture.h"
#include "tests/support/FakeFlashControl.h"
#include "tests/support/ServingApplication.h"
#include "tests/support/SwfWriter.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>

struct FlashFixture : SourcesFixture {
    void SetUp() override
    {
        SourcesFixture::SetUp();
        application = new ServingApplication;
        ApplicationBase::Install(application);
        // The program's Flash loader makes the threader at start-up on this
        // thread; a player first opened on a worker finds it made.
        W32FlashThreader::GetInstance();
        control = std::make_unique<ScopedFakeFlashControl>();
        movie = control->movie;
    }
    void TearDown() override
    {
        control.reset();
        ApplicationBase::Uninstall();
        SourcesFixture::TearDown();
        SingletonRegistry::DeleteAll();
    }

    // An uncompressed movie file declaring rate (8.8 fixed point) and count.
    std::wstring WriteMovie(const std::string& name, std::uint16_t rate, std::uint16_t count = 100)
    {
        WriteSwf(folder.File(name), SwfFile("FWS", 8, 50000, SwfBody(15, rate, count)));
        return folder.WideFile(name);
    }
    std::unique_ptr<W32FlashMoviePlayer> OpenMovie(std::uint16_t rate = 0x1900)
    {
        auto player = std::make_unique<W32FlashMoviePlayer>(WriteMovie("movie.swf", rate));
        EXPECT_TRUE(player->OpenIfNeeded());
        return player;
    }
    // The frame the player's picture shows, read from its pixels under the
    // frame lock; -1 without a frame.
    static int ShownFrame(W32FlashMoviePlayer& player)
    {
        player.LockFrame();
        PixelBuffer* frame = player.GetFrame();
        const int shown = frame ? FakeFlashFrameOf(frame->GetData()) : -1;
        player.UnlockFrame();
        return shown;
    }

    ServingApplication* application = nullptr;  // owned by the installed slot
    std::unique_ptr<ScopedFakeFlashControl> control;
    std::shared_ptr<FakeFlashMovie> movie;
    TempDir folder;
};
