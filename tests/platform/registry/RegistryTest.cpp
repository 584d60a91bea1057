// The registry stand-in: keys, values, sizes and a damaged store file.
#include "platform/registry/Registry.h"
#include "tests/support/SaveLeftovers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct RegistryTest : ::testing::Test {
    void SetUp() override
    {
        // mkdtemp fills in the six X's in place, so the string must be writable, and afterwards it
        // holds the name of the folder really made.
        std::string pattern = (std::filesystem::temp_directory_path() / "pavo-registry-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // The slash belongs to the setting: with it, GetStoreFile gives the folder plus
        // "/registry.txt", which the first test checks.
        registry::SetStoreFolder(folder + "/");
    }
    void TearDown() override
    {
        // The store folder is shared by the whole process, so it is cleared before the folder
        // goes; later tests must not be left pointing at a deleted path.
        registry::SetStoreFolder("");
        std::filesystem::remove_all(folder);
    }
    std::string folder;
};

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// each byte as stored.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The mask drops the file type bits and keeps permissions with setuid, setgid and sticky. A failed
// stat gives 0, which cannot pass for the 0600 that the tests expect.
unsigned ModeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(RegistryTest, KeysExistOnceWrittenWithTheirParents)
{
    registry::Key key = nullptr;
    EXPECT_EQ(registry::OpenKey(registry::LocalMachine, "Software\\Sorvex\\Pavo", &key), registry::NotFound);
    EXPECT_EQ(key, nullptr);
    ASSERT_EQ(registry::CreateKey(registry::LocalMachine, "Software\\Sorvex\\Pavo", &key), registry::Success);
    EXPECT_EQ(registry::CloseKey(key), registry::Success);
    // The last path has a leading, a doubled and a trailing backslash, and must still find the key
    // written as Software\Sorvex.
    for (const char* path : {"Software", "Software\\Sorvex", "Software\\Sorvex\\Pavo", "\\Software\\\\Sorvex\\"}) {
        ASSERT_EQ(registry::OpenKey(registry::LocalMachine, path, &key), registry::Success) << path;
        registry::CloseKey(key);
    }
    // Creating a key makes its parents, but nothing beneath it.
    EXPECT_EQ(registry::OpenKey(registry::LocalMachine, "Software\\Sorvex\\Pavo\\Sub", &key), registry::NotFound);
    EXPECT_EQ(registry::GetStoreFile(), folder + "/registry.txt");
}

TEST_F(RegistryTest, ValuesAreCopiedOnlyWhenTheyFit)
{
    registry::Key key = nullptr;
    ASSERT_EQ(registry::CreateKey(registry::LocalMachine, "K", &key), registry::Success);
    // The length is given because the text holds a zero byte, where a plain C string would end: a,
    // zero, b, newline, space and c make 6.
    const std::string data("a\0b\n c", 6);
    ASSERT_EQ(registry::SetValue(key, "name with spaces\t", data.data(), data.size()), registry::Success);
    ASSERT_EQ(registry::SetValue(key, "", "", 0), registry::Success);
    registry::CloseKey(key);

    ASSERT_EQ(registry::OpenKey(registry::LocalMachine, "K", &key), registry::Success);
    char buffer[8] = {};
    // The size goes in as the room available and comes back as the value's length. 5 is one short
    // of 6, so the call reports 6 and leaves the buffer alone.
    std::size_t bytes = 5;
    EXPECT_EQ(registry::QueryValue(key, "name with spaces\t", buffer, &bytes), registry::MoreData);
    EXPECT_EQ(bytes, 6u);
    EXPECT_EQ(buffer[0], 0) << "nothing is copied";
    // Each query overwrites the size, so it is set back to the full 8 before the next one.
    bytes = sizeof buffer;
    EXPECT_EQ(registry::QueryValue(key, "name with spaces\t", buffer, &bytes), registry::Success);
    EXPECT_EQ(std::string(buffer, bytes), data);
    bytes = sizeof buffer;
    EXPECT_EQ(registry::QueryValue(key, "", buffer, &bytes), registry::Success);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(registry::QueryValue(key, "other", buffer, &bytes), registry::NotFound);
    // A key from OpenKey can only be read; writing needs one from CreateKey, even when the key
    // already exists.
    EXPECT_EQ(registry::SetValue(key, "x", "y", 1), registry::AccessDenied) << "opened for reading";
    registry::CloseKey(key);
}

TEST_F(RegistryTest, DamagedLinesOfTheStoreAreSkipped)
{
    registry::Key key = nullptr;
    ASSERT_EQ(registry::CreateKey(registry::LocalMachine, "K", &key), registry::Success);
    ASSERT_EQ(registry::SetValue(key, "good", "ok", 2), registry::Success);
    registry::CloseKey(key);
    {
        // Append mode keeps the lines already saved, and the inner block closes the stream so that
        // the damage is on disk before the store is read again.
        std::ofstream out(folder + "/registry.txt", std::ios::app | std::ios::binary);
        out << "V zz 61 62\nV\nK 4\ngarbage line\nV 484b45595f4c4f43414c5f4d414348494e455c4b 62 6\n";
    }
    ASSERT_EQ(registry::OpenKey(registry::LocalMachine, "K", &key), registry::Success);
    char buffer[4];
    std::size_t bytes = sizeof buffer;
    EXPECT_EQ(registry::QueryValue(key, "good", buffer, &bytes), registry::Success);
    // The buffer is not initialised and gets no terminator, so only the returned length is read
    // from it.
    EXPECT_EQ(std::string(buffer, bytes), "ok");
    bytes = sizeof buffer;
    EXPECT_EQ(registry::QueryValue(key, "b", buffer, &bytes), registry::NotFound);
    registry::CloseKey(key);

    // The next save writes the lines it could not read back as they were.
    ASSERT_EQ(registry::CreateKey(registry::LocalMachine, "K", &key), registry::Success);
    ASSERT_EQ(registry::SetValue(key, "more", "yes", 3), registry::Success);
    registry::CloseKey(key);
    const std::string saved = ReadFile(folder + "/registry.txt");
    for (const char* line : {"V zz 61 62\n", "V\n", "K 4\n", "garbage line\n",
                             "V 484b45595f4c4f43414c5f4d414348494e455c4b 62 6\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line;
}

TEST_F(RegistryTest, ASaveKeepsTheModeOfTheStore)
{
    registry::Key key = nullptr;
    ASSERT_EQ(registry::CreateKey(registry::LocalMachine, "K", &key), registry::Success);
    ::chmod((folder + "/registry.txt").c_str(), 0600);
    // The key was created before the chmod, since the store file has to exist for its mode to
    // change. This later write must carry 0600 over.
    ASSERT_EQ(registry::SetValue(key, "v", "1", 1), registry::Success);
    registry::CloseKey(key);
    EXPECT_EQ(ModeOf(folder + "/registry.txt"), 0600u);
}

// Runs the calls as a user who may replace the store but not read it: the
// superuser reads every file, so it runs them in a child as "nobody". The
// result is what the calls gave, or -1 when they could not be run.
long AsUserWhoCannotRead(long (*calls)())
{
    if (::geteuid() != 0)
        return calls();
    // The child inherits a copy of the store folder setting, so its calls reach the same store,
    // while the parent keeps its rights to inspect the file afterwards.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, because once the user id is dropped the process may no longer
        // change its group. 255 marks a failed switch, so a call's own result must lie between 0
        // and 254 to come through the exit status intact.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(255);
        ::_exit(static_cast<int>(calls()));
    }
    int status = 0;
    // The order matters: a failed fork is caught before waitpid could be given -1, which would
    // wait for any child. A child ended by a signal also counts as not run.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(RegistryTest, AStoreThatCannotBeReadIsNeverWrittenOver)
{
    registry::Key key = nullptr;
    ASSERT_EQ(registry::CreateKey(registry::LocalMachine, "K", &key), registry::Success);
    ASSERT_EQ(registry::SetValue(key, "A", "kept", 4), registry::Success);
    registry::CloseKey(key);
    const std::string file = folder + "/registry.txt";
    const std::string before = ReadFile(file);
    ::chmod(folder.c_str(), 0777); // anybody may replace the store
    ::chmod(file.c_str(), 0600);   // but only its owner reads it

    const struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so each case declares its
        // own key.
        long (*calls)();
    } cases[] = {
        {"create a new key",
         [] {
             registry::Key k = nullptr;
             return registry::CreateKey(registry::LocalMachine, "New", &k);
         }},
        {"create the existing key and set a value",
         [] {
             registry::Key k = nullptr;
             const long created = registry::CreateKey(registry::LocalMachine, "K", &k);
             return created == registry::Success ? registry::SetValue(k, "B", "x", 1) : created;
         }},
        {"open the key",
         [] {
             registry::Key k = nullptr;
             return registry::OpenKey(registry::LocalMachine, "K", &k);
         }},
    };
    for (const Case& c : cases) {
        // The open folder would let this user rename a new file over the store, so the refusal has
        // to come from the registry noticing that it could not read the old one.
        EXPECT_EQ(AsUserWhoCannotRead(c.calls), registry::AccessDenied) << c.what;
        EXPECT_EQ(ReadFile(file), before) << c.what;
        EXPECT_EQ(ModeOf(file), 0600u) << c.what;
    }
}

// Saves killed before their rename leave temporaries beside the store; the
// next save removes those of ended processes and nothing else.
TEST_F(RegistryTest, ASaveRemovesTheTemporariesOfKilledSavesOnly)
{
    const std::string store = folder + "/registry.txt";
    // Declared before the save and kept to the end of the test, so its process id is still in use
    // when the leftovers are judged.
    WaitingProcess running;
    std::vector<std::string> dead, kept;
    PlantSaveLeftovers(store, running.Id(), dead, kept);
    registry::Key key = nullptr;
    // Creating the key is itself a save; no value need be set for the cleaning to happen.
    ASSERT_EQ(registry::CreateKey(registry::LocalMachine, "Software\\Pavo", &key), registry::Success);
    registry::CloseKey(key);
    for (const std::string& name : dead)
        EXPECT_FALSE(std::filesystem::exists(name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(name)) << name;
}

// A plain TEST, since the fixture's SetUp would give the store a folder.
TEST(RegistryWithoutFolder, EveryCallIsNotFound)
{
    registry::SetStoreFolder("");
    registry::Key key = nullptr;
    EXPECT_EQ(registry::CreateKey(registry::LocalMachine, "K", &key), registry::NotFound);
    EXPECT_EQ(registry::OpenKey(registry::LocalMachine, "K", &key), registry::NotFound);
    EXPECT_EQ(registry::CloseKey(nullptr), registry::InvalidHandle);
}

} // namespace
