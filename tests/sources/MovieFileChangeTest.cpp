// A movie cut, overwritten or replaced on disk while a deck plays it in a
// loop: every back end names the file in one line, however many passes it
// plays afterwards. A running playback graph that meets the cut end of its
// stream is in DSMoviePlayerTest.
#include "BackEndsFixture.h"

#include "sources/dshow/DSMoviePlayer.h"
#include "sources/ffmpeg/FFMPEGMoviePlayer.h"
#include "sources/vfw/VFWMoviePlayer.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<char>;

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

enum class Change { Cut, Overwritten, Replaced };

struct ChangeCase {
    Change change;
    const char* name;
};
const std::vector<ChangeCase> kEveryChange = {
    {Change::Cut, "cut"}, {Change::Overwritten, "overwritten"}, {Change::Replaced, "replaced"}};

struct MovieFileChangeTest : BackEndsFixture {
    // Plays the movie's copy in a loop on the player, changes the file a
    // second in and plays on for three more passes; the lines that name the
    // change.
    void PlayThroughChange(MoviePlayer& player, const std::string& file, const Bytes& other, Change change,
                           const std::function<void(MoviePlayer&, double)>& step)
    {
        player.SetPlayMode(PlayModeLoop);
        ASSERT_TRUE(player.Start());
        double t = 0;
        step(player, t);
        for (; t < 1.0; t += 0.1)
            step(player, t);
        const Bytes whole = ReadAll(file);
        switch (change) {
        case Change::Cut: std::filesystem::resize_file(file, whole.size() / 3); break;
        case Change::Overwritten: WriteAll(file, other); break;
        case Change::Replaced:
            WriteAll(file + ".new", other);
            ASSERT_EQ(std::rename((file + ".new").c_str(), file.c_str()), 0);
            break;
        }
        for (; t < 1.0 + 3 * player.GetDuration(); t += 0.1)
            step(player, t);
        player.Stop();
    }

    int LinesNaming(const std::wstring& player, const std::string& file) const
    {
        const std::wstring prefix =
            player + L": movie " + Wide(file) + L" was replaced, overwritten or cut while it played";
        int count = 0;
        for (const std::wstring& line : trace->LogLines())
            count += line.rfind(prefix, 0) == 0;
        return count;
    }
};

TEST_F(MovieFileChangeTest, AMovieChangedUnderAPlayingDeckIsNamedOnceByEveryBackEnd)
{
    struct BackEnd {
        const wchar_t* name;
        std::string movie, other;  // the file played and what is written over it
        std::function<std::unique_ptr<MoviePlayer>(const std::string&)> open;
        std::function<void(MoviePlayer&, double)> step;
        std::vector<ChangeCase> changes = kEveryChange;
    };
    const Args mpeg4{"-c:v", "mpeg4", "-q:v", "3"};
    const std::string avi = Movie("change.avi", Ramp(32, 32, 10, 20, mpeg4));
    const std::string otherAvi = Movie("change-other.avi", Ramp(48, 32, 10, 30, mpeg4));
    const auto advance = [](MoviePlayer& player, double t) { player.Advance(t); };
    const std::vector<BackEnd> backEnds = {
        {L"FFMPEG", avi, otherAvi,
         [](const std::string& path) -> std::unique_ptr<MoviePlayer> {
             auto player = std::make_unique<FFMPEGMoviePlayer>(Wide(path), true);
             player->OpenIfNeeded();
             return player;
         },
         advance},
        // Under a clock that does not follow real time the graph is sought
        // to each step's picture, as fast as the test steps: the file is
        // looked at where a pass ends and where a seek's stream stops.
        {L"DirectShow", avi, otherAvi,
         [this](const std::string& path) -> std::unique_ptr<MoviePlayer> {
             (*clock)->followsRealTime = false;
             auto player = std::make_unique<DSMoviePlayer>(Wide(path), false);
             player->OpenIfNeeded();
             return player;
         },
         advance},
        {L"Video for Windows", avi, otherAvi,
         [](const std::string& path) -> std::unique_ptr<MoviePlayer> {
             auto player = std::make_unique<VFWMoviePlayer>(Wide(path));
             player->OpenIfNeeded();
             return player;
         },
         advance},
        {L"QuickTime", H264Movie(), Movie("change-other.mov", Ramp(48, 32, 10, 30, mpeg4)),
         [](const std::string& path) -> std::unique_ptr<MoviePlayer> { return Open(path); },
         [this](MoviePlayer& player, double) { Step(static_cast<QTMoviePlayer&>(player), 100); }},
    };
    for (const BackEnd& backEnd : backEnds) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(backEnd.name)));
        for (const auto& [change, what] : backEnd.changes) {
            SCOPED_TRACE(what);
            TempDir dir;
            const std::string file = dir.File("playing" + std::filesystem::path(backEnd.movie).extension().string());
            WriteAll(file, ReadAll(backEnd.movie));
            auto player = backEnd.open(file);
            ASSERT_TRUE(player->IsOpen());
            PlayThroughChange(*player, file, ReadAll(backEnd.other), change, backEnd.step);
            EXPECT_EQ(LinesNaming(backEnd.name, file), 1) << testing::PrintToString(trace->LogLines());
            player->CloseIfOpen();
        }
    }
}

} // namespace
