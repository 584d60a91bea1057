// The fuzz targets' folders: each goes with its target, and those that jobs
// which crashed or were killed left behind go with the next one made.
#include "fuzz/FuzzFiles.h"
#include "tests/support/SaveLeftovers.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(FuzzFolder, GoesWithItsFiles)
{
    // Everything goes below a fresh base folder, so the empty listing at the end means that
    // nothing was left beside the folder either.
    TempDir base;
    std::string made;
    {
        FuzzFolder folder(base.Path());
        made = folder.Path();
        ASSERT_FALSE(made.empty());
        // Finding the text at position 0 makes this a prefix test: the folder's name holds this
        // process's id, by which a later run can tell whether its maker has ended.
        EXPECT_EQ(made.rfind(base.Path() + "/pavo-fuzz-" + std::to_string(::getpid()) + "-", 0), 0u) << made;
        const std::uint8_t bytes[] = {1, 2, 3};
        ASSERT_TRUE(WriteFuzzFile(folder.File("input"), bytes, sizeof bytes));
    }
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_TRUE(base.Names().empty());
}

TEST(FuzzFolder, RemovesTheFoldersOfEndedProcessesOnly)
{
    TempDir base;
    const std::string ended = std::to_string(EndedProcessId());
    WaitingProcess running;
    const std::string endedFolders[] = {"pavo-fuzz-" + ended + "-a1B2c3", "pavo-fuzz-" + ended + "-zzzzzz"};
    // Each name misses the pattern in one way: a live process, five or eight characters after the
    // id instead of six, no id, a letter before the id, another prefix.
    const std::string keptNames[] = {
        "pavo-fuzz-" + std::to_string(running.Id()) + "-a1B2c3", // a fuzzer that still runs
        "pavo-fuzz-" + ended + "-short",
        "pavo-fuzz-" + ended + "-toolong1",
        "pavo-fuzz--a1B2c3",
        "pavo-fuzz-x" + ended + "-a1B2c3",
        "pavo-test-" + ended + "-a1B2c3",
    };
    for (const std::string& name : endedFolders) {
        std::filesystem::create_directory(base.File(name));
        std::ofstream(base.File(name) + "/input") << "left by a crashed job";
    }
    for (const std::string& name : keptNames)
        std::filesystem::create_directory(base.File(name));
    // The name fits the pattern in full, six last characters included, so being a file is what
    // keeps it.
    std::ofstream(base.File("pavo-fuzz-" + ended + "-file01")) << "a file, not a folder of ours";
    {
        // The checks run while the folder lives, which shows that making it does the clearing, not
        // its end.
        FuzzFolder folder(base.Path());
        for (const std::string& name : endedFolders)
            EXPECT_FALSE(std::filesystem::exists(base.File(name))) << name;
    }
    for (const std::string& name : keptNames)
        EXPECT_TRUE(std::filesystem::exists(base.File(name))) << name;
    EXPECT_TRUE(std::filesystem::exists(base.File("pavo-fuzz-" + ended + "-file01")));
    // The one more is the plain file; the new folder itself is gone by now.
    EXPECT_EQ(base.Names().size(), std::size(keptNames) + 1);
}

} // namespace
