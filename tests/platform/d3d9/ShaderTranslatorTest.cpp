// The translator process seen from the compiler's side, with stand-in
// programs (small shell scripts) in place of the real translator: whatever
// the program does, crash, hang, flood or answer nonsense, the outcome is a
// failed translation with a message, and each text runs it once.
#include "platform/d3d9/ShaderTranslator.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

namespace {

using namespace d3d9;
using namespace std::chrono_literals;

class ShaderTranslatorTest : public ::testing::Test {
protected:

    // A stand-in translator that counts its runs in "runs", then runs `body`.
    std::string Program(const std::string& body)
    {
        const std::string path = m_dir.File("translator");
        std::ofstream(path) << "#!/bin/sh\necho run >> '" << m_dir.File("runs") << "'\n" << body << "\n";
        chmod(path.c_str(), 0700);
        return path;
    }
    int Runs() const
    {
        std::ifstream in(m_dir.File("runs"));
        int lines = 0;
        for (std::string line; std::getline(in, line);)
            ++lines;
        return lines;
    }

    TempDir m_dir;
};

TEST_F(ShaderTranslatorTest, WhateverGoesWrongInTheTranslatorIsAFailedTranslation)
{
    const struct {
        const char* what;
        std::string body;
        std::chrono::milliseconds timeLimit;
        const char* messagePart;
    } cases[] = {
        {"a crash", "kill -SEGV $$", 10s, "stopped on signal 11"},
        {"a hang", "exec sleep 60", 1ms, "took longer than 1 ms"},
        {"an answer that never ends", "printf '\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\2'; exec yes", 10s,
         "answer is too long"},
        {"nonsense", "echo nonsense-nonsense", 10s, "no readable answer"},
        {"an exit status of failure", "exit 3", 10s, "no readable answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShaderTranslator translator(Program(c.body), c.timeLimit, 1 << 20);
        const std::string text = "float4 main() : COLOR { return 1; }";
        const auto result = translator.Translate({ShaderStage::Pixel}, text.data(), text.size());
        EXPECT_FALSE(result->translated);
        EXPECT_NE(result->messages.find("the shader compiler failed on this text"), std::string::npos)
            << result->messages;
        EXPECT_NE(result->messages.find(c.messagePart), std::string::npos) << result->messages;
    }
}

TEST_F(ShaderTranslatorTest, EachTextAndStageRunsTheTranslatorOnce)
{
    ShaderTranslator translator(Program("kill -SEGV $$"), 10s, 1 << 20);
    const std::string a = "float4 main() : COLOR { return 1; }", b = a + " ";
    translator.Translate({ShaderStage::Pixel}, a.data(), a.size());
    const auto again = translator.Translate({ShaderStage::Pixel}, a.data(), a.size());
    EXPECT_EQ(Runs(), 1);
    EXPECT_FALSE(again->translated);
    EXPECT_NE(again->messages.find("failed on this text"), std::string::npos);
    translator.Translate({ShaderStage::Vertex}, a.data(), a.size());
    translator.Translate({ShaderStage::Pixel}, b.data(), b.size());
    EXPECT_EQ(Runs(), 3);
}

TEST_F(ShaderTranslatorTest, TheCacheKeepsNoMoreThanItsBytes)
{
    // Room for one text of 600 bytes with its key, not two.
    ShaderTranslator translator(Program("exit 1"), 10s, 1000);
    const std::string a(600, 'a'), b(600, 'b');
    translator.Translate({ShaderStage::Pixel}, a.data(), a.size());
    translator.Translate({ShaderStage::Pixel}, b.data(), b.size());
    translator.Translate({ShaderStage::Pixel}, b.data(), b.size());
    EXPECT_EQ(Runs(), 2);
    translator.Translate({ShaderStage::Pixel}, a.data(), a.size());
    EXPECT_EQ(Runs(), 3);
}

TEST_F(ShaderTranslatorTest, AMissingTranslatorIsReportedAndNotKept)
{
    ShaderTranslator translator(m_dir.File("none"), 10s, 1 << 20);
    const std::string text = "float4 main() : COLOR { return 1; }";
    const auto result = translator.Translate({ShaderStage::Pixel}, text.data(), text.size());
    EXPECT_FALSE(result->translated);
    EXPECT_NE(result->messages.find("cannot be started"), std::string::npos) << result->messages;
    EXPECT_NE(translator.Translate({ShaderStage::Pixel}, text.data(), text.size()), result);
}

// The translator killed while idle between two texts (from outside, or by
// the system short of memory): the next text is no worse for it, and the
// text that met the dead translator is not kept as failed.
TEST_F(ShaderTranslatorTest, ATranslatorKilledBetweenTwoTextsTranslatesTheNext)
{
    ShaderTranslator& translator = ShaderTranslator::Shared();
    const std::string first = "float4 main() : COLOR { return float4(0.25, 0.5, 0.75, 1); }";
    const std::string second = "float4 main() : COLOR { return float4(0.75, 0.5, 0.25, 1); }";
    ASSERT_TRUE(translator.Translate({ShaderStage::Pixel}, first.data(), first.size())->translated);
    const pid_t server = translator.GetServerProcess();
    ASSERT_GT(server, 0);
    ASSERT_EQ(kill(server, SIGKILL), 0);
    const auto result = translator.Translate({ShaderStage::Pixel}, second.data(), second.size());
    EXPECT_TRUE(result->translated) << result->messages;
    EXPECT_NE(translator.GetServerProcess(), server);
}

} // namespace
