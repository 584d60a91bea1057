// The built pavo-render, run from the shell as a user runs it.
#include "engine/offscreen/HeadlessEngine.h"
#include "tests/support/MixProjectFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolCommand.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <wx/image.h>

// Renders the same mix twice, once in this process through HeadlessEngine::Render and once through
// the tool, then compares the PNG files with the library's frames pixel by pixel. The options set
// here and the tool's arguments must describe the same render, so change them together.
TEST(RenderToolGLTest, WritesTheFramesTheLibraryRenders)
{
    TempDir dir;
    MixProject project;
    project.Cell(0, 0).path = StillOf(dir.Path(), "green", 0x00FF00);
    project.Cell(0, 1).path = StillOf(dir.Path(), "blue", 0x0000FF);
    // The blank in the name makes the test depend on the quotes around the path in the shell
    // command; without them the shell would split it into two arguments.
    const std::string projectFile = dir.File("two stills.xml");
    ASSERT_TRUE(project.Write(projectFile));

    HeadlessOptions options;
    options.project = Wide(projectFile);
    options.size = IntSize(64, 48);
    options.frames = 3;
    // Bank first, then cell, matching --deck A=0:0 and --deck B=0:1 below.
    options.decks[0] = {0, 0};
    options.decks[1] = {0, 1};
    options.settings = {{L"MXAB", 0.5f}};
    std::vector<HeadlessFrame> frames;
    std::string error;
    ASSERT_EQ(HeadlessEngine::Render(options, frames, error), HeadlessResult::Ok) << error;
    // The comparison loop indexes frames[0] to frames[2], so a shorter result has to end the test
    // here.
    ASSERT_EQ(frames.size(), 3u);

    const std::string out = dir.File("frames");
    const int status = RunTool(PAVO_RENDER,
                               "--project '" + projectFile + "' --size 64x48 --frames 3 --deck A=0:0 --deck B=0:1 "
                               "--set MXAB=0.5 --out '" + out + "'",
                               dir.File("output.txt"));
    ASSERT_EQ(status, 0) << ReadToolOutput(dir.File("output.txt"));
    // wxImage can load a PNG only once a handler for that format is registered, so this comes
    // before the first LoadFile.
    wxInitAllImageHandlers();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        char name[32];
        // Numbers start at 0 and are padded to four digits, giving /frame-0000.png to
        // /frame-0002.png. The leading slash joins the name to the output folder.
        std::snprintf(name, sizeof name, "/frame-%04d.png", i);
        wxImage image;
        ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(out + name), wxBITMAP_TYPE_PNG));
        // The size is settled before the pixel loops, which read fixed coordinates up to 63 and 47
        // and would run outside a smaller image.
        ASSERT_EQ(image.GetWidth(), 64);
        ASSERT_EQ(image.GetHeight(), 48);
        // Counting the mismatches gives one failure with a total for a bad frame instead of up to
        // 3072 (64 x 48) separate ones.
        int differing = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                // Packs the channels as 0xRRGGBB to match RgbAt: red 0x12, green 0x34 and blue
                // 0x56 become 0x123456.
                const std::uint32_t rgb = std::uint32_t(image.GetRed(x, y)) << 16 |
                                          std::uint32_t(image.GetGreen(x, y)) << 8 | image.GetBlue(x, y);
                differing += rgb != frames[i].main.RgbAt(x, y);
            }
        EXPECT_EQ(differing, 0);
    }
}

// Puts four separate problems into one run and expects a warning for each, exit status 0 and a
// written frame. Cell 0:0 is on no deck yet must still be reported, so the warnings cover cells of
// the project that are not being played.
TEST(RenderToolGLTest, WarnsOfCellsWhoseMediaDidNotLoadAndStillRenders)
{
    TempDir dir;
    MixProject project;
    // The test never creates this file, which is what makes the load fail.
    project.Cell(0, 0).path = dir.File("gone.avi");
    project.Cell(0, 1).path = StillOf(dir.Path(), "green", 0x00FF00);
    project.Cell(0, 1).effect = "No Such Effect";
    const std::string projectFile = dir.File("missing media.xml");
    ASSERT_TRUE(project.Write(projectFile));
    // A preferences file that does not parse is named, as the program names
    // it, and the render goes on with the defaults.
    const std::string prefs = dir.File("damaged prefs.xml");
    // The file ends inside its first tag, so it cannot be well-formed XML.
    WriteBytes(prefs, {'<', 'P', 'A', 'V', 'O', '_', 'P', 'r', 'e', 'f'});
    const std::string out = dir.File("frames");
    const std::string output = dir.File("output.txt");
    ASSERT_EQ(RunTool(PAVO_RENDER,
                      "--project '" + projectFile + "' --prefs '" + prefs +
                          "' --size 64x48 --frames 1 --deck A=0:2 --deck B=0:1 --out '" + out + "'",
                      output),
              0)
        << ReadToolOutput(output);
    const std::string text = ReadToolOutput(output);
    // The preferences warning is checked as two pieces around the bracketed reason, whose wording
    // is left open. The plain literals are wrapped in std::string because a braced list in a
    // range-based for needs elements of one type.
    for (const std::string& warning :
         {"pavo-render: warning: cell 0:0: cannot load the visual '" + dir.File("gone.avi") + "'",
          std::string("pavo-render: warning: cell 0:1: the effect 'No Such Effect' is not in the effect library"),
          std::string("pavo-render: warning: --deck A=0:2: the cell shows nothing"),
          "pavo-render: warning: the preferences file '" + prefs + "' could not be read (",
          std::string("): the defaults are used")})
        EXPECT_NE(text.find(warning), std::string::npos) << warning << "\n" << text;
    EXPECT_TRUE(std::filesystem::exists(out + "/frame-0000.png"));
}

// Pairs an effect and a generator that must be found (cells 0:0 and 0:1) with one of each that
// must not (0:2 and 0:3). The run names no resource folder, so the lookup goes through the default
// one.
TEST(RenderToolGLTest, PlaysTheShaderEffectsAndGeneratorsOfTheResourceFolderAndNamesOnlyWhatIsMissing)
{
    TempDir dir;
    MixProject project;
    const std::string green = StillOf(dir.Path(), "green", 0x00FF00);
    project.Cell(0, 0).path = green;
    project.Cell(0, 0).effect = "Warm Tint";
    // The "#generator:" prefix makes the path name a generator instead of a media file.
    project.Cell(0, 1).path = "#generator:Pulse Swarm";
    project.Cell(0, 2).path = green;
    project.Cell(0, 2).effect = "No Such Tint";
    project.Cell(0, 3).path = "#generator:No Such Swarm";
    const std::string projectFile = dir.File("library cells.xml");
    ASSERT_TRUE(project.Write(projectFile));
    const std::string output = dir.File("output.txt");
    // The default resource folder, the build's, holds the shipped shader
    // effects and generators.
    ASSERT_EQ(RunTool(PAVO_RENDER,
                      "--project '" + projectFile + "' --size 64x48 --frames 1 --deck A=0:0 --deck B=0:1 --out '" +
                          dir.File("frames") + "'",
                      output),
              0)
        << ReadToolOutput(output);
    const std::string text = ReadToolOutput(output);
    for (const char* warning : {"pavo-render: warning: cell 0:2: the effect 'No Such Tint' is not in the effect library",
                                "pavo-render: warning: cell 0:3: cannot load the visual '#generator:No Such Swarm'"})
        EXPECT_NE(text.find(warning), std::string::npos) << warning << "\n" << text;
    // The absence checks catch false warnings: neither good cell may be named, and "--deck" would
    // show up if a deck were reported as showing nothing, as in the test above.
    for (const char* named : {"cell 0:0", "cell 0:1", "--deck"})
        EXPECT_EQ(text.find(named), std::string::npos) << named << "\n" << text;
}

// Separates two kinds of failure by exit status: 1 when the project cannot be loaded, 2 when an
// argument has a bad value or an unknown name. In both kinds the output folder must not even be
// created.
TEST(RenderToolGLTest, RefusesBadProjectsAndNamesWithoutWritingAFile)
{
    TempDir dir;
    const std::string notXml = dir.File("not-a-project.xml");
    WriteBytes(notXml, {'n', 'o', 't', ' ', '<', 'x', 'm', 'l'});
    MixProject empty;
    // A project without filled cells still loads, which lets the transition and control cases get
    // past loading and fail on the name alone.
    const std::string projectFile = dir.File("empty.xml");
    ASSERT_TRUE(empty.Write(projectFile));
    // message is a borrowed pointer. For the folder and link cases it points into folderSaid and
    // loopSaid, which therefore have to outlive the table.
    struct Case {
        const char* what;
        std::string arguments;
        int status;
        const char* message;
    };
    std::filesystem::create_directory(dir.File("folder.pavo"));
    // A relative link target is resolved from the folder holding the link, so this link leads to
    // itself and can never be opened.
    std::filesystem::create_symlink("loop.pavo", dir.File("loop.pavo"));
    const std::string folderSaid =
        "cannot load the project '" + dir.File("folder.pavo") + "': Failed to open file: it is a folder";
    const std::string loopSaid =
        "cannot load the project '" + dir.File("loop.pavo") + "': Failed to open file: it is a symbolic link that loops";
    // The unknown transition and control expect a valid name in the output, "Linear Transparency"
    // and "INSTA_BLACK", which shows that the refusal lists the choices.
    const Case cases[] = {
        {"a project that is no XML", "--project '" + notXml + "'", 1, "cannot load the project"},
        {"a folder as the project", "--project '" + dir.File("folder.pavo") + "'", 1, folderSaid.c_str()},
        {"a link that loops as the project", "--project '" + dir.File("loop.pavo") + "'", 1, loopSaid.c_str()},
        {"an unknown transition", "--project '" + projectFile + "' --transition Nothing", 2, "Linear Transparency"},
        {"an unknown control", "--project '" + projectFile + "' --set NONE=1", 2, "INSTA_BLACK"},
        {"a bad number", "--frames 1.5", 2, "--frames takes a whole number from 1 to 100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same output folder serves all the cases. That works because none may create it; one
        // that did would make the later cases fail as well.
        const std::string out = dir.File("frames");
        const std::string output = dir.File("output.txt");
        EXPECT_EQ(RunTool(PAVO_RENDER, c.arguments + " --size 64x48 --out '" + out + "'", output), c.status);
        EXPECT_NE(ReadToolOutput(output).find(c.message), std::string::npos) << ReadToolOutput(output);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}
