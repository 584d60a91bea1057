// What the folder-player tests share: real stills, fake movies for ".mov"
// files (their length and play mode set per test), the folder loader, a
// slide-show time of the test's choosing and a fake clock to step it by.
#pragma once

#include "tests/sources/stills/StillsFixture.h"

#include "core/system/TimeService.h"
#include "sources/stills/FolderPlayer.h"
#include "sources/stills/SlideshowSettings.h"
#include "tests/support/FakeMoviePlayer.h"

#include <atomic>
#include <memory>
#include <string>

class FakeSlideshowSettings : public SlideshowSettings {
public:
    explicit FakeSlideshowSettings(int seconds) : seconds(seconds) {}
    int GetSlideshowTime() override { return seconds.load(); }
    std::atomic<int> seconds;
};

// A fake movie that keeps the text it is given and says where it was made from.
class FolderMovie : public FakeMoviePlayer {
public:
    using FakeMoviePlayer::FakeMoviePlayer;
    ~FolderMovie() override { ++deleted; }
    bool SetText(const std::wstring& value) override
    {
        text = value;
        return true;
    }
    bool AcceptsText() override { return true; }
    std::wstring text;
    static inline std::atomic<int> deleted{0};
};

// Makes FolderMovies for QuickTime files.
class FolderMovieLoader : public MovieLoader {
public:
    FolderMovieLoader() : MovieLoader(MakeFourCC("QT  "), L"fake movie loader") {}
    VisualSource* CreateSource(Path& path) override
    {
        auto* movie = new FolderMovie(path.GetFullPath(), duration, threaded);
        movie->SetPlayMode(mode);
        movie->SetLoader(this);
        last = movie;
        ++created;
        return movie;
    }
    bool Accepts(MediaKind kind) override { return kind == MediaQuickTime; }

    double duration = 2;
    PlayMode mode = PlayModeLoop;
    bool threaded = false;
    int created = 0;
    FolderMovie* last = nullptr; // the newest, not owned
};

struct FolderPlayerFixture : StillsFixture {
    void SetUp() override
    {
        StillsFixture::SetUp();
        FolderMovie::deleted = 0;
        movies = new FolderMovieLoader;
        new FolderPlayerLoader;
        settings = new FakeSlideshowSettings(5);
        SlideshowSettings::Install(settings);
    }
    void TearDown() override
    {
        player.reset();
        SlideshowSettings::Uninstall();
        StillsFixture::TearDown();
    }
    // A movie file for the fake loader; what it holds does not matter.
    void MovieFile(const std::string& name) { WriteBytes(dir.File(name), Bytes{'m', 'o', 'v'}); }
    // The folder player of the test's folder through the service; null when it does not open.
    FolderPlayer* OpenFolder(const std::string& folder = "")
    {
        Path path(Wide(folder.empty() ? dir.Path() : dir.File(folder)));
        player.reset(dynamic_cast<FolderPlayer*>(Service()->CreateSource(path)));
        return player.get();
    }
    double Now() { return TimeService::GetInstance()->GetTime(); }
    // Moves the clock on and steps the folder as the render thread does, on
    // a machine where a file loads in no time.
    void Step(std::uint32_t ms)
    {
        player->WaitForLoadAhead();
        (*clock)->Advance(ms);
        player->Tick(Now(), false);
    }
    // The file name of the visual now shown, or "" without one.
    std::wstring Current()
    {
        VisualSource* visual = player->GetCurrentVisual();
        return visual ? Path(visual->GetPath()).GetFileName() : L"";
    }

    FolderMovieLoader* movies = nullptr;
    FakeSlideshowSettings* settings = nullptr;
    std::unique_ptr<FolderPlayer> player;
};
