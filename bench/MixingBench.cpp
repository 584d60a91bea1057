// The whole mix at 640 by 480, 1280 by 720 and 1920 by 1080, rendered off screen: two
// MJPEG movies, "Invert" on deck A, "Motion Blur" on deck B, "Linear
// Transparency" half way and a final "Contrast" that draws (brightness 0.6,
// contrast 0.2). A timed frame is one render pass up to the read-back of its
// output, which starts that frame's and takes the one before, finished by
// the card meanwhile (the last frame is waited for); the render thread never
// sleeps.
//
// Per frame it reports what the device was asked to do (full-target draws,
// clears, copy passes, read-backs) and the milliseconds. Four baselines of
// the same run put the rate in proportion, each as frames per second:
// - the bound: as many full-target passes in raw GL as the mix drew, one
//   upload and one read-back of a frame, plus the decoding of both movies by
//   the ffmpeg command (per frame, timed to its exit);
// - copying one frame's bytes with memcpy;
// - the ffmpeg command running the mix's own stages over both movies, timed
//   to its exit: decoding, conversion to 32-bit RGB, the negative of A, B's
//   blur and its burn with the mix's weights, the cross-fade and the
//   contrast (the fair equal of the mix);
// - the ffmpeg command decoding both movies and blending their YUV planes
//   half and half, with no conversion and no effect, timed to its exit;
// - a GStreamer pipeline of Debian's plugins doing the same stages, run in
//   this process and timed at steady state, its start left out as the mix's
//   is: both movies decoded and converted on threads of their own, frei0r's
//   invert on A and its temporal blur on B, the compositor's cross-fade and
//   the video balance's contrast (the equal an artist would script instead).
//
// Beside the benchmark scene, three more scenes, each with its peers
// running the same stages: the scene under a master effect at full mix,
// pointwise ("Invert": negate, frei0r's invert) or geometry ("Mirror" at
// its middle: the picture at half size four times, mirrored about the
// middle; ffmpeg draws exactly that, GStreamer's mirror reflects one half
// onto the other), and the scene with one pass more on each deck: "Mirror"
// on both decks in place of their pointwise effects.
#include "engine/offscreen/HeadlessEngine.h"
#include "platform/d3d9/EglContext.h"
#include "platform/win32/Shell.h"
#include "tests/support/MixProjectFiles.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <gst/gst.h>

#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kMovieRate = 25, kMovieSeconds = 10;
constexpr int kFrames = 150;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double MemcpyFramesPerSecond(int width, int height)
{
    const std::size_t bytes = std::size_t(width) * height * 4;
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

// The frames per second of the ffmpeg command over both movies, each frame
// counted once per movie pair; 0 when it fails.
double FfmpegFramesPerSecond(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {TestMedia::Command(), "-nostdin", "-hide_banner", "-loglevel", "error"});
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = win32::SpawnLauncher::Spawn(arguments);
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

double YuvBlendFramesPerSecond(const std::string& a, const std::string& b)
{
    return FfmpegFramesPerSecond(
        {"-i", a, "-i", b, "-filter_complex", "[0:v][1:v]blend=all_mode=normal:all_opacity=0.5", "-f", "null", "-"});
}

// The mix's controls, as the engine and the ffmpeg graph both read them.
struct MixSettings {
    float blur = 0.5f, burn = 0.5f;             // deck B's "Motion Blur"
    float position = 0.5f;                      // the cross-fade
    float brightness = 0.6f, contrast = 0.2f;   // the final "Contrast"
};

// The scenes, by the benchmark's third argument.
enum Scene : int { kBenchScene = 0, kMasterInvert = 1, kMasterMirror = 2, kMirrorOnDecks = 3 };

// The picture at half size four times, mirrored about the middle, as
// "Mirror" draws it at (0.5, 0.5): from the input label into the output.
std::string MirrorGraph(const std::string& in, const std::string& out)
{
    return "[" + in + "]scale=iw/2:ih/2,split=4[" + in + "n][" + in + "h][" + in + "v][" + in + "hv];[" + in +
           "h]hflip[" + in + "h2];[" + in + "v]vflip[" + in + "v2];[" + in + "hv]hflip,vflip[" + in + "hv2];[" +
           in + "v2][" + in + "hv2]hstack[" + in + "top];[" + in + "n][" + in + "h2]hstack[" + in + "bottom];[" +
           in + "top][" + in + "bottom]vstack[" + out + "];";
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// The ffmpeg filter graph of the mix's stages, each in the filter that does
// it: negate for "Invert"; for "Motion Blur" the blend of the new picture
// into the running one (ffmpeg has no filter that feeds its output back, so
// tmix weighs the last two pictures with the accumulator's weights: the same
// arithmetic per pixel) and the burn of that and the live picture; mix for
// the linear cross-fade and a look-up table for the contrast.
std::string SameStagesGraph(const MixSettings& s, Scene scene)
{
    const double take = (1.0 - s.blur) * 0.5 + 0.01;
    const double shown = 1.0 + s.blur * s.burn, live = s.burn * s.blur * 0.25;
    const double offset = s.brightness - 0.5 - 0.5 * s.contrast;
    const std::string level = "clip((val/255+" + Number(offset) + ")*" + Number(1.0 + s.contrast) + "*255,0,255)";
    std::string decks;
    if (scene == kMirrorOnDecks)
        decks = "[0:v]format=bgra[a0];" + MirrorGraph("a0", "a") + "[1:v]format=bgra[b0];" + MirrorGraph("b0", "b");
    else
        decks = "[0:v]format=bgra,negate[a];"
                "[1:v]format=bgra,split[b0][b1];"
                "[b0]tmix=frames=2:weights='" + Number(1.0 - take) + " " + Number(take) + "':scale=1[blurred];"
                "[blurred][b1]mix=inputs=2:weights='" + Number(shown) + " " + Number(live) + "':scale=1[b];";
    const std::string fade =
        "[a][b]mix=inputs=2:weights='" + Number(1.0 - s.position) + " " + Number(s.position) + "':scale=1";
    std::string master;
    if (scene == kMasterInvert)
        master = fade + ",negate[m];";
    else if (scene == kMasterMirror)
        master = fade + "[f];" + MirrorGraph("f", "m");
    else
        master = fade + "[m];";
    return decks + master + "[m]lutrgb=r='" + level + "':g='" + level + "':b='" + level + "'";
}

double SameStagesFramesPerSecond(const std::string& a, const std::string& b, const MixSettings& settings, Scene scene)
{
    return FfmpegFramesPerSecond(
        {"-i", a, "-i", b, "-filter_complex", SameStagesGraph(settings, scene), "-f", "null", "-"});
}

double DecodeFramesPerSecond(const std::string& a, const std::string& b)
{
    return FfmpegFramesPerSecond({"-i", a, "-i", b, "-map", "0:v", "-map", "1:v", "-f", "null", "-"});
}

// Frames the GStreamer pipeline delivers before its timing starts: its
// start, the filling of its queues and the first negotiation.
constexpr int kGStreamerWarmUpFrames = 10;

// The pipeline of the mix's stages in GStreamer: each movie demuxed and
// decoded, converted for frei0r's filters, then the compositor's blend of B
// at half over A and the video balance's contrast, into a sink that neither
// waits for the clock nor copies.
std::string GStreamerGraph(const std::string& a, const std::string& b, const MixSettings& s, Scene scene)
{
    const auto movie = [](const std::string& file, const char* filter, const char* pad) {
        return "filesrc location=\"" + file + "\" ! avidemux ! jpegdec ! videoconvert ! " + filter +
               " ! queue ! mix." + pad + " ";
    };
    const bool mirrors = scene == kMirrorOnDecks;
    const char* master = scene == kMasterInvert   ? " ! videoconvert ! frei0r-filter-invert0r"
                         : scene == kMasterMirror ? " ! videoconvert ! mirror"
                                                  : "";
    return movie(a, mirrors ? "mirror" : "frei0r-filter-invert0r", "sink_0") +
           movie(b, mirrors ? "mirror" : "frei0r-filter-baltan", "sink_1") + "compositor name=mix sink_1::alpha=" +
           Number(s.position) + master + " ! videobalance contrast=" +
           Number(1.0 + s.contrast) + " brightness=" + Number(s.brightness - 0.5) +
           " ! fakesink name=out sync=false signal-handoffs=true";
}

// The steady-state frames per second of that pipeline over both movies;
// 0 when it cannot be built (a plugin missing) or fails.
double GStreamerSameStagesFramesPerSecond(const std::string& a, const std::string& b, const MixSettings& settings,
                                          Scene scene)
{
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return 0;
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(GStreamerGraph(a, b, settings, scene).c_str(), &error);
    if (error || !pipeline) {
        if (error)
            std::fprintf(stderr, "MixingBench: no GStreamer pipeline: %s\n", error->message);
        g_clear_error(&error);
        if (pipeline)
            gst_object_unref(pipeline);
        return 0;
    }
    // Streaming thread: the time of the last warm-up frame and of the last.
    struct Arrivals {
        std::mutex lock;
        int frames = 0;
        std::chrono::steady_clock::time_point first, last;
    } arrivals;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer data) {
                         auto& seen = *static_cast<Arrivals*>(data);
                         const auto now = std::chrono::steady_clock::now();
                         std::lock_guard<std::mutex> lock(seen.lock);
                         if (++seen.frames == kGStreamerWarmUpFrames)
                             seen.first = now;
                         seen.last = now;
                     }),
                     &arrivals);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message =
        gst_bus_timed_pop_filtered(bus, 300 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool finished = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    std::lock_guard<std::mutex> lock(arrivals.lock);
    const int timed = arrivals.frames - kGStreamerWarmUpFrames;
    const double seconds = std::chrono::duration<double>(arrivals.last - arrivals.first).count();
    return finished && timed > 0 && seconds > 0 ? timed / seconds : 0;
}

GLuint Program()
{
    static const char* vs = "#version 450\n"
                            "out vec2 uv;\n"
                            "void main(){vec2 p=vec2((gl_VertexID&1)*4-1,(gl_VertexID&2)*2-1);"
                            "uv=p*0.5+0.5;gl_Position=vec4(p,0,1);}\n";
    static const char* fs = "#version 450\n"
                            "layout(binding=0) uniform sampler2D picture;\n"
                            "in vec2 uv; out vec4 colour;\n"
                            "void main(){colour=texture(picture,uv).bgra;}\n";
    const GLuint program = glCreateProgram();
    for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    return program;
}

// Frames per second of `passes` full-target draws in raw GL, each sampling
// the last target, after one upload of a frame and before its read-back;
// 0 when GL cannot be had.
double RawGlFramesPerSecond(int width, int height, int passes)
{
    d3d9::EglContext context;
    if (!context.Create(0, false, false) || !context.MakeCurrent())
        return 0;
    const std::size_t bytes = std::size_t(width) * height * 4;
    std::vector<unsigned char> picture(bytes, 0x5A), read(bytes);
    GLuint textures[3], framebuffers[2], vertexArray;
    glCreateTextures(GL_TEXTURE_2D, 3, textures);
    for (GLuint texture : textures) {
        glTextureStorage2D(texture, 1, GL_RGBA8, width, height);
        glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glCreateFramebuffers(2, framebuffers);
    for (int i = 0; i < 2; ++i)
        glNamedFramebufferTexture(framebuffers[i], GL_COLOR_ATTACHMENT0, textures[i + 1], 0);
    glCreateVertexArrays(1, &vertexArray);
    const GLuint program = Program();
    glUseProgram(program);
    glBindVertexArray(vertexArray);
    glViewport(0, 0, width, height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const auto frame = [&] {
        glTextureSubImage2D(textures[0], 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, picture.data());
        GLuint last = textures[0];
        for (int pass = 0; pass < passes; ++pass) {
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[pass & 1]);
            glBindTextureUnit(0, last);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            last = textures[1 + (pass & 1)];
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGetTextureSubImage(last, 0, 0, 0, 0, width, height, 1, GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(bytes),
                             read.data());
        benchmark::DoNotOptimize(read.data());
    };
    frame();
    constexpr int frames = 60;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        frame();
    const double rate = frames / Seconds(start);
    glDeleteProgram(program);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteFramebuffers(2, framebuffers);
    glDeleteTextures(3, textures);
    d3d9::EglContext::ReleaseCurrent();
    return rate;
}

void BM_MixTwoMovies(benchmark::State& state)
{
#ifndef PAVO_FFMPEG_COMMAND
    state.SkipWithError("the ffmpeg command was not found: it makes the movies and is the baseline");
    return;
#endif
    const int width = int(state.range(0)), height = int(state.range(1));
    const Scene scene = Scene(state.range(2));
    const std::string a = MjpegMovie(width, height, kMovieRate, kMovieSeconds, "testsrc2");
    const std::string b = MjpegMovie(width, height, kMovieRate, kMovieSeconds, "testsrc");
    if (a.empty() || b.empty()) {
        state.SkipWithError("the ffmpeg command could not make the movies");
        return;
    }
    TempDir dir;
    MixProject project;
    project.Cell(0, 0).path = a;
    project.Cell(0, 0).effect = scene == kMirrorOnDecks ? "Mirror" : "Invert";
    project.Cell(0, 1).path = b;
    project.Cell(0, 1).effect = scene == kMirrorOnDecks ? "Mirror" : "Motion Blur";
    const MixSettings settings;
    project.Cell(0, 1).fxParam1 = settings.blur;
    project.Cell(0, 1).fxParam2 = settings.burn;
    const std::string file = dir.File("mix.xml");
    if (!project.Write(file)) {
        state.SkipWithError("cannot write the project");
        return;
    }
    HeadlessOptions options;
    options.project = std::wstring(file.begin(), file.end());
    options.size = IntSize(width, height);
    options.frames = kFrames;
    options.keepPictures = false;
    options.decks[0] = {0, 0};
    options.decks[1] = {0, 1};
    options.transition = L"Linear Transparency";
    options.settings = {
        {L"MXAB", settings.position}, {L"FXF1", settings.brightness}, {L"FXF2", settings.contrast}};
    if (scene == kMasterInvert || scene == kMasterMirror) {
        options.masterEffect = scene == kMasterInvert ? L"Invert" : L"Mirror";
        options.settings.insert(options.settings.end(),
                                {{L"MASTER_FX", 1}, {L"FXMM", 1}, {L"FXM1", 0.5f}, {L"FXM2", 0.5f}});
    }

    double passSeconds = 0;
    int passes = 0;
    HeadlessWork work;
    for (auto _ : state) {
        std::vector<HeadlessFrame> frames;
        std::string error;
        if (HeadlessEngine::Render(options, frames, error) != HeadlessResult::Ok) {
            state.SkipWithError(error.c_str());
            return;
        }
        // The first frame has no pass of its own to time.
        for (std::size_t i = 1; i < frames.size(); ++i) {
            passSeconds += frames[i].passSeconds;
            work.fullTargetDraws += frames[i].work.fullTargetDraws;
            work.clears += frames[i].work.clears;
            work.copies += frames[i].work.copies;
            work.readBacks += frames[i].work.readBacks;
        }
        passes += int(frames.size()) - 1;
    }
    if (passes <= 0 || passSeconds <= 0) {
        state.SkipWithError("no frame was timed");
        return;
    }
    const double perFrame = 1.0 / passes;
    const double draws = double(work.fullTargetDraws) * perFrame;
    const double mix = passes / passSeconds;
    const double copy = MemcpyFramesPerSecond(width, height);
    const double stages = SameStagesFramesPerSecond(a, b, settings, scene);
    const double blend = YuvBlendFramesPerSecond(a, b);
    const double decode = DecodeFramesPerSecond(a, b);
    const double gstreamer = GStreamerSameStagesFramesPerSecond(a, b, settings, scene);
    const double gl = RawGlFramesPerSecond(width, height, int(std::lround(draws)));
    if (stages <= 0 || blend <= 0 || decode <= 0) {
        state.SkipWithError("the ffmpeg command failed to decode the movies");
        return;
    }
    if (gstreamer <= 0) {
        state.SkipWithError("the GStreamer pipeline of the same stages failed (gstreamer1.0-plugins-bad, frei0r-plugins)");
        return;
    }
    if (gl <= 0) {
        state.SkipWithError("no OpenGL context for the raw passes");
        return;
    }
    const double bound = 1.0 / (1.0 / gl + 1.0 / decode);
    state.counters["full_target_draws"] = draws;
    state.counters["clears"] = double(work.clears) * perFrame;
    state.counters["copies"] = double(work.copies) * perFrame;
    state.counters["read_backs"] = double(work.readBacks) * perFrame;
    state.counters["ms_per_frame"] = 1000.0 / mix;
    state.counters["frames_per_second"] = mix;
    state.counters["bound_frames_per_second"] = bound;
    state.counters["memcpy_frames_per_second"] = copy;
    state.counters["ffmpeg_same_stages_frames_per_second"] = stages;
    state.counters["ffmpeg_yuv_blend_frames_per_second"] = blend;
    state.counters["gstreamer_same_stages_frames_per_second"] = gstreamer;
    state.counters["ratio_to_bound"] = mix / bound;
    state.counters["ratio_to_memcpy"] = mix / copy;
    state.counters["ratio_to_ffmpeg_same_stages"] = mix / stages;
    state.counters["ratio_to_ffmpeg_yuv_blend"] = mix / blend;
    state.counters["ratio_to_gstreamer_same_stages"] = mix / gstreamer;
}

} // namespace

// Arguments: width, height and the scene; each size's scenes in turn.
BENCHMARK(BM_MixTwoMovies)
    ->Apply([](benchmark::internal::Benchmark* rows) {
        for (const auto& [width, height] : {std::pair{640, 480}, {1280, 720}, {1920, 1080}})
            for (const int scene : {kBenchScene, kMasterInvert, kMasterMirror, kMirrorOnDecks})
                rows->Args({width, height, scene});
    })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
