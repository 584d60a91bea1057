// What the QuickTime player tests share: the sources services, an
// application that serves the user-interface thread's work, the QuickTime
// system installed for the test, and movies made by the ffmpeg command.
// Movies are grey ramps whose frame n has luma 16 + 4n.
#pragma once

#include "core/ApplicationBase.h"
#include "core/SetupData.h"
#include "sources/MainThreadWork.h"
#include "sources/quicktime/QTMarshal.h"
#include "sources/quicktime/QTMoviePlayer.h"
#include "sources/quicktime/QuicktimeSystem.h"
#include "tests/sources/SourcesFixture.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/ServingApplication.h"
#include "tests/support/TestMedia.h"

#include <memory>
#include <string>
#include <vector>

struct QTFixture : SourcesFixture {
    using Args = std::vector<std::string>;

    void SetUp() override
    {
        SourcesFixture::SetUp();
        application = new ServingApplication;
        ApplicationBase::Install(application);
        QuicktimeSystem::Install(new W32QuicktimeSystem);
        // Made here, as the loader makes it at start-up, not by a player's
        // first open on whatever thread that runs.
        QuicktimeService::GetInstance();
        // The marshal's hook, which other tests of the same program replace.
        SetQuickTimeMainThreadWork(RunPendingQTCommand);
    }
    void TearDown() override
    {
        quicktime::SetThreadSafetyTest(quicktime::ThreadSafetyTest::kNone);
        quicktime::SetCallObserver(nullptr);
        SetQTMarshalTimeout(kCallSlotLimitMs);
        SetQTMarshalTimeOutObserver(nullptr);
        DeleteSingleton<QuicktimeService>();
        // The sound setting reads the settings store.
        DeleteSingleton<SetupData>();
        QuicktimeSystem::Uninstall();
        ApplicationBase::Uninstall();
        SourcesFixture::TearDown();
    }

    // Frames of the ramp at the rate, encoded as the codec arguments say.
    static Args Ramp(int width, int height, int rate, int frames, const Args& codec)
    {
        Args args{"-f", "lavfi", "-i", TestMedia::LumaRamp(width, height, rate), "-frames:v", std::to_string(frames)};
        args.insert(args.end(), codec.begin(), codec.end());
        return args;
    }
    static std::string Movie(const std::string& name, const Args& args)
    {
        const std::string path = TestMedia::Make(name, args);
        EXPECT_FALSE(path.empty()) << "ffmpeg could not make " << name;
        return path;
    }
    // Two seconds of H.264 at 10 frames per second.
    static std::string H264Movie()
    {
        return Movie("h264.mov", Ramp(32, 32, 10, 20, {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}));
    }

    static std::unique_ptr<QTMoviePlayer> Open(const std::string& path)
    {
        auto player = std::make_unique<QTMoviePlayer>(Wide(path));
        player->OpenIfNeeded();
        return player;
    }
    // The luma of the top-left pixel of the player's UYVY frame, or its blue
    // byte for BGRA; -1 without a frame.
    static int ShownValue(QTMoviePlayer& player)
    {
        player.LockFrame();
        PixelBuffer* frame = player.GetFrame();
        int value = -1;
        if (frame && frame->GetData())
            value = frame->GetPixelKind() == PixelKindUyvy ? frame->GetData()[1] : frame->GetData()[0];
        player.UnlockFrame();
        return value;
    }
    // One clock step after the clock moved on by the milliseconds.
    void Step(QTMoviePlayer& player, std::uint32_t ms)
    {
        (*clock)->Advance(ms);
        player.Advance(0);
    }

    ServingApplication* application = nullptr;  // owned by the installed slot
};
