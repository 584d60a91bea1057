// The playback graph's movie player taking every frame of a 1280 by 720
// movie into the picture the texture upload copies, as a deck playing at
// speed 1 takes them: the graph runs on a clock that the benchmark moves on
// one frame at a time, and each frame is grabbed once the graph has it.
// MPEG-4 part 2 in AVI and MPEG-2 in a program stream, the forms the
// program leaves to the graph. "fps" is frames per second of wall time;
// "cpu_ms" the processor time of the whole process per frame, GStreamer's
// decoding and conversion threads included, which is what a playing deck
// costs the machine.
//
// The movies (4 s each) are made by the ffmpeg command on the first run and
// kept in the build folder.
#include "core/Memory.h"
#include "core/text/StringService.h"
#include "core/files/SysFileSystem.h"
#include "core/files/WXWSysFileSystem.h"
#include "sources/dshow/DSMoviePlayer.h"
#include "tests/support/PlaybackTestClock.h"
#include "tests/support/TestMedia.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <string>
#include <vector>

namespace {

constexpr int kRate = 25;
constexpr int kFrames = 4 * kRate;
// Waits for a real streaming thread on a loaded machine.
constexpr int kPatienceMs = 20000;

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void PlayEveryFrame(benchmark::State& state, const std::string& name, const std::vector<std::string>& codec)
{
    Memory::Install(new WXWMemory);
    StringService::Install(new W32StringService);
    SysFileSystem::Install(new WXWSysFileSystem);
    std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25", "-frames:v",
                                  std::to_string(kFrames)};
    args.insert(args.end(), codec.begin(), codec.end());
    const std::string path = TestMedia::Make(name, args);
    {
        ScopedPlaybackTestClock clock;
        DSMoviePlayer player(std::wstring(path.begin(), path.end()), false);
        if (path.empty() || !player.Open()) {
            state.SkipWithError("the movie could not be made or opened");
        } else {
            bool whole = true;
            double processor = 0;
            for (auto _ : state) {
                const double before = ProcessSeconds();
                whole = whole && player.Start() && player.UpdateFrame(kPatienceMs);
                for (int frame = 1; frame < kFrames && whole; ++frame) {
                    clock.Advance(1.0 / kRate);
                    whole = player.GetGraph()->WaitForSampleAt(double(frame) / kRate, kPatienceMs) &&
                            player.UpdateFrame(0);
                }
                player.Stop();
                processor += ProcessSeconds() - before;
            }
            if (!whole)
                state.SkipWithError("a frame did not come");
            const double frames = double(state.iterations()) * kFrames;
            state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
            state.counters["cpu_ms"] = processor * 1000 / frames;
        }
    }
    SysFileSystem::Uninstall();
    StringService::Uninstall();
    Memory::Uninstall();
}

BENCHMARK_CAPTURE(PlayEveryFrame, Mpeg4Avi, std::string("bench-graph-mpeg4-720p.avi"),
                  std::vector<std::string>{"-c:v", "mpeg4", "-q:v", "3"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(PlayEveryFrame, Mpeg2ProgramStream, std::string("bench-graph-mpeg2-720p.mpg"),
                  std::vector<std::string>{"-c:v", "mpeg2video", "-q:v", "3", "-f", "vob"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
