// Frames per second of the FFmpeg movie player decoding and converting
// every frame of a 1280 by 720 movie, in order, as a deck playing at speed
// 1 asks for them, into the 32-bit picture the texture upload copies: MPEG-4
// part 2 and Motion JPEG straight from their planes, RGB HuffYUV through
// FFmpeg's converter. Next to
// each, the ffmpeg command decodes and converts the same file on one
// thread (the player's worker is one thread) in the same run; "ratio" is
// the player's rate over the command's.
//
// The movies (2 s each; the HuffYUV one is about 47 MB) are made by the
// ffmpeg command on the first run and kept in the build folder.
#include "core/text/StringService.h"
#include "core/files/SysFileSystem.h"
#include "core/files/WXWSysFileSystem.h"
#include "sources/ffmpeg/FFMPEGMoviePlayer.h"
#include "tests/support/TestMedia.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 50;  // 2 s at 25 frames per second
constexpr double kFrameTime = 0.04;

using Clock = std::chrono::steady_clock;

std::string MakeMovie(const std::string& name, const std::vector<std::string>& codec)
{
    std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25", "-frames:v",
                                  std::to_string(kFrames)};
    args.insert(args.end(), codec.begin(), codec.end());
    return TestMedia::Make(name, args);
}

// The command reads the movie this many times over, so that its start-up
// weighs little against the decoding.
constexpr int kCommandLoops = 10;

// Seconds per pass of the ffmpeg command decoding and converting every frame
// with the player's scaler.
double CommandSeconds(const std::string& path, const char* pixelFormat)
{
    const Clock::time_point start = Clock::now();
    if (!TestMedia::Run(TestMedia::Command(),
                        {"-nostdin", "-loglevel", "error", "-threads", "1", "-stream_loop",
                         std::to_string(kCommandLoops - 1), "-i", path, "-an", "-sws_flags", "fast_bilinear",
                         "-pix_fmt", pixelFormat, "-f", "null", "-"}))
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count() / kCommandLoops;
}

void DecodeEveryFrame(benchmark::State& state, const std::string& name, const std::vector<std::string>& codec,
                      const char* pixelFormat)
{
    StringService::Install(new W32StringService);
    SysFileSystem::Install(new WXWSysFileSystem);
    const std::string path = MakeMovie(name, codec);
    const double command = path.empty() ? -1 : CommandSeconds(path, pixelFormat);
    {
        FFMPEGMoviePlayer player(std::wstring(path.begin(), path.end()), true);
        if (command <= 0 || !player.Open() || !player.Start()) {
            state.SkipWithError("the movie could not be made, opened or started");
        } else {
            const Clock::time_point start = Clock::now();
            for (auto _ : state)
                for (int frame = 0; frame < kFrames; ++frame)
                    player.ShowFrameAt(frame * kFrameTime);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            const double frames = double(state.iterations()) * kFrames;
            state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
            state.counters["ffmpeg_fps"] = kFrames / command;
            state.counters["ratio"] = (frames / seconds) / (kFrames / command);
            player.Stop();
        }
    }
    SysFileSystem::Uninstall();
    StringService::Uninstall();
}

BENCHMARK_CAPTURE(DecodeEveryFrame, Mpeg4ToBgra, std::string("bench-mpeg4-720p.avi"),
                  std::vector<std::string>{"-c:v", "mpeg4", "-q:v", "3"}, "bgra")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(DecodeEveryFrame, MjpegToBgra, std::string("bench-mjpeg-720p.avi"),
                  std::vector<std::string>{"-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p"}, "bgra")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(DecodeEveryFrame, HuffyuvToBgra, std::string("bench-huffyuv-720p.avi"),
                  std::vector<std::string>{"-c:v", "huffyuv", "-pix_fmt", "rgb24"}, "bgra")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
