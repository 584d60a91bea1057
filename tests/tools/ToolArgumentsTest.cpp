/*
 * Checks how a tool's command line is split into options and operands, and how strictly the option
 * values are read. Command builds an argument list from the words of a case, names the options
 * that take a value and hands the list to ToolArguments. Parse has to succeed before a value is
 * read. A read that refuses its text returns false and turns the status to kExitBadInput, while an
 * option that was not given reads as success and leaves the caller's default alone.
 */
#include "tools/ToolArguments.h"

#include "tests/support/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: tool [options] FILE\n";

// Parses "tool ARGUMENTS FILE" with the valued options of a renderer.
struct Command {
    explicit Command(std::vector<std::string> arguments) : words(std::move(arguments))
    {
        words.insert(words.begin(), "tool");
        words.push_back("file");
        // Pointers are taken only once all the words are in place, because inserting into the
        // vector can move the strings and leave earlier pointers dangling.
        for (std::string& w : words)
            pointers.push_back(w.data());
        for (const char* option : {"--size", "--frames", "--fps", "--params"})
            parsed.AcceptValue(option);
    }
    bool Parse() { return parsed.Parse(int(pointers.size()), pointers.data(), 1, 1); }

    std::vector<std::string> words;
    std::vector<char*> pointers;
    ToolArguments parsed{"tool", kUsage};
};

TEST(ToolArgumentsTest, ValuesAreReadWholeWithinOneSetOfLimits)
{
    struct Case {
        std::vector<std::string> arguments;
        bool read;
    };
    const Case cases[] = {
        {{"--frames", "1e3"}, true},
        {{"--frames", "1.5"}, false},
        {{"--frames", "0"}, false},
        {{"--frames", "100001"}, false},
        {{"--frames", " 5"}, false},
        {{"--frames", "5 "}, false},
        {{"--fps", "nan"}, false},
        {{"--fps", "1e999"}, false},
        {{"--fps", "0x10"}, false},
        {{"--fps", "29.97"}, true},
        {{"--size", "8192x8192"}, true},
        {{"--size", "8193x10"}, false},
        {{"--size", "32x"}, false},
        {{"--size", "32by24"}, false},
        {{"--params", "0.5,-1,2e2"}, true},
        {{"--params", "0.5,"}, false},
        {{"--params", ","}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        Command command(c.arguments);
        ASSERT_TRUE(command.Parse());
        int frames = 1, width = 0, height = 0;
        double fps = 30;
        std::vector<double> parameters;
        // Each case gives one option, so the three other reads succeed on their defaults and the
        // result is that of the option given. "1e3" reads as 1000 and passes, while "100001" is
        // one above the limit.
        const bool read = command.parsed.ReadWhole("--frames", 1, 100000, frames) &&
                          command.parsed.ReadDecimal("--fps", 0.01, 1000, fps) &&
                          command.parsed.ReadSize("--size", width, height) &&
                          command.parsed.ReadDecimals("--params", parameters);
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(command.parsed.Status(), c.read ? kExitOk : kExitBadInput);
    }
}

TEST(ToolArgumentsTest, AValueIsTheNextArgumentAndAMissingOneIsRefused)
{
    Command negative({"--fps", "-1"});
    ASSERT_TRUE(negative.Parse());
    double fps = 30;
    // "-1" is taken as the value although it starts with a dash, and is then refused for being
    // below 0.01.
    EXPECT_FALSE(negative.parsed.ReadDecimal("--fps", 0.01, 1000, fps));
    EXPECT_EQ(fps, 30);
    EXPECT_EQ(negative.parsed.Operands(), std::vector<std::string>{"file"});

    Command missing({"--fps"});
    // "file" is taken as the value, and then the operand is missing.
    EXPECT_FALSE(missing.Parse());
    EXPECT_EQ(missing.parsed.Status(), kExitBadInput);

    Command absent({});
    ASSERT_TRUE(absent.Parse());
    int frames = 7;
    EXPECT_TRUE(absent.parsed.ReadWhole("--frames", 1, 100000, frames));
    EXPECT_EQ(frames, 7);
    EXPECT_EQ(absent.parsed.Value("--frames"), nullptr);
}

TEST(ToolArgumentsTest, NumbersTakeThePointUnderADecimalCommaLocale)
{
    DecimalCommaLocale comma;
    if (!comma.IsActive())
        GTEST_SKIP() << comma.Reason();
    Command point({"--fps", "29.97"});
    ASSERT_TRUE(point.Parse());
    double fps = 0;
    // A conversion that followed the locale would stop at the point and read 29.
    EXPECT_TRUE(point.parsed.ReadDecimal("--fps", 0.01, 1000, fps));
    EXPECT_DOUBLE_EQ(fps, 29.97);
    Command commaWritten({"--fps", "29,97"});
    ASSERT_TRUE(commaWritten.Parse());
    EXPECT_FALSE(commaWritten.parsed.ReadDecimal("--fps", 0.01, 1000, fps));
}

} // namespace
