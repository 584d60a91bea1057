// The command-line tools run as a user runs them: what they print and the
// exit status for help, bad arguments, bad files, a full disk and success.
#include "effects/offscreen/HarnessPicture.h"
#include "tests/support/ClickTracks.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMedia.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves the declaration of environ to the program. It is handed to each tool started, so a
// variable set in the test reaches the tool.
extern char** environ;

namespace {

// A status of -1 means that the program could not be started.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Runs the program with the arguments in the test's folder, so that what it
// writes there goes with the folder; standard output goes to `output`.
ToolRun RunTool(const TempDir& dir, const char* program, const std::vector<std::string>& arguments,
            const std::string& output = "")
{
    // Runs in the same folder share the names "out" and "err", and each run truncates them, so the
    // text of a run has to be read before the next one starts.
    const std::string out = output.empty() ? dir.File("out") : output, err = dir.File("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions are carried out in the child in the order they were added, so the folder is
    // changed before the streams are opened.
    posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
    // A tool that reads standard input gets the end of the file at once instead of waiting for a
    // terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn asks for pointers to non-const characters but does not change the strings. They
    // still belong to the caller's arguments, which outlive the call.
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    // The argument list has no count of its own; the null pointer ends it.
    argv.push_back(nullptr);
    ToolRun run;
    pid_t pid;
    if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // Waits without a time limit, so a tool that hangs also hangs the test. Once it returns,
        // the tool has ended and its output can be read in full.
        waitpid(pid, &status, 0);
        // A tool ended by a signal gets 128 plus the signal's number, as in a shell: signal 11
        // gives 139. A crash therefore cannot pass for the statuses 1 and 2 that the tests expect
        // of a refusal.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // A file that cannot be opened reads as an empty string.
    const auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // Output sent elsewhere is not read back: /dev/full yields zero bytes without end, and reading
    // it would never finish.
    if (output.empty())
        run.out = read(out);
    run.err = read(err);
    return run;
}

// Appends the low 16 bits, low byte first as RIFF files want it: 44100, which is 0xAC44, becomes
// 44 AC. Higher bits are dropped.
void Put16(std::vector<unsigned char>& b, unsigned v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
// The low half goes first, so 44100 becomes 44 AC 00 00.
void Put32(std::vector<unsigned char>& b, std::uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A 16-bit PCM file of `frames` frames of a click every half second,
// after `padding` bytes of empty chunks.
std::vector<unsigned char> Wav(std::uint32_t rate, unsigned channels, std::uint32_t frames, std::size_t padding = 0)
{
    // The RIFF length in bytes 4 to 7 stays 0. The files expected to succeed have it too, so the
    // tool must not insist on a true length.
    std::vector<unsigned char> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    // The format chunk is 16 bytes long: format 1 for PCM, channels, rate, bytes a second, bytes a
    // frame and bits a sample.
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, channels);
    Put32(b, rate);
    // Extreme arguments wrap here without harm to the test: a rate of 4294967295 gives 4294967294
    // bytes a second, and 65535 channels give 131070 bytes a frame, stored as 65534.
    Put32(b, rate * channels * 2);
    Put16(b, channels * 2);
    Put16(b, 16);
    // Each chunk is a name and a length of 0, eight bytes in all; a remainder of the padding below
    // eight is left out.
    for (std::size_t i = 0; i + 8 <= padding; i += 8)
        b.insert(b.end(), {'p', 'a', 'd', ' ', 0, 0, 0, 0});
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, frames * channels * 2);
    // A click is 64 frames of 20000; at 22050 Hz one starts at frames 0, 11025, 22050 and so on.
    // The remainder needs a rate of at least 2, so a file with a rate of 0 may only be asked for
    // with 0 frames.
    for (std::uint32_t f = 0; f < frames; ++f)
        for (unsigned c = 0; c < channels; ++c)
            Put16(b, f % (rate / 2) < 64 ? 20000 : 0);
    return b;
}

// The stream is a temporary that closes at the end of the statement, so the file is complete
// before a tool opens it. An existing file is replaced.
void Write(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

TEST(Tools, BeatTrackAnswersEachKindOfInputWithItsStatus)
{
    TempDir dir;
    Write(dir.File("good.wav"), Wav(22050, 2, 22050 * 3));
    // 16 MiB of padding puts about two million empty chunks before the samples, which the tool has
    // to step over to find them.
    Write(dir.File("padded.wav"), Wav(22050, 1, 22050 * 2, 16u << 20));
    // The largest rate that the 32-bit field can hold.
    Write(dir.File("fast.wav"), Wav(4294967295u, 1, 1024));
    Write(dir.File("wide.wav"), Wav(44100, 65535, 2));
    Write(dir.File("silent.wav"), Wav(44100, 0, 2));
    Write(dir.File("still.wav"), Wav(0, 1, 0));
    Write(dir.File("text.wav"), {'h', 'e', 'l', 'l', 'o'});
    mkdir(dir.File("folder").c_str(), 0700);
    // Opening a pipe that has no writer blocks a reader, so the tool has to see what it is before
    // it opens it in the usual way, or this test would hang.
    mkfifo(dir.File("pipe").c_str(), 0600);
    // The number after "tempo" is a time in seconds, not the tempo: the file of 3 s has to reach a
    // line at 2 point something, the one of 2 s a line at 1 point something.
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* part;  // of standard output when the status is 0, else of standard error
    } cases[] = {
        {{dir.File("good.wav")}, 0, "tempo 2."},
        {{dir.File("padded.wav")}, 0, "tempo 1."},
        {{"--help"}, 0, "usage: pavo-beat-track FILE.wav"},
        {{}, 2, "missing argument"},
        {{"--speed", dir.File("good.wav")}, 2, "unknown option '--speed'"},
        {{dir.File("good.wav"), dir.File("good.wav")}, 2, "unexpected argument"},
        {{dir.File("none.wav")}, 2, "No such file"},
        {{dir.File("folder")}, 2, "is a folder"},
        {{dir.File("pipe")}, 2, "not a regular file"},
        {{dir.File("fast.wav")}, 2, "implausible"},
        {{dir.File("wide.wav")}, 2, "implausible channel count: 65535"},
        {{dir.File("silent.wav")}, 2, "the format chunk names 0 channels"},
        {{dir.File("still.wav")}, 2, "the format chunk names a sample rate of 0"},
        {{dir.File("text.wav")}, 2, "not a RIFF WAVE file"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(dir, PAVO_BEAT_TRACK, c.arguments);
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.part), std::string::npos) << run.out << run.err;
    }
    // Every write to /dev/full fails as on a full disk. The input is good, so the status is 1 and
    // not the 2 of bad input.
    const ToolRun full = RunTool(dir, PAVO_BEAT_TRACK, {dir.File("good.wav")}, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("cannot write the output"), std::string::npos) << full.err;
}

TEST(Tools, BeatTrackPrintsThePlayedTempoOfDrumTracks)
{
    // 30 s of kicks and off-beat hi-hats: from 10 s on, every "tempo" and
    // "beat" line gives the tempo played, also at the edges of the fold.
    TempDir dir;
    for (double bpm : {90.0, 128.0, 160.0, 170.0}) {
        SCOPED_TRACE(bpm);
        DrumRecipe recipe;
        recipe.bpm = bpm;
        const std::string wav = dir.File("drums.wav");
        Write(wav, WavBytes(MakeDrumTrack(recipe).samples, 44100));
        const ToolRun run = RunTool(dir, PAVO_BEAT_TRACK, {wav});
        ASSERT_EQ(run.status, 0) << run.err;
        std::istringstream lines(run.out);
        std::string kind;
        int checked = 0;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            double seconds = 0.0, tempo = 0.0;
            // Lines that are not a word and two numbers are passed over, as are the first 10 s, in
            // which the tempo may still be settling.
            if (!(words >> kind >> seconds >> tempo) || seconds < 10.0)
                continue;
            ++checked;
            // The tolerance is far too narrow for half or double the tempo to pass, such as 180
            // for 90.
            EXPECT_NEAR(tempo, bpm, 1.5) << line;
        }
        // The 20 s that count hold bpm / 3 beats, and 0.3 * bpm asks for nine tenths of them. At
        // 90 bpm that is 27 of 30 beats and 20 tempo lines, 47 in all. It also keeps the test from
        // passing when no line was checked.
        EXPECT_GE(checked, 20 + 0.3 * bpm) << "a tempo line a second and a beat line for most beats";
    }
}

TEST(Tools, MidiPortsTakesNoArgumentsButHelp)
{
    TempDir dir;
    const ToolRun list = RunTool(dir, PAVO_MIDI_PORTS, {});
    EXPECT_EQ(list.status, 0) << list.err;
    // The text looked for stops before the count, so the test holds whatever ports the machine
    // has.
    EXPECT_NE(list.out.find("MIDI inputs ("), std::string::npos) << list.out;
    const ToolRun help = RunTool(dir, PAVO_MIDI_PORTS, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: pavo-midi-ports"), std::string::npos) << help.out;
    // One unknown option and one stray operand; both have to be named in the message, with nothing
    // listed first.
    for (const char* bad : {"--all", "hw:1"}) {
        const ToolRun run = RunTool(dir, PAVO_MIDI_PORTS, {bad});
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_NE(run.err.find(bad), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    EXPECT_EQ(RunTool(dir, PAVO_MIDI_PORTS, {}, "/dev/full").status, 1);
}

TEST(Tools, VisualProbeDescribesAMovieAndWritesItsPicturesAsRgb)
{
    TempDir dir;
    const std::string movie = TestMedia::Make(
        "probe.avi", {"-f", "lavfi", "-i", TestMedia::LumaRamp(32, 16, 10), "-frames:v", "20", "-c:v", "mpeg4"});
    ASSERT_FALSE(movie.empty());
    // The option sends MPEG-4 to the FFMPEG player; without it the same kind of file goes to
    // DirectShow, as the test of the loader settings shows.
    const ToolRun run = RunTool(dir, PAVO_VISUAL_PROBE, {"--mpeg-family", movie, "0.5", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* line : {"loader: FFMPEG Movie Loader (FFMG)\n", "player: FFMPEG Player\n", "info: mpeg4\n",
                             "size: 32x16\n", "duration: 2.040 s\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << " missing from:\n" << run.out;
    const std::string name = movie.substr(movie.rfind('/') + 1);
    for (const char* time : {"0.5", "1"}) {
        std::ifstream png(dir.File(name + "@" + time + ".png"), std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
        // A PNG starts with 8 bytes of signature, 8 of chunk length and name, 4 each of width and
        // height and 1 of bit depth, so the colour type is byte 25. The size is checked first to
        // keep that index in range; a missing picture reads as no bytes.
        ASSERT_GT(bytes.size(), 26u) << time;
        EXPECT_EQ(bytes[1], 'P');
        EXPECT_EQ(bytes[25], 2) << "colour type: RGB without alpha";
    }
}

// The probe opens a file on the back end the program sends it to: the
// program's loader settings unless told otherwise, the QuickTime sound
// preference read from the preferences given (a QuickTime file with sound
// then goes to the QuickTime player), and it says which back end took it.
TEST(Tools, VisualProbeOpensFilesWithTheProgramsLoaderSettings)
{
    TempDir dir;
    const std::string mpeg4 = TestMedia::Make(
        "probe.avi", {"-f", "lavfi", "-i", TestMedia::LumaRamp(32, 16, 10), "-frames:v", "20", "-c:v", "mpeg4"});
    const std::string sound =
        TestMedia::Make("probe-sound.mov", {"-f", "lavfi", "-i", TestMedia::LumaRamp(32, 16, 10), "-f", "lavfi", "-i",
                                            "sine=d=2", "-frames:v", "20", "-c:v", "mjpeg", "-q:v", "3",
                                            "-pix_fmt", "yuvj420p", "-c:a", "pcm_s16le"});
    ASSERT_FALSE(mpeg4.empty());
    ASSERT_FALSE(sound.empty());
    const std::string wanted = dir.File("sound-wanted.xml");
    std::ofstream(wanted) << "<PAVO_Preferences><DATA QTSOUND=\"1\" /></PAVO_Preferences>";
    const std::string defaults = "QuickTime sound off (the program's defaults)\n";
    struct Case {
        std::vector<std::string> options;
        std::string movie;
        std::string loaders, loader, player;
    };
    // The cases come in pairs on one movie, so that within a pair only the options can change the
    // back end: the first two turn the MPEG-family option on, the last two the QuickTime sound.
    const Case cases[] = {
        {{}, mpeg4, "MPEG-family option off, " + defaults, "Direct Show Movie Loader (DS__)", "DirectShow Player"},
        {{"--mpeg-family"}, mpeg4, "MPEG-family option on (not the program's), " + defaults,
         "FFMPEG Movie Loader (FFMG)", "FFMPEG Player"},
        {{}, sound, "MPEG-family option off, " + defaults, "FFMPEG Movie Loader (FFMG)", "FFMPEG Player"},
        {{"--preferences", wanted}, sound,
         "MPEG-family option off, QuickTime sound on (the preferences '" + wanted + "')\n", "QT Movie Loader (QT  )",
         "QuickTime Player"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back(c.movie);
        SCOPED_TRACE(testing::PrintToString(arguments));
        const ToolRun run = RunTool(dir, PAVO_VISUAL_PROBE, arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        // The text in `loaders` already ends its line; the two others get their line end here.
        for (const std::string& line : {"loaders: " + c.loaders, "loader: " + c.loader + "\n", "player: " + c.player + "\n"})
            EXPECT_NE(run.out.find(line), std::string::npos) << line << " missing from:\n" << run.out;
    }
    // Preferences that do not parse are refused, and left as they are.
    const std::string damaged = dir.File("damaged.xml");
    std::ofstream(damaged) << "<PAVO_Preferences><DATA QTSOUND=";
    const ToolRun refused = RunTool(dir, PAVO_VISUAL_PROBE, {"--preferences", damaged, mpeg4});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("pavo-visual-probe: the preferences '" + damaged + "' could not be read ("),
              std::string::npos)
        << refused.err;
    // Reading the file back shows that the probe did not replace the damaged preferences with
    // defaults.
    std::ifstream kept(damaged);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "<PAVO_Preferences><DATA QTSOUND=");
    // A movie with no picture is refused, and the probe says why.
    const std::string empty = TestMedia::Make(
        "probe-no-pictures.avi", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=10", "-frames:v", "0", "-c:v", "mpeg4"});
    ASSERT_FALSE(empty.empty());
    const ToolRun none = RunTool(dir, PAVO_VISUAL_PROBE, {empty});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("pavo-visual-probe: nothing opens '" + empty + "': the movie holds no picture"),
              std::string::npos)
        << none.err;
}

TEST(Tools, VisualProbeRefusesAMovieWhosePicturesClaimTooMuchWithinAnAddressSpaceCap)
{
    // Motion JPEG whose frames and container claim 30000 x 30000: a
    // decoder that believed it would allocate 1.35 GB for one picture, more
    // than the cap leaves, where the tool runs in well under half of it.
    TempDir dir;
    const std::string movie = TestMedia::Make("probe-mjpeg.avi", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=10",
                                                                  "-frames:v", "20", "-c:v", "mjpeg", "-q:v", "3"});
    ASSERT_FALSE(movie.empty());
    const std::string lying = dir.File("lying.avi");
    // The frames are changed first and the container second, on the file just written, so that
    // both claim the same size.
    ASSERT_TRUE(TestMedia::WriteMjpegClaimingSize(movie, lying, 30000, 30000));
    ASSERT_TRUE(TestMedia::WriteAviClaimingSize(lying, lying, 30000, 30000));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer's shadow memory takes more address space than any cap.
    const std::string cap = "true";
#else
    // The shell counts in units of 1024 bytes, so the cap is about 1.23 GB, below the 1.35 GB of
    // one believed picture.
    const std::string cap = "ulimit -v 1200000";
#endif
    // The words after the script become $0 and "$@", so paths need no quoting of their own. exec
    // puts the probe in the shell's place: it keeps the cap, and its exit status is the one
    // RunTool sees. With "true" as the cap the script goes straight on to the probe.
    const ToolRun run =
        RunTool(dir, "/bin/sh", {"-c", cap + " && exec \"$0\" \"$@\"", PAVO_VISUAL_PROBE, lying, "0"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("nothing opens"), std::string::npos) << run.err;
    // Every back end has to give the size as its reason; a failed allocation in one of them would
    // leave its line out.
    for (const char* player : {"FFMPEG", "DirectShow", "QuickTime", "Video for Windows"})
        EXPECT_NE(run.err.find(std::string(player) + ": movie " + lying + " is 30000 x 30000 pixels"), std::string::npos)
            << player << " in:\n" << run.err;
}

TEST(Tools, VisualProbeShowsTheFramesOfAMovieFFmpegDeclines)
{
    TempDir dir;
    const std::string movie =
        TestMedia::Make("probe-h264.avi", {"-f", "lavfi", "-i", TestMedia::LumaRamp(32, 16, 10), "-frames:v", "20",
                                           "-c:v", "libx264", "-preset", "ultrafast"});
    ASSERT_FALSE(movie.empty());
    // At 10 frames a second the times 0.5 and 1.5 fall on frames 5 and 15.
    const ToolRun run = RunTool(dir, PAVO_VISUAL_PROBE, {movie, "0.5", "1.5"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* line : {"loader: Direct Show Movie Loader (DS__)\n", "player: DirectShow Player\n", "size: 32x16\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << " missing from:\n" << run.out;
    const std::string name = movie.substr(movie.rfind('/') + 1);
    std::vector<std::vector<unsigned char>> pictures;
    for (const char* time : {"0.5", "1.5"}) {
        std::ifstream png(dir.File(name + "@" + time + ".png"), std::ios::binary);
        pictures.emplace_back((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
        ASSERT_GT(pictures.back().size(), 26u) << time;
    }
    // The files are compared byte for byte, which is enough to show that the second time did not
    // repeat the first picture.
    EXPECT_NE(pictures[0], pictures[1]) << "frames 5 and 15 differ in brightness";
}

TEST(Tools, VisualProbeShowsTheFramesOfQuickTimeLayerMovies)
{
    // The ramp's frames 0, 5 and 15, of luma 16, 36 and 76.
    const std::string ramp = TestMedia::LumaRamp(32, 16, 10);
    // The GIF names no codec and leaves the choice to ffmpeg, which goes by the file's extension.
    const struct {
        std::string name;
        std::vector<std::string> codec;
    } movies[] = {
        {"probe-png.mov", {"-c:v", "png"}},
        {"probe-rle.mov", {"-c:v", "qtrle"}},
        {"probe-ramp.gif", {}},
    };
    for (const auto& m : movies) {
        SCOPED_TRACE(m.name);
        TempDir dir;
        std::vector<std::string> arguments{"-f", "lavfi", "-i", ramp, "-frames:v", "20"};
        arguments.insert(arguments.end(), m.codec.begin(), m.codec.end());
        const std::string movie = TestMedia::Make(m.name, arguments);
        ASSERT_FALSE(movie.empty());
        const ToolRun run = RunTool(dir, PAVO_VISUAL_PROBE, {movie, "0", "0.5", "1.5"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("player: QuickTime Player\n"), std::string::npos) << run.out;
        // Each codec converts the greys its own way; they rise with the frames.
        int previous = -11;
        // Starting from -11 lets the first picture pass with any grey from 0 up, since it only has
        // to exceed -1.
        for (const char* time : {"0", "0.5", "1.5"}) {
            HarnessPicture picture;
            std::string error;
            const std::string name = movie.substr(movie.rfind('/') + 1);
            ASSERT_TRUE(ReadPicture(dir.File(name + "@" + time + ".png"), picture, error)) << error;
            // The middle of the 32x16 picture; one channel is enough because the ramp is grey.
            const int grey = picture.Channel(16, 8, 1);
            // The ramp rises by 20 and then by 40 in luma, so a step of more than 10 leaves room
            // for each codec's conversion but not for a repeated frame.
            EXPECT_GT(grey, previous + 10) << time << " s shows an earlier frame";
            previous = grey;
        }
    }
}

TEST(Tools, VisualProbeListsAndOpensTheTestCameras)
{
    TempDir dir;
    // The tools inherit the variable from this process, so it has to be set before they are
    // started.
    setenv("PAVO_CAMERAS", "test", 1);
    const ToolRun list = RunTool(dir, PAVO_VISUAL_PROBE, {"--cameras"});
    const ToolRun open = RunTool(dir, PAVO_VISUAL_PROBE, {"#camera:Test Camera 1", "0.2"});
    // Removed before the first assertion: a failed ASSERT leaves the test at once, and the
    // variable would stay set for the tests that follow.
    unsetenv("PAVO_CAMERAS");
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "cameras: 2\n#camera:Test Camera 1\n#camera:Test Camera 2\n");
    ASSERT_EQ(open.status, 0) << open.err;
    EXPECT_NE(open.out.find("size: 320x240\n"), std::string::npos) << open.out;
    HarnessPicture bars;
    std::string error;
    ASSERT_TRUE(ReadPicture(dir.File("#camera:Test Camera 1@0.2.png"), bars, error)) << error;
    // The mask drops the top byte and compares the colour alone. In a picture 320 wide, x = 20
    // lies in the first bar and x = 300 in the last.
    EXPECT_EQ(bars.At(20, 20) & 0xFFFFFFu, 0xFFFFFFu) << "the test pattern's first bar is white";
    EXPECT_EQ(bars.At(300, 20) & 0xFFFFFFu, 0x0000FFu) << "and its last blue";

    // With the variable gone, the list names no camera, and that is still a success.
    const ToolRun none = RunTool(dir, PAVO_VISUAL_PROBE, {"--cameras"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out.find("#camera:"), std::string::npos) << none.out;
    // Neither no argument at all nor a movie beside --cameras is a valid call.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{}, {"--cameras", "clip.avi"}})
        EXPECT_EQ(RunTool(dir, PAVO_VISUAL_PROBE, bad).status, 2);
}

TEST(Tools, VisualProbeOpensStillPictures)
{
    TempDir dir;
    for (const char* name : {"probe-still.png", "probe-still.jpg"}) {
        SCOPED_TRACE(name);
        // One frame of plain red, written as a still picture in the format of the extension.
        const std::string still = TestMedia::Make(name, {"-f", "lavfi", "-i", "color=c=red:s=16x8", "-frames:v", "1"});
        ASSERT_FALSE(still.empty());
        const ToolRun run = RunTool(dir, PAVO_VISUAL_PROBE, {still, "0"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("size: 16x8\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("wrote "), std::string::npos) << run.out;
    }
}

TEST(Tools, VisualProbeFailsOnAFileNothingOpens)
{
    TempDir dir;
    {
        // The block closes the stream, so the noise is on disk before the probe opens it. The
        // bytes follow a fixed rule, 11, 48, 85 and so on, and are the same in every run.
        std::ofstream noise(dir.File("noise.avi"), std::ios::binary);
        for (int i = 0; i < 2048; ++i)
            noise.put(static_cast<char>(i * 37 + 11));
    }
    const ToolRun run = RunTool(dir, PAVO_VISUAL_PROBE, {dir.File("noise.avi")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("pavo-visual-probe: nothing opens"), std::string::npos) << run.err;
    // Times are read as decimals in the C locale, whole: no hexadecimal, no
    // blanks, nothing after the number.
    for (const char* time : {"soon", "0x1", " 1", "1,5", "1.5s", "1e999", "nan"}) {
        // The file is one that nothing opens, yet the message is about the time, so the times have
        // to be checked before the movie is opened.
        const ToolRun bad = RunTool(dir, PAVO_VISUAL_PROBE, {dir.File("noise.avi"), time});
        EXPECT_EQ(bad.status, 2) << time;
        EXPECT_NE(bad.err.find(std::string("a time is a number of seconds from 0, not '") + time + "'"),
                  std::string::npos)
            << bad.err;
    }
}

} // namespace
