// pavo-fx-render as a user runs it: good runs write one PNG per frame; bad
// arguments exit with 2 and write nothing.
#include "tests/support/FileTestSupport.h"
#include "tests/support/ToolCommand.h"

#include "effects/offscreen/HarnessPicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Runs the pavo-fx-render program with real command lines and checks the exit status, the printed
// text and the pixels of the PNG files it writes. Run() starts the tool inside the test's
// temporary folder, so relative names in the arguments, for input and output alike, refer to that
// folder. Pngs() then lists the pictures found there, and ReadPicture loads one for a look at
// single pixels. Shader effects of a test's own go into a subfolder "mine" that is handed over
// with --fx. Pictures stay in the folder between runs of one test, so a later run can take an
// earlier one's picture as its input.
struct FxRenderTool : ::testing::Test {
    // The tool's exit status for the arguments, run in the test's folder.
    int Run(const std::string& arguments)
    {
        // The fourth argument is the working directory. Without it an output name such as "blur"
        // would not put its pictures where Pngs() looks.
        return RunTool(PAVO_FX_RENDER, arguments, dir.File("output.txt"), dir.Path());
    }
    std::string Output() const { return ReadToolOutput(dir.File("output.txt")); }
    std::vector<std::string> Pngs() const
    {
        std::vector<std::string> pngs;
        // The length test keeps compare() within the string and leaves out a file named just
        // ".png". For "blur-000.png", 12 characters long, the last four are compared from index 8;
        // "output.txt" does not match. The list keeps the order of dir.Names(), and the tests
        // compare it as a whole.
        for (const std::string& name : dir.Names())
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
                pngs.push_back(name);
        return pngs;
    }

    TempDir dir;
};

TEST_F(FxRenderTool, WritesOneRgbaPictureOfTheEngineSizePerFrame)
{
    ASSERT_EQ(Run("--level 0 --picture checker --size 32x24 --frames 3 --params 0.9,0.2 'Motion Blur' blur"), 0)
        << Output();
    // Three frames are numbered from 000 to 002 after the output name, and the comparison also
    // fails on an extra picture.
    EXPECT_EQ(Pngs(), (std::vector<std::string>{"blur-000.png", "blur-001.png", "blur-002.png"}));
    HarnessPicture frame;
    std::string error;
    ASSERT_TRUE(ReadPicture(dir.File("blur-002.png"), frame, error)) << error;
    EXPECT_EQ(frame.width, 32);
    EXPECT_EQ(frame.height, 24);

    // A picture file sets the engine size; Invert of the checker's white is black.
    ASSERT_EQ(Run("--input blur-000.png --times 0.5 Invert inverted"), 0) << Output();
    ASSERT_TRUE(ReadPicture(dir.File("inverted-000.png"), frame, error)) << error;
    // This run gets no --size, so the width of 32 can only come from blur-000.png.
    EXPECT_EQ(frame.width, 32);
    // Pixels are 0xAARRGGBB, so this is black with full alpha.
    EXPECT_EQ(frame.At(0, 0), 0xFF000000u);
}

TEST_F(FxRenderTool, RunsShaderEffectsByName)
{
    // "Warm Tint" from the resource folder: Warmth rises to its top within a
    // quarter of a second, Saturation 0 greys the picture, so the second
    // frame leans to amber everywhere.
    ASSERT_EQ(Run("--picture ramp --size 32x24 --times 0,1 --params 1,0 'Warm Tint' warm"), 0) << Output();
    HarnessPicture frame;
    std::string error;
    ASSERT_TRUE(ReadPicture(dir.File("warm-001.png"), frame, error)) << error;
    // Channels count from the lowest byte: 0 is blue and 2 is red. At the centre of the 32 by 24
    // picture red must lead blue by more than 100 of 255. A merely grey picture would have them
    // equal, so the warmth has to have taken effect. The file is number 001, the frame at time 1.
    EXPECT_GT(frame.Channel(16, 12, 2), frame.Channel(16, 12, 0) + 100);

    // A folder of the user's.
    std::filesystem::create_directories(dir.File("mine"));
    // The shader ignores its input and returns solid green, so the result shows that this effect
    // ran, whatever picture it was given.
    const std::string effect = "<shader_fx id='MINE' name='Mine' category='Tests'><shaders><pixel_shader "
                               "name='p'><HLSL_code profile='ps_2_0'>float4 main() : COLOR0 { return float4(0, 1, "
                               "0, 1); }</HLSL_code></pixel_shader></shaders><passes><pass pixel_shader='p'/>"
                               "</passes></shader_fx>";
    WriteBytes(dir.File("mine/mine.xml"), Bytes(effect.begin(), effect.end()));
    ASSERT_EQ(Run("--fx '" + dir.File("mine") + "' --size 8x8 Mine mine"), 0) << Output();
    ASSERT_TRUE(ReadPicture(dir.File("mine-000.png"), frame, error)) << error;
    // Green 1 and alpha 1 become 0xFF00FF00.
    EXPECT_EQ(frame.At(4, 4), 0xFF00FF00u);
}

TEST_F(FxRenderTool, RunsAShaderEffectThatShowsAPicture)
{
    std::filesystem::create_directories(dir.File("mine"));
    std::string error;
    HarnessPicture red;
    red.width = red.height = 4;
    // 4 by 4 pixels make 16, all opaque red, so scaling the picture up to the 8 by 8 output cannot
    // change the colour.
    red.pixels.assign(16, 0xFFFF0000u);
    ASSERT_TRUE(WritePng(red, dir.File("mine/red.png"), error)) << error;
    // The effect names its picture as plain 'red.png', which has to be found beside the XML file
    // in "mine" and not in the working directory. Sampler 0 is bound to that picture instead of
    // the engine's input, and blending is off, so red in the output can only have come from the
    // file.
    const std::string effect =
        "<shader_fx id='PICS' name='Shows A Picture' category='Tests'><textures><picture name='p' file='red.png' "
        "size='4,4'/></textures><shaders><pixel_shader name='copy'><HLSL_code profile='ps_2_0'>sampler2D s0 : "
        "register(s0); float4 main(float2 uv : TEXCOORD0) : COLOR0 { return float4(tex2D(s0, uv).rgb, 1.0); }"
        "</HLSL_code></pixel_shader></shaders><passes><pass pixel_shader='copy' texture_sampler_0='p' "
        "alpha_blend_enable='false'/></passes></shader_fx>";
    WriteBytes(dir.File("mine/pictures.xml"), Bytes(effect.begin(), effect.end()));
    ASSERT_EQ(Run("--fx '" + dir.File("mine") + "' --size 8x8 'Shows A Picture' shown"), 0) << Output();
    HarnessPicture frame;
    ASSERT_TRUE(ReadPicture(dir.File("shown-000.png"), frame, error)) << error;
    EXPECT_EQ(frame.At(4, 4), 0xFFFF0000u);
}

TEST_F(FxRenderTool, AShaderThatDoesNotCompileSaysWhy)
{
    std::filesystem::create_directories(dir.File("mine"));
    const std::string effect = "<shader_fx id='BADS' name='Bad' category='Tests'><shaders><pixel_shader name='p'>"
                               "<HLSL_code profile='ps_2_0'>float4 main() : COLOR0 { return undefinedThing; }"
                               "</HLSL_code></pixel_shader></shaders><passes><pass pixel_shader='p'/></passes>"
                               "</shader_fx>";
    WriteBytes(dir.File("mine/bad.xml"), Bytes(effect.begin(), effect.end()));
    // The effect is found and loaded but cannot be set up, which gives 1; the status 2 is for
    // requests refused before that.
    EXPECT_EQ(Run("--fx '" + dir.File("mine") + "' --size 8x8 Bad bad"), 1);
    const std::string said = Output();
    // The compiler's reason comes first; the level is not what failed.
    ASSERT_EQ(said.rfind("pavo-fx-render: Error compiling shader: p, Compilation message:\n", 0), 0u) << said;
    // The undeclared name from the shader must appear, which shows that the compiler's own text is
    // passed on to the user.
    const std::size_t reason = said.find("undefinedThing");
    EXPECT_NE(reason, std::string::npos) << said;
    const std::size_t failed = said.find("Error compiling pixel shader, effect \"Bad\", shader \"p\"\n -> Error: ");
    EXPECT_NE(failed, std::string::npos) << said;
    EXPECT_GT(said.find("\"Bad\" cannot run at GPU level"), failed) << said;
    EXPECT_TRUE(Pngs().empty());
}

TEST_F(FxRenderTool, AnEffectFileTheScanRefusedSaysWhy)
{
    // A sphere of resolution 100000 would need ten thousand million vertices.
    std::filesystem::create_directories(dir.File("mine"));
    // The shader is valid, so the sphere's resolution is the one reason to refuse this file.
    const std::string effect = "<shader_fx id='BIGS' name='Big Sphere' category='Tests'><shapes>"
                               "<preset_shape name='ball' type='sphere' resolution='100000'/></shapes><shaders>"
                               "<pixel_shader name='p'><HLSL_code profile='ps_2_0'>float4 main() : COLOR0 "
                               "{ return 1; }</HLSL_code></pixel_shader></shaders><passes><pass pixel_shader='p' "
                               "shape='ball'/></passes></shader_fx>";
    WriteBytes(dir.File("mine/big.xml"), Bytes(effect.begin(), effect.end()));
    // The scan drops the file, so no effect of that name can be run, and the status is 2 as for a
    // bad argument.
    EXPECT_EQ(Run("--fx '" + dir.File("mine") + "' --size 8x8 'Big Sphere' big"), 2);
    const std::string said = Output();
    // The position found here is the start for the searches below, so the vertex count and the
    // failure line must stand in the list of refused files and not earlier in the output.
    const std::size_t refused = said.find("the shader-effect files refused:\n  Parsing file: ");
    ASSERT_NE(refused, std::string::npos) << said;
    // The count is (100000 + 1) squared, 10000200001. That does not fit in 32 bits, so the check
    // also shows that it was worked out in a wider type.
    EXPECT_NE(said.find("Shape \"ball\" resolution \"100000\" needs 10000200001 vertices", refused), std::string::npos)
        << said;
    EXPECT_NE(said.find(" -> FAILED to load the effect.", refused), std::string::npos) << said;
    EXPECT_TRUE(Pngs().empty());
}

TEST_F(FxRenderTool, HelpExplainsEveryOption)
{
    ASSERT_EQ(Run("--help"), 0) << Output();
    // The two blanks before and the one after matter: "--input " does not match "--input-b", nor
    // "--picture " "--picture-b", so the short options need help entries of their own.
    for (const char* option : {"--level", "--input", "--picture", "--size", "--frames", "--times", "--params", "--fx",
                               "--transition", "--input-b", "--picture-b", "--position", "--mode"})
        EXPECT_NE(Output().find(std::string("  ") + option + " "), std::string::npos) << option << "\n" << Output();
    EXPECT_TRUE(Pngs().empty());
}

TEST_F(FxRenderTool, BadArgumentsExitWithTwoAndWriteNothing)
{
    // Three letters under a .jpg name: the file exists but is no picture, unlike missing.png,
    // which is not there.
    WriteBytes(dir.File("broken.jpg"), Bytes{'n', 'o', 't'});
    struct Case {
        const char* arguments;
        const char* said;
    };
    // Each message must repeat the offending word or name the option. The number cases cover text
    // that parses to a value but is not finite (nan, inf), a value beyond the range of a double
    // (1e999), trailing letters (0.5x) and a list with nothing in it. A lone "Invert" lacks the
    // output name and gets the usage text.
    const Case cases[] = {
        {"contrast out", "Motion Blur"},  // names are case-sensitive; the known ones are listed
        {"--input missing.png Invert out", "missing.png"},
        {"--input broken.jpg Invert out", "broken.jpg"},
        {"--params 0.5,nan Contrast out", "nan"},
        {"--params 0.5,1e999 Contrast out", "1e999"},
        {"--params 0.5x Contrast out", "0.5x"},
        {"--params , Contrast out", "--params"},
        {"--times 0,inf --frames 2 Invert out", "inf"},
        {"--picture stripes Invert out", "stripes"},
        {"Invert", "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Run(c.arguments), 2) << Output();
        EXPECT_NE(Output().find(c.said), std::string::npos) << Output();
        // The cases share one folder, so a picture written by one of them would fail the later
        // ones as well; the first failure is the one to look at.
        EXPECT_TRUE(Pngs().empty());
    }
}

TEST_F(FxRenderTool, MixesTwoPicturesThroughATransition)
{
    // At the end of a linear fade in normal mode, B lies over A by its alpha:
    // the harness's alpha ramp is transparent at its top left corner.
    ASSERT_EQ(Run("--transition 'Linear Transparency' --level 1 --picture ramp --size 32x24 --position 1 --mode 0 mix"),
              0)
        << Output();
    // A transition run is given no times or frame count and writes a single picture, number 000.
    EXPECT_EQ(Pngs(), std::vector<std::string>{"mix-000.png"});
    HarnessPicture mix;
    std::string error;
    ASSERT_TRUE(ReadPicture(dir.File("mix-000.png"), mix, error)) << error;
    const HarnessPicture ramp = HarnessPictures::Ramp(32, 24);
    // Where B is transparent, A must come through unchanged even at position 1. Red and blue of
    // A's ramp are compared, with 2 steps allowed for rounding.
    EXPECT_NEAR(mix.Channel(0, 0, 2), ramp.Channel(0, 0, 2), 2);
    EXPECT_NEAR(mix.Channel(0, 0, 0), ramp.Channel(0, 0, 0), 2);

    // The masks the build drew are found.
    ASSERT_EQ(Run("--transition 'Circular Mask' --size 32x24 --position 0.5 --mode 1 mask"), 0) << Output();
}

TEST_F(FxRenderTool, BadTransitionArgumentsExitWithTwoAndWriteNothing)
{
    struct Case {
        const char* arguments;
        const char* said;
    };
    // An unknown name must list the known transitions, so "Circular Mask" is expected there. The
    // position has to lie in 0 to 1, tried just outside both ends; -0.1 must be read as a value
    // although it starts with a dash. --params belongs to effects and is refused here. With
    // --transition the output name is the one free word, so "Invert out" is one too many.
    const Case cases[] = {
        {"--transition 'linear transparency' out", "Circular Mask"},
        {"--transition 'Linear Transparency' --position 1.5 out", "1.5"},
        {"--transition 'Linear Transparency' --position -0.1 out", "-0.1"},
        {"--transition 'Linear Transparency' --mode 6 out", "6"},
        {"--transition 'Linear Transparency' --params 0.5 out", "--params"},
        {"--transition 'Linear Transparency' --picture-b stripes out", "stripes"},
        {"--transition 'Linear Transparency' Invert out", "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Run(c.arguments), 2) << Output();
        EXPECT_NE(Output().find(c.said), std::string::npos) << Output();
        EXPECT_TRUE(Pngs().empty());
    }
}

} // namespace
