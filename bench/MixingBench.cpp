// The whole mix at 640 by 480, rendered off screen: two MJPEG movies, "Invert"
// on deck A, "Motion Blur" on deck B, "Linear Transparency" half way and a
// final "Contrast" that draws (brightness 0.6, contrast 0.2). A timed frame is
// one render pass up to the read-back of its output, which waits for the
// card; the render thread never sleeps.
//
// Two baselines of the same run put the figure in proportion: copying one
// frame's bytes with memcpy, and the ffmpeg command decoding both movies and
// blending them half and half into nothing, timed to its exit. Both are
// frames per second; the counters give the mix's rate and its ratio to each.
#include "engine/headless/HeadlessEngine.h"
#include "platform/win32/Shell.h"
#include "tests/support/MixProjectFiles.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kMovieRate = 25, kMovieSeconds = 10;
constexpr int kFrames = 150;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double MemcpyFramesPerSecond()
{
    const std::size_t bytes = std::size_t(kWidth) * kHeight * 4;
    std::vector<unsigned char> from(bytes, 0x5A), to(bytes);
    constexpr int copies = 500;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < copies; ++i) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    return copies / Seconds(start);
}

// The blended frames per second of ffmpeg over both movies; 0 when it fails.
double FfmpegFramesPerSecond(const std::string& a, const std::string& b)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = win32::SpawnLauncher::Spawn(
        {TestMedia::Command(), "-nostdin", "-hide_banner", "-loglevel", "error", "-i", a, "-i", b, "-filter_complex",
         "[0:v][1:v]blend=all_mode=normal:all_opacity=0.5", "-f", "null", "-"});
    if (child < 0)
        return 0;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    const double seconds = Seconds(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 0;
    return kMovieRate * kMovieSeconds / seconds;
}

void BM_MixTwoMovies(benchmark::State& state)
{
#ifndef PAVO_FFMPEG_COMMAND
    state.SkipWithError("the ffmpeg command was not found: it makes the movies and is the baseline");
    return;
#endif
    const std::string a = MjpegMovie(kWidth, kHeight, kMovieRate, kMovieSeconds, "testsrc2");
    const std::string b = MjpegMovie(kWidth, kHeight, kMovieRate, kMovieSeconds, "testsrc");
    if (a.empty() || b.empty()) {
        state.SkipWithError("the ffmpeg command could not make the movies");
        return;
    }
    TempDir dir;
    MixProject project;
    project.Cell(0, 0).path = a;
    project.Cell(0, 0).effect = "Invert";
    project.Cell(0, 1).path = b;
    project.Cell(0, 1).effect = "Motion Blur";
    const std::string file = dir.File("mix.xml");
    if (!project.Write(file)) {
        state.SkipWithError("cannot write the project");
        return;
    }
    HeadlessOptions options;
    options.project = std::wstring(file.begin(), file.end());
    options.size = IntSize(kWidth, kHeight);
    options.frames = kFrames;
    options.keepPictures = false;
    options.decks[0] = {0, 0};
    options.decks[1] = {0, 1};
    options.transition = L"Linear Transparency";
    options.settings = {{L"MXAB", 0.5f}, {L"FXF1", 0.6f}, {L"FXF2", 0.2f}};

    double passSeconds = 0;
    int passes = 0;
    for (auto _ : state) {
        std::vector<HeadlessFrame> frames;
        std::string error;
        if (HeadlessEngine::Render(options, frames, error) != HeadlessResult::Ok) {
            state.SkipWithError(error.c_str());
            return;
        }
        // The first frame has no pass of its own to time.
        for (std::size_t i = 1; i < frames.size(); ++i)
            passSeconds += frames[i].passSeconds;
        passes += int(frames.size()) - 1;
    }
    const double mix = passes > 0 && passSeconds > 0 ? passes / passSeconds : 0;
    const double copy = MemcpyFramesPerSecond();
    const double ffmpeg = FfmpegFramesPerSecond(a, b);
    if (ffmpeg <= 0) {
        state.SkipWithError("the ffmpeg command failed to decode and blend the movies");
        return;
    }
    state.counters["frames_per_second"] = mix;
    state.counters["memcpy_frames_per_second"] = copy;
    state.counters["ffmpeg_frames_per_second"] = ffmpeg;
    state.counters["ratio_to_memcpy"] = mix / copy;
    state.counters["ratio_to_ffmpeg"] = mix / ffmpeg;
}

} // namespace

BENCHMARK(BM_MixTwoMovies)->Iterations(1)->Unit(benchmark::kMillisecond);
