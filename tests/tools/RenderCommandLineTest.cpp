// pavo-render's command line, read through the tools' one reader: every
// option, the same limits as the other tools, and a clear refusal.
#include "tools/RenderCommandLine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The reader itself returns a bool; ReadCommandLine splits its false into Help and BadInput by the
// tool's exit status.
enum class Read { Ok, Help, BadInput };

struct CommandLineCase {
    const char* what;
    // Without the program's name, which ReadCommandLine puts in front.
    std::vector<std::string> arguments;
    Read result;
    // Checks the options read (Ok) or the words the message must hold (BadInput).
    std::function<void(const HeadlessOptions&)> check;
    // A part of the message is enough, so most cases name just the option at fault. It stays empty
    // for Ok and Help, where it is not looked at.
    std::string message;
};

// Reads "pavo-render ARGUMENTS" as the tool does; `said` gets what it wrote
// on standard error.
Read ReadCommandLine(std::vector<std::string> arguments, HeadlessOptions& options, std::string& said)
{
    // The vector is this function's own copy, so the case's list keeps its arguments. The
    // insertion must come before the pointers are taken, because it moves the strings and would
    // leave earlier pointers stale.
    arguments.insert(arguments.begin(), "pavo-render");
    std::vector<char*> pointers;
    for (std::string& a : arguments)
        pointers.push_back(a.data());
    // A new reader for each call, so the status read below belongs to this command line alone.
    ToolArguments tool("pavo-render", kRenderUsage);
    // Both streams are captured around the one call, and both captures are ended before any
    // return: GoogleTest allows one capture of a stream at a time, so one left open would break
    // the next case.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool read = ReadRenderCommandLine(int(pointers.size()), pointers.data(), tool, options);
    said = testing::internal::GetCapturedStderr();
    const std::string printed = testing::internal::GetCapturedStdout();
    if (read)
        return Read::Ok;
    // False with a good status means that help was asked for: the usage text, and nothing else,
    // must have gone to standard output.
    if (tool.Status() == kExitOk) {
        EXPECT_EQ(printed, kRenderUsage);
        return Read::Help;
    }
    EXPECT_EQ(tool.Status(), kExitBadInput);
    return Read::BadInput;
}

} // namespace

TEST(RenderCommandLineTest, ReadsEveryOptionAndRefusesBadValues)
{
    const CommandLineCase cases[] = {
        {"nothing keeps the defaults", {}, Read::Ok,
         [](const HeadlessOptions& o) {
             EXPECT_EQ(o.frames, 1);
             EXPECT_EQ(o.fps, 30);
             EXPECT_EQ(o.size, IntSize(640, 480));
             // The default of -1 lies outside what --level takes, as the "level negative" case
             // shows, so it cannot be mistaken for a level that was given.
             EXPECT_EQ(o.level, -1);
             // A bank of -1 marks a deck without a choice; --deck takes banks from 0, so 0:0 is a
             // real cell.
             EXPECT_EQ(o.decks[0].bank, -1);
             EXPECT_EQ(o.decks[1].bank, -1);
             EXPECT_FALSE(o.previews);
             EXPECT_FALSE(o.realTime);
             EXPECT_TRUE(o.fusion);
         },
         ""},
        {"every option",
         {"--project", "p.xml", "--prefs", "prefs.xml", "--res", "/r", "--frames", "4", "--fps", "12.5", "--size",
          "64x48", "--level", "1", "--set", "MXAB=0.25", "--set", "INSTA_BLACK=1", "--deck", "A=15:8", "--deck",
          "B=0:0", "--transition", "Linear Transparency", "--master-fx", "Invert", "--previews", "--real-time", "--no-fusion",
          "--out", "frames"},
         Read::Ok,
         [](const HeadlessOptions& o) {
             EXPECT_EQ(o.project, L"p.xml");
             EXPECT_EQ(o.preferences, L"prefs.xml");
             EXPECT_EQ(o.resourceFolder, L"/r");
             EXPECT_EQ(o.frames, 4);
             // 12.5, like 0.25 below, has an exact binary form, so comparing for equality is sound
             // here.
             EXPECT_EQ(o.fps, 12.5);
             EXPECT_EQ(o.size, IntSize(64, 48));
             EXPECT_EQ(o.level, 1);
             // The assertion leaves the lambda when the count is wrong, before the lines below
             // index the list. It does not end the test, which goes on with the next case.
             ASSERT_EQ(o.settings.size(), 2u);
             // Repeated --set options add up in the order given, unlike --deck, where a later
             // choice for the same deck replaces the earlier one.
             EXPECT_EQ(o.settings[0].name, L"MXAB");
             EXPECT_EQ(o.settings[0].value, 0.25f);
             EXPECT_EQ(o.settings[1].name, L"INSTA_BLACK");
             EXPECT_EQ(o.settings[1].value, 1.0f);
             // 15:8 is the last bank and the last cell taken, as 16:0 and 0:9 are refused below;
             // deck B's 0:0 is the other end of both ranges.
             EXPECT_EQ(o.decks[0].bank, 15);
             EXPECT_EQ(o.decks[0].cell, 8);
             EXPECT_EQ(o.decks[1].bank, 0);
             EXPECT_EQ(o.decks[1].cell, 0);
             EXPECT_EQ(o.transition, L"Linear Transparency");
             EXPECT_EQ(o.masterEffect, L"Invert");
             EXPECT_TRUE(o.previews);
             EXPECT_TRUE(o.realTime);
             EXPECT_FALSE(o.fusion);
             EXPECT_EQ(o.outputFolder, "frames");
         },
         ""},
        {"a later deck choice wins", {"--deck", "A=1:1", "--deck", "A=2:3"}, Read::Ok,
         [](const HeadlessOptions& o) {
             EXPECT_EQ(o.decks[0].bank, 2);
             EXPECT_EQ(o.decks[0].cell, 3);
         },
         ""},
        {"help", {"--frames", "2", "--help"}, Read::Help, nullptr, ""},
        {"unknown option", {"--frame", "2"}, Read::BadInput, nullptr,
         "pavo-render: unknown option '--frame' (see pavo-render --help)"},
        {"an operand", {"project.xml"}, Read::BadInput, nullptr, "unexpected argument 'project.xml'"},
        {"missing value", {"--out"}, Read::BadInput, nullptr, "--out needs a value"},
        {"frames not a number", {"--frames", "two"}, Read::BadInput, nullptr, "--frames"},
        {"frames with trailing text", {"--frames", "3x"}, Read::BadInput, nullptr, "--frames"},
        {"frames zero", {"--frames", "0"}, Read::BadInput, nullptr, "--frames"},
        {"frames hexadecimal", {"--frames", "0x10"}, Read::BadInput, nullptr, "--frames"},
        {"frames with a leading blank", {"--frames", " 3"}, Read::BadInput, nullptr, "--frames"},
        {"fps not finite", {"--fps", "inf"}, Read::BadInput, nullptr, "--fps"},
        {"fps nan", {"--fps", "nan"}, Read::BadInput, nullptr, "--fps"},
        {"fps overflowing", {"--fps", "1e999"}, Read::BadInput, nullptr, "--fps"},
        {"fps zero", {"--fps", "0"}, Read::BadInput, nullptr, "--fps"},
        {"fps with a comma", {"--fps", "12,5"}, Read::BadInput, nullptr, "--fps"},
        {"size without x", {"--size", "64"}, Read::BadInput, nullptr, "--size"},
        {"size zero wide", {"--size", "0x48"}, Read::BadInput, nullptr, "--size"},
        {"the largest size the other tools take", {"--size", "8192x8192"}, Read::Ok,
         [](const HeadlessOptions& o) { EXPECT_EQ(o.size, IntSize(8192, 8192)); }, ""},
        {"size too tall", {"--size", "64x8193"}, Read::BadInput, nullptr,
         "--size takes WIDTHxHEIGHT, each a whole number from 1 to 8192, not \"64x8193\""},
        {"level out of range", {"--level", "5"}, Read::BadInput, nullptr, "--level"},
        {"level negative", {"--level", "-1"}, Read::BadInput, nullptr, "--level"},
        {"set without a value", {"--set", "MXAB"}, Read::BadInput, nullptr, "--set"},
        {"set without a name", {"--set", "=0.5"}, Read::BadInput, nullptr, "--set"},
        {"set above 1", {"--set", "MXAB=1.5"}, Read::BadInput, nullptr, "--set"},
        {"set not finite", {"--set", "MXAB=nan"}, Read::BadInput, nullptr, "--set"},
        {"deck C", {"--deck", "C=0:0"}, Read::BadInput, nullptr, "--deck"},
        {"bank 16", {"--deck", "A=16:0"}, Read::BadInput, nullptr, "--deck"},
        {"cell 9", {"--deck", "B=0:9"}, Read::BadInput, nullptr, "--deck"},
        {"deck without a cell", {"--deck", "A=3"}, Read::BadInput, nullptr, "--deck"},
    };
    // One test walks the whole table; the trace names the case in each failure, and a failed
    // expectation does not stop the cases after it.
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // New options for each case, so that the defaults checked do not depend on what an earlier
        // case set.
        HeadlessOptions options;
        std::string error;
        // The captured standard error goes with a failure, so an Ok case refused by mistake shows
        // the reason given.
        EXPECT_EQ(ReadCommandLine(c.arguments, options, error), c.result) << error;
        // Help and BadInput cases hold no function here, and calling an empty std::function would
        // throw.
        if (c.check)
            c.check(options);
        if (c.result == Read::BadInput) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            // A refused command line leaves the options as they were.
            EXPECT_EQ(options.frames, HeadlessOptions::kDefaultFrames);
            // Frames and settings stand for the rest of the options here. The cases give a single
            // bad option, so this does not cover a good option followed by a bad one.
            EXPECT_TRUE(options.settings.empty());
        }
    }
}
