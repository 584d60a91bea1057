// The folder player: stills in turn for the slide-show time, movies until
// they meet an end, forever; speed, text and positions reaching the movie it
// shows on the stepping thread; and folders with nothing to play, files that
// go away, sub-folders, links and hidden files.
#include "tests/sources/stills/FolderPlayerFixture.h"

#include "core/FourCC.h"
#include "sources/dshow/DSMoviePlayer.h"
#include "sources/ffmpeg/FFMPEGMovieLoader.h"
#include "tests/support/PlaybackTestClock.h"
#include "tests/support/TestMedia.h"

#include <cmath>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

namespace {

class CountingObserver : public Observer {
public:
    void Update(Observable*, ObservableData*) override { ++updates; }
    int updates = 0;
};

using FolderPlayerTest = FolderPlayerFixture;

// Steps the folder for `seconds` and notes every change of the visual shown:
// its file name and when it came. Steps of 1/8 s keep every time exact.
std::vector<std::pair<std::wstring, double>> Play(FolderPlayerFixture& test, double seconds, std::uint32_t stepMs = 125)
{
    std::vector<std::pair<std::wstring, double>> shown{{test.Current(), test.Now()}};
    const double end = test.Now() + seconds;
    while (test.Now() < end) {
        VisualSource* before = test.player->GetCurrentVisual();
        test.Step(stepMs);
        if (test.player->GetCurrentVisual() != before)
            shown.emplace_back(test.Current(), test.Now());
    }
    return shown;
}

TEST_F(FolderPlayerTest, StillsAlternateForTheSlideshowTimeForever)
{
    struct Case {
        int setting;
        double shownFor;
    };
    for (const Case c : {Case{1, 1}, Case{3, 3}, Case{10, 10}, Case{5, 5}, Case{0, 1}, Case{-3, 1}}) {
        SCOPED_TRACE(c.setting);
        settings->seconds = c.setting;
        Picture("a.png", wxBITMAP_TYPE_PNG);
        Picture("b.jpg", wxBITMAP_TYPE_JPEG);
        ASSERT_NE(OpenFolder(), nullptr);
        CountingObserver rounds;
        player->AddObserver(&rounds);
        ASSERT_TRUE(player->Acquire(true));
        // The engine steps a visual in the frame that starts it.
        player->Tick(Now(), false);
        EXPECT_EQ(player->GetPlayState(), PlayStatePlaying);
        EXPECT_EQ(player->GetDuration(), c.shownFor);

        // A still goes in the step that reaches its time.
        const double period = c.shownFor;
        const auto shown = Play(*this, period * 6 + 0.05);
        ASSERT_EQ(shown.size(), 7u);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].first, i % 2 ? L"b.jpg" : L"a.png") << i;
            if (i > 0) {
                EXPECT_EQ(shown[i].second - shown[i - 1].second, period) << i;
            }
        }
        EXPECT_EQ(rounds.updates, 3) << "once each time the folder starts again";
        EXPECT_NE(player->GetFrame(), nullptr);
        EXPECT_LE(player->GetCurrentTime(), c.shownFor);

        player->Release();
        player->RemoveObserver(&rounds);
        player.reset();
    }
    SlideshowSettings::Uninstall();
    EXPECT_EQ(FolderPlayer::GetSlideshowTime(), 3) << "the preference's default";
}

// The engine steps its visuals on a clock of its own, which starts again at
// 0 each time the engine starts (full screen on and off, a project opened),
// long after the program's clock did: each start counts its still's time
// from its first step, and a still's time shown is that of the steps.
TEST_F(FolderPlayerTest, EachStartCountsItsStillsTimeOnTheStepsClock)
{
    settings->seconds = 3;
    Picture("a.png", wxBITMAP_TYPE_PNG);
    Picture("b.png", wxBITMAP_TYPE_PNG);
    (*clock)->Advance(600000); // ten minutes into the run
    ASSERT_NE(OpenFolder(), nullptr);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(player->Acquire(true));
        (*clock)->Advance(700); // the program's clock runs on beside the steps
        std::vector<std::pair<std::wstring, double>> shown{{Current(), 0}};
        for (double t = 0; t <= 6.5; t += 0.25) {
            player->WaitForLoadAhead();
            player->Tick(t, false);
            if (Current() != shown.back().first)
                shown.emplace_back(Current(), t);
            if (t == 1.5) {
                EXPECT_EQ(player->GetCurrentTime(), 1.5);
            }
        }
        EXPECT_EQ(shown, (std::vector<std::pair<std::wstring, double>>{{L"a.png", 0}, {L"b.png", 3}, {L"a.png", 6}}));
        // Stopped and started again, as the engine does, on a clock at 0 again.
        player->Release();
    }
}

TEST_F(FolderPlayerTest, MoviesHandOverAtTheirFirstWrapOrAtTheirEnd)
{
    for (PlayMode mode : {PlayModeLoop, PlayModeOnce}) {
        SCOPED_TRACE(mode);
        movies->mode = mode;
        movies->duration = 2;
        MovieFile("a.mov");
        Picture("b.png", wxBITMAP_TYPE_PNG);
        ASSERT_NE(OpenFolder(), nullptr);
        ASSERT_TRUE(player->Acquire(true));
        EXPECT_EQ(player->GetDuration(), 2);
        auto* movie = dynamic_cast<FolderMovie*>(player->GetCurrentVisual());
        ASSERT_NE(movie, nullptr);
        EXPECT_EQ(movie->GetReferenceCount(), 1);
        EXPECT_EQ(movie->CountObservers(), 1);

        const auto shown = Play(*this, 3);
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown[1].first, L"b.png");
        // The first step only notes the time; the step that passes 2 s
        // tells the folder, and the next one moves on.
        EXPECT_EQ(shown[1].second - shown[0].second, 2.375);
        EXPECT_EQ(FolderMovie::deleted, 1);
        player->Release();
        player.reset();
        FolderMovie::deleted = 0;
    }
}

TEST_F(FolderPlayerTest, OneMovieRestartsWithANewPlayerEachTimeItEnds)
{
    movies->duration = 1;
    MovieFile("only.mov");
    ASSERT_NE(OpenFolder(), nullptr);
    CountingObserver rounds;
    player->AddObserver(&rounds);
    ASSERT_TRUE(player->Acquire(true));
    const auto shown = Play(*this, 5.2);
    player->WaitForLoadAhead();
    EXPECT_EQ(shown.size(), 5u);
    EXPECT_EQ(movies->created, 6) << "the next one loaded ahead";
    EXPECT_EQ(FolderMovie::deleted, 4);
    EXPECT_EQ(rounds.updates, 4);
    EXPECT_EQ(dynamic_cast<FolderMovie*>(player->GetCurrentVisual())->GetPlayState(), PlayStatePlaying);
    player->RemoveObserver(&rounds);
}

// A real movie through the playback graph, its file cut while it plays and
// so cut when it opens the next time: it still ends, and the folder goes on.
TEST_F(FolderPlayerTest, ACutMovieAmongStillsStillEndsItsTurn)
{
    ScopedPlaybackTestClock graphClock;
    auto* ffmpeg = dynamic_cast<FFMPEGMovieLoader*>(Service()->FindHandler(MakeFourCC("FFMG")));
    ASSERT_TRUE(ffmpeg);
    ffmpeg->SetMpegFamilyOption(true); // H.264 goes to the graph
    const std::string whole = TestMedia::Make(
        "folderh264.avi", {"-f", "lavfi", "-i", TestMedia::LumaRamp(32, 32, 10), "-frames:v", "40", "-c:v", "libx264",
                           "-preset", "ultrafast", "-qp", "4", "-g", "10"});
    ASSERT_FALSE(whole.empty());
    std::filesystem::copy_file(whole, dir.File("b.avi"));
    const std::uintmax_t cut = std::filesystem::file_size(whole) * 2 / 3;
    settings->seconds = 1;
    Picture("a.png", wxBITMAP_TYPE_PNG);
    ASSERT_NE(OpenFolder(), nullptr);
    ASSERT_TRUE(player->Acquire(true));

    std::vector<std::wstring> shown{Current()};
    for (int step = 0; step < 400 && shown.size() < 5; ++step) {
        // The movie's graph runs on its own clock: move it with the steps and
        // let it keep up with the movie's position, or stop where its data ends.
        if (auto* movie = dynamic_cast<DSMoviePlayer*>(player->GetCurrentVisual())) {
            const double picture = std::floor(movie->GetCurrentTime() * 10 + 1e-6) / 10;
            graphClock.Advance(0.125);
            const dshow::PlaybackGraph* graph = movie->GetGraph();
            std::wstring error;
            for (int waited = 0; graph && waited < 20000; waited += 10)
                if (graph->WaitForSampleAt(picture, 10) ||
                    graph->GetStreamEnd(error) != dshow::StreamEnd::None)
                    break;
        }
        VisualSource* before = player->GetCurrentVisual();
        Step(125);
        if (player->GetCurrentVisual() != before) {
            shown.push_back(Current());
            if (shown.size() == 2)
                std::filesystem::resize_file(dir.File("b.avi"), cut);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"a.png", L"b.avi", L"a.png", L"b.avi", L"a.png"}));
    player->Release();
}

TEST_F(FolderPlayerTest, SpeedAndTextReachEveryMovieItStarts)
{
    MovieFile("a.mov");
    MovieFile("b.mov");
    ASSERT_NE(OpenFolder(), nullptr);
    player->SetSpeed(2);
    player->SetText(L"first");
    EXPECT_TRUE(player->AcceptsText());
    ASSERT_TRUE(player->Acquire(true));
    auto* first = dynamic_cast<FolderMovie*>(player->GetCurrentVisual());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSpeed(), 2);
    EXPECT_EQ(first->text, L"first");

    // Sent while it plays: handed on at the next step.
    player->SetSpeed(0.5f);
    player->SetText(L"second");
    EXPECT_EQ(first->text, L"first");
    Step(125);
    EXPECT_EQ(first->GetSpeed(), 0.5f);
    EXPECT_EQ(first->text, L"second");
    EXPECT_EQ(player->GetSpeed(), 0.5f);

    // At half speed the two seconds take four.
    Play(*this, 4.5);
    auto* second = dynamic_cast<FolderMovie*>(player->GetCurrentVisual());
    ASSERT_NE(second, first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetSpeed(), 0.5f);
    EXPECT_EQ(second->text, L"second");
    EXPECT_EQ(Current(), L"b.mov");
}

TEST_F(FolderPlayerTest, PositionsFromAnotherThreadReachTheMovieOnTheSteppingThreadOnly)
{
    movies->threaded = true; // a worker exists, and must not decode beside the stepping thread
    movies->duration = 100;
    MovieFile("a.mov");
    ASSERT_NE(OpenFolder(), nullptr);
    ASSERT_TRUE(player->Acquire(true));
    auto* movie = dynamic_cast<FolderMovie*>(player->GetCurrentVisual());
    ASSERT_NE(movie, nullptr);
    const std::size_t atStart = movie->GetShown().size();

    std::thread sender([&] {
        for (int i = 1; i <= 50; ++i) {
            player->SetPosition(10 + i);
            player->SetPlayState(i % 2 ? PlayStatePaused : PlayStatePlaying);
        }
    });
    for (int i = 0; i < 50; ++i)
        Step(30);
    sender.join();
    Step(30);
    EXPECT_EQ(player->GetCurrentVisual(), movie);

    const auto shown = movie->GetShown();
    ASSERT_GT(shown.size(), atStart);
    bool sawLast = false;
    for (std::size_t i = atStart; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].thread, std::this_thread::get_id()) << "shown at " << shown[i].position;
        sawLast = sawLast || shown[i].position == 60;
    }
    EXPECT_TRUE(sawLast);
    EXPECT_EQ(movie->GetPlayState(), PlayStatePlaying);
    player->Release();
    EXPECT_EQ(movie->GetReferenceCount(), 0);
}

TEST_F(FolderPlayerTest, FoldersWithNothingToPlayDoNotOpen)
{
    std::filesystem::create_directory(dir.File("empty"));
    EXPECT_EQ(OpenFolder("empty"), nullptr);

    std::filesystem::create_directory(dir.File("junk"));
    WriteBytes(dir.File("junk/notes.txt"), Bytes{'h', 'i'});
    WriteBytes(dir.File("junk/broken.jpg"), Bytes{0xFF, 0xD8, 0x00});
    EXPECT_EQ(OpenFolder("junk"), nullptr);
    EXPECT_EQ(logs.messages.size(), 0u) << logs.Text();

    FolderPlayer gone(Path(dir.WideFile("gone")));
    EXPECT_FALSE(gone.Open());
    EXPECT_TRUE(trace->Has(L"Error listing folder content: " + dir.WideFile("gone")));
}

TEST_F(FolderPlayerTest, SubFoldersLinksAndHiddenFilesAreLeftOut)
{
    settings->seconds = 1;
    Picture("a.png", wxBITMAP_TYPE_PNG);
    Picture("c.png", wxBITMAP_TYPE_PNG);
    Picture(".hidden.png", wxBITMAP_TYPE_PNG);
    std::filesystem::create_directory(dir.File("b-folder"));
    Picture("b-folder/inner.png", wxBITMAP_TYPE_PNG);
    std::filesystem::create_directory_symlink(dir.Path(), dir.File("b-self"));
    ASSERT_NE(OpenFolder(), nullptr);
    ASSERT_TRUE(player->Acquire(true));
    const auto shown = Play(*this, 4.5);
    std::vector<std::wstring> names;
    for (const auto& s : shown)
        names.push_back(s.first);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a.png", L"c.png", L"a.png", L"c.png", L"a.png"}));

    std::filesystem::remove(dir.File("a.png"));
    std::filesystem::remove(dir.File("c.png"));
    EXPECT_EQ(OpenFolder(), nullptr) << "hidden files and folders only";
}

TEST_F(FolderPlayerTest, FilesRemovedWhilePlayingKeepTheCurrentPicture)
{
    settings->seconds = 1;
    Picture("a.png", wxBITMAP_TYPE_PNG);
    Picture("b.png", wxBITMAP_TYPE_PNG);
    ASSERT_NE(OpenFolder(), nullptr);
    ASSERT_TRUE(player->Acquire(true));
    // The next picture is loaded ahead: it still shows, and then stays.
    player->WaitForLoadAhead();
    std::filesystem::remove(dir.File("a.png"));
    std::filesystem::remove(dir.File("b.png"));
    const auto shown = Play(*this, 5);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(Current(), L"b.png");
    ASSERT_NE(player->GetFrame(), nullptr);
    EXPECT_EQ(player->GetFrame()->GetWidth(), 16);

    // Stopped and started again, it reads the picture again: it is gone.
    player->Release();
    EXPECT_EQ(player->GetFrame(), nullptr);
    EXPECT_FALSE(player->Acquire(true));
    EXPECT_EQ(player->GetCurrentVisual(), nullptr);
}

} // namespace
