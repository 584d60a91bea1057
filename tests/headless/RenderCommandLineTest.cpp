/*
 * Runs a table of argument lists through ParseRenderCommandLine and compares the returned
 * ParseResult with the expected one. Rows that should parse carry a callback that inspects the
 * filled HeadlessOptions, while refused rows carry words that must appear in the error text. A
 * single loop drives the table, giving each row fresh options and a fresh error string, so rows do
 * not depend on their order. For refusals it also checks that the options still hold their
 * defaults.
 */
#include "engine/headless/HeadlessOptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One row of the table. A row fills either check or message to suit its result; the help row fills
// neither, so only its result is compared.
struct CommandLineCase {
    const char* what;
    std::vector<std::string> arguments;
    ParseResult result;
    // Checks the options read (Ok) or the words the message must hold (BadInput).
    std::function<void(const HeadlessOptions&)> check;
    // Searched for as a substring, so a row pins the option name or a telling phrase and leaves
    // the rest of the wording free.
    std::string message;
};

} // namespace

TEST(RenderCommandLineTest, ReadsEveryOptionAndRefusesBadValues)
{
    // The accepted and refused rows together mark the limits: bank 15 and cell 8 pass in "every
    // option", while bank 16 and cell 9 are refused. The misspelt "--frame" expects "--frames",
    // which merely echoing the bad argument would not contain, so the message has to list the
    // known options. "0x48" as a size means 0 wide and 48 tall, not a hexadecimal number.
    const CommandLineCase cases[] = {
        {"nothing keeps the defaults", {}, ParseResult::Ok,
         [](const HeadlessOptions& o) {
             EXPECT_EQ(o.frames, 1);
             EXPECT_EQ(o.fps, 30);
             EXPECT_EQ(o.size, IntSize(640, 480));
             // The value -1 can only mean that no level was given, because "--level -1" is itself
             // refused. The bank default of -1 is likewise distinct from a chosen bank 0.
             EXPECT_EQ(o.level, -1);
             EXPECT_EQ(o.decks[0].bank, -1);
             EXPECT_EQ(o.decks[1].bank, -1);
             EXPECT_FALSE(o.previews);
             EXPECT_FALSE(o.realTime);
         },
         ""},
        {"every option",
         {"--project", "p.xml", "--prefs", "prefs.xml", "--res", "/r", "--frames", "4", "--fps", "12.5", "--size",
          "64x48", "--level", "1", "--set", "MXAB=0.25", "--set", "INSTA_BLACK=1", "--deck", "A=15:8", "--deck",
          "B=0:0", "--transition", "Linear Transparency", "--master-fx", "Invert", "--previews", "--real-time", "--out",
          "frames"},
         ParseResult::Ok,
         [](const HeadlessOptions& o) {
             EXPECT_EQ(o.project, L"p.xml");
             EXPECT_EQ(o.preferences, L"prefs.xml");
             EXPECT_EQ(o.resourceFolder, L"/r");
             EXPECT_EQ(o.frames, 4);
             // 12.5 has an exact binary form, as has the 0.25 below, so comparing with EXPECT_EQ
             // needs no tolerance.
             EXPECT_EQ(o.fps, 12.5);
             EXPECT_EQ(o.size, IntSize(64, 48));
             EXPECT_EQ(o.level, 1);
             // Stops this callback before the indexing below if the count is wrong. The return
             // leaves the lambda only, so the loop goes on to its remaining checks and rows.
             ASSERT_EQ(o.settings.size(), 2u);
             EXPECT_EQ(o.settings[0].name, L"MXAB");
             EXPECT_EQ(o.settings[0].value, 0.25f);
             EXPECT_EQ(o.settings[1].name, L"INSTA_BLACK");
             EXPECT_EQ(o.settings[1].value, 1.0f);
             EXPECT_EQ(o.decks[0].bank, 15);
             EXPECT_EQ(o.decks[0].cell, 8);
             EXPECT_EQ(o.decks[1].bank, 0);
             EXPECT_EQ(o.decks[1].cell, 0);
             EXPECT_EQ(o.transition, L"Linear Transparency");
             EXPECT_EQ(o.masterEffect, L"Invert");
             EXPECT_TRUE(o.previews);
             EXPECT_TRUE(o.realTime);
             EXPECT_EQ(o.outputFolder, "frames");
         },
         ""},
        {"a later deck choice wins", {"--deck", "A=1:1", "--deck", "A=2:3"}, ParseResult::Ok,
         [](const HeadlessOptions& o) {
             // Both parts come from the second choice: A=1:1 followed by A=2:3 leaves bank 2 and
             // cell 3, with nothing kept from the first.
             EXPECT_EQ(o.decks[0].bank, 2);
             EXPECT_EQ(o.decks[0].cell, 3);
         },
         ""},
        {"help", {"--frames", "2", "--help"}, ParseResult::Help, nullptr, ""},
        {"unknown option lists the known ones", {"--frame", "2"}, ParseResult::BadInput, nullptr, "--frames"},
        {"an operand is no option", {"project.xml"}, ParseResult::BadInput, nullptr, "unknown option"},
        {"missing value", {"--out"}, ParseResult::BadInput, nullptr, "--out needs a value"},
        {"frames not a number", {"--frames", "two"}, ParseResult::BadInput, nullptr, "--frames"},
        {"frames with trailing text", {"--frames", "3x"}, ParseResult::BadInput, nullptr, "--frames"},
        {"frames zero", {"--frames", "0"}, ParseResult::BadInput, nullptr, "--frames"},
        {"frames hexadecimal", {"--frames", "0x10"}, ParseResult::BadInput, nullptr, "--frames"},
        {"frames with a leading blank", {"--frames", " 3"}, ParseResult::BadInput, nullptr, "--frames"},
        {"fps not finite", {"--fps", "inf"}, ParseResult::BadInput, nullptr, "--fps"},
        {"fps nan", {"--fps", "nan"}, ParseResult::BadInput, nullptr, "--fps"},
        {"fps overflowing", {"--fps", "1e999"}, ParseResult::BadInput, nullptr, "--fps"},
        {"fps zero", {"--fps", "0"}, ParseResult::BadInput, nullptr, "--fps"},
        {"fps with a comma", {"--fps", "12,5"}, ParseResult::BadInput, nullptr, "--fps"},
        {"size without x", {"--size", "64"}, ParseResult::BadInput, nullptr, "--size"},
        {"size zero wide", {"--size", "0x48"}, ParseResult::BadInput, nullptr, "--size"},
        {"size too tall", {"--size", "64x4097"}, ParseResult::BadInput, nullptr, "--size"},
        {"level out of range", {"--level", "5"}, ParseResult::BadInput, nullptr, "--level"},
        {"level negative", {"--level", "-1"}, ParseResult::BadInput, nullptr, "--level"},
        {"set without a value", {"--set", "MXAB"}, ParseResult::BadInput, nullptr, "--set"},
        {"set without a name", {"--set", "=0.5"}, ParseResult::BadInput, nullptr, "--set"},
        {"set above 1", {"--set", "MXAB=1.5"}, ParseResult::BadInput, nullptr, "--set"},
        {"set not finite", {"--set", "MXAB=nan"}, ParseResult::BadInput, nullptr, "--set"},
        {"deck C", {"--deck", "C=0:0"}, ParseResult::BadInput, nullptr, "--deck"},
        {"bank 16", {"--deck", "A=16:0"}, ParseResult::BadInput, nullptr, "--deck"},
        {"cell 9", {"--deck", "B=0:9"}, ParseResult::BadInput, nullptr, "--deck"},
        {"deck without a cell", {"--deck", "A=3"}, ParseResult::BadInput, nullptr, "--deck"},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop so that settings or error text from one row cannot satisfy the
        // checks of the next.
        HeadlessOptions options;
        std::string error;
        EXPECT_EQ(ParseRenderCommandLine(c.arguments, options, error), c.result) << error;
        // A row given nullptr holds an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (c.check)
            c.check(options);
        // Limited to refusals because accepted rows may rightly change frames and settings, which
        // the checks below expect to be untouched.
        if (c.result == ParseResult::BadInput) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            // A refused command line leaves the options as they were.
            EXPECT_EQ(options.frames, HeadlessOptions::kDefaultFrames);
            EXPECT_TRUE(options.settings.empty());
        }
    }
}
