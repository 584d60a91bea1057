// pavo-gen-render as a user runs it: frames and thumbnails of a file and of
// a folder, the load's log lines on its output, a WAV file heard by the beat
// detection and the audio channels, and exit status 2 with nothing written
// for each bad argument or file.
#include "effects/offscreen/HarnessPicture.h"
#include "tests/support/ClickTracks.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One pass that clears the main target red and lays nothing over it.
const char kRed[] = "<Generator name='Red'><Textures><render_target name='spare' size='8,8'/></Textures>"
                    "<Passes><pass module='Fade' clean='1,0,0'>"
                    "<parameter exp='texture=spare'/><parameter exp='factor=0'/>"
                    "</pass></Passes></Generator>";
// Differs from the red one in name and colour only, so a picture's colour tells which file it came
// from.
const char kBlue[] = "<Generator name='Blue'><Textures><render_target name='spare' size='8,8'/></Textures>"
                     "<Passes><pass module='Fade' clean='0,0,1'>"
                     "<parameter exp='texture=spare'/><parameter exp='factor=0'/>"
                     "</pass></Passes></Generator>";
// Well-formed, but the load refuses it for its module, and the log line naming Nope must reach the
// tool's output.
const char kUnknownModule[] = "<Generator name='Odd'><Passes><pass module='Nope'/></Passes></Generator>";
// A green shape in black that only a rise of the bass throws again: the
// camera stands still and, at tempo 0, no beat comes.
const char kBassShape[] =
    "<Generator name='Bass'><Textures><render_target name='paint' size='8,8'/></Textures>"
    "<Cameras><camera module='ZoomingCamera' name='still'><parameter exp='distance_min=6'/>"
    "<parameter exp='distance_max=6'/></camera></Cameras>"
    "<Passes><pass module='Fade' target='paint' clean='0,1,0'><parameter exp='texture=paint'/>"
    "<parameter exp='factor=0'/></pass><pass module='DistortedShape' clean='0,0,0'>"
    "<parameter exp='texture=paint'/><parameter exp='camera=still'/><parameter exp='size=4'/></pass>"
    "</Passes></Generator>";
// White flashes locked to the tempo, black between them.
const char kStrobe[] = "<Generator name='Strobe'><Textures><render_target name='paint' size='8,8'/></Textures>"
                       "<Passes><pass module='Fade' target='paint' clean='1,1,1'><parameter exp='texture=paint'/>"
                       "<parameter exp='factor=0'/></pass><pass module='BeatStrob'>"
                       "<parameter exp='texture=paint'/></pass></Passes></Generator>";
// The parameter is written with spaces around the equals sign, while the refusal reports name and
// value apart, as speed = "9".
const char kRefusedParameter[] = "<Generator name='Odd'><Textures><render_target name='paint' size='8,8'/></Textures>"
                                 "<Passes><pass module='BeatStrob'><parameter exp='texture=paint'/>"
                                 "<parameter exp='speed = 9'/></pass></Passes></Generator>";
// Parses at any size; at 20000% of the output its target passes the bound
// when the generator starts.
const char kHugeTarget[] = "<Generator name='Huge'><Textures><render_target name='huge' size='20000%,20000%'/>"
                           "</Textures><Passes><pass module='Fade' clean='1,0,0'><parameter exp='texture=huge'/>"
                           "<parameter exp='factor=0'/></pass></Passes></Generator>";
// A spectrum grid of 1000 columns by 200 rows as its second pass: more vertices
// than a generator may ask for.
const char kHugeGrid[] = "<Generator name='Grid'><Textures><render_target name='paint' size='8,8'/></Textures>"
                         "<Cameras><camera module='ZoomingCamera' name='still'/></Cameras>"
                         "<Passes><pass module='Fade' target='paint' clean='0,1,0'><parameter exp='texture=paint'/>"
                         "<parameter exp='factor=0'/></pass><pass module='Spectrum3D' clean='0,0,0'>"
                         "<parameter exp='texture=paint'/><parameter exp='camera=still'/>"
                         "<parameter exp='resolution=1000,200'/></pass></Passes></Generator>";
// The picture's name is relative, and the refusal shows it joined to the folder of the generator
// file.
const char kMissingPicture[] = "<Generator name='Odd'><Textures><picture name='p' file='missing.png'/></Textures>"
                               "<Passes><pass module='BeatStrob'><parameter exp='texture=p'/></pass></Passes>"
                               "</Generator>";

// Silence with a loud 60 Hz note of 0.2 s at 1 s and at 2 s.
std::vector<std::int16_t> BassNotes()
{
    // Each note is 44100 / 5 = 8820 samples, exactly twelve periods of 60 Hz, so it starts and
    // ends near zero without a click. The peak of 30000 fits in 16 bits.
    constexpr int kRate = 44100;
    std::vector<std::int16_t> samples(3 * kRate, 0);
    for (int start : {kRate, 2 * kRate})
        for (int i = 0; i < kRate / 5; ++i)
            samples[std::size_t(start + i)] = std::int16_t(30000 * std::sin(2 * M_PI * 60 * i / double(kRate)));
    return samples;
}

// A mono 16-bit PCM WAV file of a 200 Hz tone.
Bytes ToneWav(int samples)
{
    Bytes bytes;
    // Writes the low byte first, as WAV wants it, whatever the machine's own order: 22050 is
    // 0x5622 and becomes 22 56 00 00.
    auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(std::uint8_t(value >> (8 * i)));
    };
    // Copies exactly four characters without a terminator, so a tag must be four long; "fmt "
    // needs its space.
    auto text = [&](const char* word) { bytes.insert(bytes.end(), word, word + 4); };
    text("RIFF");
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for
    // the data chunk's head and two per sample. For 4410 samples that is 8856.
    put(std::uint32_t(36 + 2 * samples), 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(22050, 4);
    // Bytes per second, not a sample rate: 22050 samples of two bytes. It has to change together
    // with the rate, the channels or the sample size.
    put(44100, 4);
    put(2, 2);
    put(16, 2);
    text("data");
    put(std::uint32_t(2 * samples), 4);
    // The value goes through a signed and then an unsigned 16-bit type, so a negative sample keeps
    // its two's complement bits and put sends out just its two bytes.
    for (int i = 0; i < samples; ++i)
        put(std::uint16_t(std::int16_t(12000 * std::sin(2 * M_PI * 200 * i / 22050.0))), 2);
    return bytes;
}

// Good files, refused files and an empty folder are kept apart because a folder argument takes in
// the files it holds; the two that load but cannot start lie outside these folders. The output
// folder is not made here: the tool makes it, and its absence counts as nothing written.
struct GenRenderTool : ::testing::Test {
    void SetUp() override
    {
        std::filesystem::create_directories(dir.File("gen"));
        Write("gen/red.xml", kRed);
        Write("gen/blue.xml", kBlue);
        std::filesystem::create_directories(dir.File("bad"));
        Write("bad/odd.xml", kUnknownModule);
        std::filesystem::create_directories(dir.File("empty"));
        WriteBytes(dir.File("tone.wav"), ToneWav(4410));
        std::filesystem::create_directories(dir.File("audio"));
        Write("audio/bass.xml", kBassShape);
        Write("audio/strobe.xml", kStrobe);
        WriteBytes(dir.File("bass.wav"), WavBytes(BassNotes(), 44100));
        WriteBytes(dir.File("clicks.wav"), WavBytes(MakeClickTrack(150, 10).samples, 44100));
        Write("bad/parameter.xml", kRefusedParameter);
        Write("bad/picture.xml", kMissingPicture);
        Write("huge.xml", kHugeTarget);
        Write("grid.xml", kHugeGrid);
    }
    void Write(const std::string& file, const std::string& text) { WriteBytes(dir.File(file), Bytes(text.begin(), text.end())); }
    // The tool's exit status for the arguments; its output is Output().
    int Run(const std::string& arguments) { return RunTool(PAVO_GEN_RENDER, arguments, dir.File("output.txt")); }
    std::string Output() const { return ReadToolOutput(dir.File("output.txt")); }
    // A missing output folder and an empty one both give an empty list. The names are sorted
    // because a directory is listed in no fixed order.
    std::vector<std::string> Written() const
    {
        std::vector<std::string> names;
        if (std::filesystem::exists(dir.File("out")))
            for (const auto& entry : std::filesystem::directory_iterator(dir.File("out")))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Quoted so that a path with spaces stays one argument; a name must not hold a single quote
    // itself.
    std::string In(const std::string& name) const { return "'" + dir.File(name) + "'"; }
    std::string Out() const { return In("out"); }
    // Each written frame of the file, in order.
    std::vector<HarnessPicture> Frames(const std::string& stem) const
    {
        // The frame numbers are padded to three digits, so the sorted names from Written are
        // already in frame order. A picture that cannot be read fails the test but still takes its
        // place, which keeps indexes equal to frame numbers.
        std::vector<HarnessPicture> frames;
        for (const std::string& name : Written()) {
            if (name.rfind(stem + "-", 0) != 0)
                continue;
            HarnessPicture picture;
            std::string error;
            EXPECT_TRUE(ReadPicture(dir.File("out/" + name), picture, error)) << error;
            frames.push_back(picture);
        }
        return frames;
    }

    TempDir dir;
};

TEST_F(GenRenderTool, RendersTheFramesOfAFileAtTheGivenSize)
{
    ASSERT_EQ(Run("--size 32x24 --frames 3 --tempo 140 " + In("gen/red.xml") + " " + Out()), 0) << Output();
    EXPECT_EQ(Written(), (std::vector<std::string>{"red-000.png", "red-001.png", "red-002.png"}));
    HarnessPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPicture(dir.File("out/red-002.png"), picture, error)) << error;
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.height, 24);
    // The mask drops the top byte, so only the colour is compared, with red in the highest of the
    // three bytes left.
    EXPECT_EQ(picture.At(5, 5) & 0xFFFFFFu, 0xFF0000u);
}

TEST_F(GenRenderTool, AFolderGivesOneThumbnailPerFile)
{
    ASSERT_EQ(Run("--thumbnail --size 40x30 --frames 4 --wav " + In("tone.wav") + " " + In("gen") + " " + Out()), 0)
        << Output();
    // Four frames are run for each file, yet only one picture comes out, named after the file
    // without a number.
    EXPECT_EQ(Written(), (std::vector<std::string>{"blue.jpg", "red.jpg"}));
    HarnessPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPicture(dir.File("out/blue.jpg"), picture, error)) << error;
    EXPECT_EQ(picture.width, 40);
    // Channel 0 is blue and channel 2 is red. Limits are used instead of exact values because JPEG
    // changes colours slightly.
    EXPECT_GT(picture.Channel(20, 15, 0), 200);
    EXPECT_LT(picture.Channel(20, 15, 2), 50);
}

TEST_F(GenRenderTool, AWavFileReachesTheBassChannelOfTheModules)
{
    // The shape is thrown at the start and again only on the notes' rises.
    ASSERT_EQ(Run("--size 32x24 --fps 10 --frames 28 --tempo 0 --wav " + In("bass.wav") + " " +
                  In("audio/bass.xml") + " " + Out()),
              0)
        << Output();
    const std::vector<HarnessPicture> frames = Frames("bass");
    ASSERT_EQ(frames.size(), 28u);
    // A throw shows as a frame that differs from the one before it. The comparison starts at frame
    // 1, so the throw at the start is not counted.
    std::vector<int> throws;
    for (std::size_t i = 1; i < frames.size(); ++i)
        if (frames[i].pixels != frames[i - 1].pixels)
            throws.push_back(int(i));
    ASSERT_FALSE(throws.empty()) << "the bass never reached the shape";
    // At 10 frames a second the notes begin at frames 10 and 20. The upper limit of 22 leaves 0.2
    // s for the rise to be noticed after the second note.
    EXPECT_GE(throws.front(), 10);
    EXPECT_LE(throws.back(), 22);
}

TEST_F(GenRenderTool, AWavFileGivesTheDetectedTempoUnlessATempoIsGiven)
{
    // The strobe flashes every two beats: more often at the clicks' 150 beats
    // a minute than at a fixed 120.
    const auto flashes = [&](const std::string& tempo) {
        EXPECT_EQ(Run("--size 16x12 --fps 10 --frames 100 " + tempo + "--wav " + In("clicks.wav") + " " +
                      In("audio/strobe.xml") + " " + Out()),
                  0)
            << Output();
        int count = 0;
        // Counts bright frames, not separate flashes, so a flash that spans two frames counts
        // twice, in both runs alike.
        for (const HarnessPicture& frame : Frames("strobe"))
            count += frame.Channel(8, 6, 0) > 200 ? 1 : 0;
        // Both runs write the same file names, so the folder is removed to keep one run's frames
        // out of the other's count.
        std::filesystem::remove_all(dir.File("out"));
        return count;
    };
    // The trailing space is needed, as the text is joined directly to --wav.
    const int fixed = flashes("--tempo 120 ");
    const int detected = flashes("");
    // The 100 frames cover ten seconds. Two beats last 1 s at 120 BPM, which makes ten flashes,
    // and 0.8 s at 150, which makes twelve or thirteen.
    EXPECT_GE(fixed, 10);
    EXPECT_GT(detected, fixed);
}

TEST_F(GenRenderTool, RefusalsNameWhatWasRefused)
{
    // The first case has a good generator and a bad resource folder; in the other two the
    // generator file itself is at fault. Only a part of the output is compared, so other lines may
    // surround the message.
    const struct {
        std::string arguments, message;
    } cases[] = {
        {"--res " + In("nowhere") + " " + In("gen/red.xml"), "no resource folder " + dir.File("nowhere")},
        {In("bad/parameter.xml"), "its module BeatStrob refused the parameter speed = \"9\""},
        {In("bad/picture.xml"), "the picture " + dir.File("bad") + "/missing.png could not be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Run(c.arguments + " " + Out()), 2) << Output();
        EXPECT_NE(Output().find(c.message), std::string::npos) << Output();
        EXPECT_TRUE(Written().empty());
    }
}

TEST_F(GenRenderTool, AGeneratorThatDoesNotStartSaysWhy)
{
    // The status is 1 here, not 2: the file loads and the failure comes at the start. At 64x48,
    // 20000% makes a target of 12800 by 9600, about 123 million pixels, or some 490 MB at four
    // bytes each.
    EXPECT_EQ(Run("--size 64x48 " + In("huge.xml") + " " + Out()), 1) << Output();
    EXPECT_NE(Output().find("pavo-gen-render: huge.xml does not start: "
                            "its render targets take more than 256 MB of pixels"),
              std::string::npos)
        << Output();
    EXPECT_TRUE(Written().empty());
    // A module's own refusal is the reason given, as the log has it.
    EXPECT_EQ(Run("--size 64x48 " + In("grid.xml") + " " + Out()), 1) << Output();
    // Passes are counted from 0, so pass 1 is the spectrum, the second in the file. The 1000 by
    // 200 grid has 200000 cells, and 7200000 vertices are 36 for each.
    EXPECT_NE(Output().find("pavo-gen-render: grid.xml does not start: pass 1 cannot start: "
                            "Spectrum3D refused: 7200000 vertices, above the limit of 4000000"),
              std::string::npos)
        << Output();
    EXPECT_TRUE(Written().empty());
}

TEST_F(GenRenderTool, BadArgumentsAndFilesEndWithStatusTwoAndWriteNothing)
{
    const std::string red = In("gen/red.xml");
    // Each entry has one thing wrong. Words such as nan and inf are listed besides plain text
    // because number parsers commonly accept them, and 1e400 because it is beyond the range of a
    // double.
    const std::string cases[] = {
        "--size 0x24 " + red,
        "--size 32by24 " + red,
        "--size 32x " + red,
        "--frames 1.5 " + red,
        "--frames nan " + red,
        "--frames 0 " + red,
        "--tempo inf " + red,
        "--tempo fast " + red,
        "--tempo -1 " + red,
        "--fps 0 " + red,
        "--tone 1e400 " + red,
        "--wav " + In("missing.wav") + " " + red,
        "--wav " + red + " " + red,  // not a WAV file
        "--colour red " + red,
        "--frames",
        red,
        In("gen/missing.xml"),
        In("bad/odd.xml"),
        In("bad"),
        In("empty"),
    };
    for (const std::string& arguments : cases) {
        SCOPED_TRACE(arguments);
        // The entry that is just the good file gets no output folder, which is its fault. The bare
        // --frames does get one, so the folder's path stands where the count should be.
        EXPECT_EQ(Run(arguments + (arguments == red ? "" : " " + Out())), 2) << Output();
        EXPECT_TRUE(Written().empty());
    }
    // The refused file's log lines are printed.
    Run(In("bad/odd.xml") + " " + Out());
    // A refused load still has to pass its log lines on, since they name the module that the user
    // must correct.
    EXPECT_NE(Output().find("LOG: GENERATORS : the module Nope doesn't exist"), std::string::npos) << Output();
}

} // namespace
