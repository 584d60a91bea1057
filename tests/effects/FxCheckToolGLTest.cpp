// pavo-fx-check as a user runs it: the scan's report for a folder, the
// set-up's messages with --compile, and the exit status for each outcome.
#include "tests/support/FileTestSupport.h"
#include "tests/support/ToolCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Runs the pavo-fx-check program on small folders of effect files and checks its exit status and
// printed text. The constants are whole effect files, each with at most one thing wrong, so that a
// status can be put down to one cause. Folder() writes them to a temporary folder and returns its
// quoted path, Run() starts the tool with it, and Output() and Said() read what was printed. Each
// run is pointed at the same output.txt, so a test looks at one run's text before it starts the
// next.
const char kValid[] = "<shader_fx id='CHK1' name='Checked' category='Tests'><passes><pass/></passes></shader_fx>";
// The XML is well formed and the effect has a valid pass, but the shader returns an undeclared
// name. The scan therefore accepts the file, and it only fails once --compile reaches the shader.
const char kBrokenShader[] =
    "<shader_fx id='CHK2' name='Broken Shader' category='Tests'><shaders><pixel_shader name='bad'>"
    "<HLSL_code profile='ps_2_0'>float4 main() : COLOR0 { return nothing; }</HLSL_code></pixel_shader></shaders>"
    "<passes><pass pixel_shader='bad'/></passes></shader_fx>";

// Compiles, but GL does not link it: the loop never ends, so no value is
// returned.
const char kUnlinkable[] =
    "<shader_fx id='CHK3' name='Endless' category='Tests'><shaders><pixel_shader name='p'>"
    "<HLSL_code profile='ps_3_0'>float4 main() : COLOR0 { float x = 0; for (;;) { x += 1; } return x; }"
    "</HLSL_code></pixel_shader></shaders><passes><pass pixel_shader='p'/></passes></shader_fx>";
// The first pass draws into the target and the second samples it. The shader itself is valid, so
// the 100000 by 100000 size is what makes the set-up fail.
const char kHugeTarget[] =
    "<shader_fx id='CHK4' name='Huge Target' category='Tests'><textures><render_target name='huge' "
    "size='100000,100000'/></textures><shaders><pixel_shader name='p'><HLSL_code profile='ps_2_0'>"
    "float4 main() : COLOR0 { return 1; }</HLSL_code></pixel_shader></shaders><passes>"
    "<pass pixel_shader='p' render_target='huge'/><pass pixel_shader='p' texture_sampler_0='huge'/></passes>"
    "</shader_fx>";

struct FxCheckTool : ::testing::Test {
    // The tool's exit status for the arguments; its output is Output().
    int Run(const std::string& arguments) { return RunTool(PAVO_FX_CHECK, arguments, dir.File("output.txt")); }
    std::string Output() const { return ReadToolOutput(dir.File("output.txt")); }
    // The newline pins the end of the line but not its start, so the text may be the tail of a
    // longer line.
    bool Said(const std::string& line) const { return Output().find(line + "\n") != std::string::npos; }
    // A folder of the test's own holding the files.
    std::string Folder(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files)
    {
        const std::string folder = dir.File(name);
        std::filesystem::create_directories(folder);
        for (const auto& [file, text] : files)
            WriteBytes(folder + "/" + file, Bytes(text.begin(), text.end()));
        // The quotes are part of the result, so callers can join it to other arguments as it is.
        return "'" + folder + "'";
    }

    TempDir dir;
};

TEST_F(FxCheckTool, SamplesLoadAndCompile)
{
    // The path is relative, so this test depends on the working directory the tool is started in.
    ASSERT_EQ(Run("res/FXFiles"), 0) << Output();
    EXPECT_TRUE(Said("             ShaderFX log           "));
    EXPECT_TRUE(Said(" -> Effect Warm Tint loaded successfully")) << Output();
    EXPECT_FALSE(Said("Preparing effect \"Warm Tint\", pass 0")) << "nothing is compiled without --compile";

    ASSERT_EQ(Run("--compile res/FXFiles"), 0) << Output();
    // Passes count from 0, so pass 1 shows that the set-up went on beyond the first pass.
    EXPECT_TRUE(Said("Preparing effect \"Trail Cube\", pass 1")) << Output();
}

TEST_F(FxCheckTool, ExitStatusSaysWhatFailed)
{
    const std::string good = Folder("good", {{"a.xml", kValid}});
    const std::string unparsable = Folder("unparsable", {{"a.xml", kValid}, {"b.xml", "<shader_fx"}});
    // Both files hold the same text, so the message names "Checked" twice and reads the same
    // whichever file is scanned first.
    const std::string duplicate = Folder("duplicate", {{"a.xml", kValid}, {"b.xml", kValid}});
    const std::string uncompilable = Folder("uncompilable", {{"a.xml", kValid}, {"b.xml", kBrokenShader}});
    const std::string unlinkable = Folder("unlinkable", {{"a.xml", kUnlinkable}});
    const std::string huge = Folder("huge", {{"a.xml", kHugeTarget}});
    struct Case {
        std::string arguments;
        int status;
        const char* said;
    };
    // Status 0 is success, 1 a problem in the effects and 2 a problem in the arguments. The
    // uncompilable and huge folders appear with and without --compile, because the same files pass
    // the scan and fail the set-up. The path of output.txt exists but is a file, which must be
    // refused like a missing folder.
    const Case cases[] = {
        {good, 0, "Found: 1 XML files"},
        {"--compile " + good, 0, "Preparing effect \"Checked\", pass 0"},
        {unparsable, 1, "Found: 2 XML files"},
        {duplicate, 1, " -> ERROR: Effect Checked has the same ID than effect Checked. It will not be loaded."},
        {uncompilable, 0, " -> Effect Broken Shader loaded successfully"},
        {"--compile " + uncompilable, 1, "Error compiling shader: bad, Compilation message:"},
        {"--compile " + unlinkable, 1,
         "Error creating shader program, effect \"Endless\", pass 0 \n -> Error: link error: "},
        {huge, 0, " -> Effect Huge Target loaded successfully"},
        {"--compile " + huge, 1, "Render Target \"huge\" of 100000x100000 is larger than the GPU allows"},
        {"'" + dir.File("missing") + "'", 2, "no such folder"},
        {"'" + dir.File("output.txt") + "'", 2, "no such folder"},
        {"--compiled " + good, 2, "unknown option"},
        {"", 2, "missing argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Run(c.arguments), c.status) << Output();
        EXPECT_NE(Output().find(c.said), std::string::npos) << Output();
    }
}

} // namespace
