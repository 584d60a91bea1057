// pavo-gen-render as a user runs it: frames and thumbnails of a file and of
// a folder, the load's log lines on its output, and exit status 2 with
// nothing written for each bad argument or file.
#include "effects/offscreen/HarnessPicture.h"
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
const char kBlue[] = "<Generator name='Blue'><Textures><render_target name='spare' size='8,8'/></Textures>"
                     "<Passes><pass module='Fade' clean='0,0,1'>"
                     "<parameter exp='texture=spare'/><parameter exp='factor=0'/>"
                     "</pass></Passes></Generator>";
const char kUnknownModule[] = "<Generator name='Odd'><Passes><pass module='Nope'/></Passes></Generator>";

// A mono 16-bit PCM WAV file of a 200 Hz tone.
Bytes ToneWav(int samples)
{
    Bytes bytes;
    auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(std::uint8_t(value >> (8 * i)));
    };
    auto text = [&](const char* word) { bytes.insert(bytes.end(), word, word + 4); };
    text("RIFF");
    put(std::uint32_t(36 + 2 * samples), 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(22050, 4);
    put(44100, 4);
    put(2, 2);
    put(16, 2);
    text("data");
    put(std::uint32_t(2 * samples), 4);
    for (int i = 0; i < samples; ++i)
        put(std::uint16_t(std::int16_t(12000 * std::sin(2 * M_PI * 200 * i / 22050.0))), 2);
    return bytes;
}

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
    }
    void Write(const std::string& file, const std::string& text) { WriteBytes(dir.File(file), Bytes(text.begin(), text.end())); }
    // The tool's exit status for the arguments; its output is Output().
    int Run(const std::string& arguments) { return RunTool(PAVO_GEN_RENDER, arguments, dir.File("output.txt")); }
    std::string Output() const { return ReadToolOutput(dir.File("output.txt")); }
    std::vector<std::string> Written() const
    {
        std::vector<std::string> names;
        if (std::filesystem::exists(dir.File("out")))
            for (const auto& entry : std::filesystem::directory_iterator(dir.File("out")))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string In(const std::string& name) const { return "'" + dir.File(name) + "'"; }
    std::string Out() const { return In("out"); }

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
    EXPECT_EQ(picture.At(5, 5) & 0xFFFFFFu, 0xFF0000u);
}

TEST_F(GenRenderTool, AFolderGivesOneThumbnailPerFile)
{
    ASSERT_EQ(Run("--thumbnail --size 40x30 --frames 4 --wav " + In("tone.wav") + " " + In("gen") + " " + Out()), 0)
        << Output();
    EXPECT_EQ(Written(), (std::vector<std::string>{"blue.jpg", "red.jpg"}));
    HarnessPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPicture(dir.File("out/blue.jpg"), picture, error)) << error;
    EXPECT_EQ(picture.width, 40);
    EXPECT_GT(picture.Channel(20, 15, 0), 200);
    EXPECT_LT(picture.Channel(20, 15, 2), 50);
}

TEST_F(GenRenderTool, BadArgumentsAndFilesEndWithStatusTwoAndWriteNothing)
{
    const std::string red = In("gen/red.xml");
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
        EXPECT_EQ(Run(arguments + (arguments == red ? "" : " " + Out())), 2) << Output();
        EXPECT_TRUE(Written().empty());
    }
    // The refused file's log lines are printed.
    Run(In("bad/odd.xml") + " " + Out());
    EXPECT_NE(Output().find("LOG: GENERATORS : the module Nope doesn't exist"), std::string::npos) << Output();
}

} // namespace
