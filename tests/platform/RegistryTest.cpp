// The registry stand-in: keys, values, sizes and a damaged store file.
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Each test works on a store in a new temporary folder, so keys written by one are not seen by
// another.
struct RegistryTest : ::testing::Test {
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so it needs a writable string, and pattern holds
        // the real folder name only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "pavo-registry-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        registry::SetStoreFolder(folder + "/");
    }
    void TearDown() override
    {
        // The store is pointed elsewhere before its folder is deleted.
        registry::SetStoreFolder("");
        std::filesystem::remove_all(folder);
    }
    std::string folder;
};

// Opening never creates a key, while creating one also creates the keys above it.
TEST_F(RegistryTest, KeysExistOnceWrittenWithTheirParents)
{
    registry::Key key = nullptr;
    EXPECT_EQ(registry::OpenKey(registry::LocalMachine, "Software\\Sorvex\\Pavo", &key), registry::NotFound);
    EXPECT_EQ(key, nullptr);
    ASSERT_EQ(registry::CreateKey(registry::LocalMachine, "Software\\Sorvex\\Pavo", &key), registry::Success);
    EXPECT_EQ(registry::CloseKey(key), registry::Success);
    // The last spelling has a leading, a doubled and a trailing backslash, and must still reach
    // the same key as the second: empty parts of a path do not count.
    for (const char* path : {"Software", "Software\\Sorvex", "Software\\Sorvex\\Pavo", "\\Software\\\\Sorvex\\"}) {
        ASSERT_EQ(registry::OpenKey(registry::LocalMachine, path, &key), registry::Success) << path;
        registry::CloseKey(key);
    }
    EXPECT_EQ(registry::OpenKey(registry::LocalMachine, "Software\\Sorvex\\Pavo\\Sub", &key), registry::NotFound);
    EXPECT_EQ(registry::GetStoreFile(), folder + "/registry.txt");
}

TEST_F(RegistryTest, ValuesAreCopiedOnlyWhenTheyFit)
{
    registry::Key key = nullptr;
    ASSERT_EQ(registry::CreateKey(registry::LocalMachine, "K", &key), registry::Success);
    // The explicit length keeps all six bytes; without it the string would end at the embedded
    // zero after one. The zero, the newline and the blanks check that the store keeps bytes that
    // could upset a text file.
    const std::string data("a\0b\n c", 6);
    ASSERT_EQ(registry::SetValue(key, "name with spaces\t", data.data(), data.size()), registry::Success);
    ASSERT_EQ(registry::SetValue(key, "", "", 0), registry::Success);
    registry::CloseKey(key);

    ASSERT_EQ(registry::OpenKey(registry::LocalMachine, "K", &key), registry::Success);
    char buffer[8] = {};
    // The count works both ways: it goes in as the room in the buffer and comes back as the size
    // of the value. Here 5 goes in and 6 comes back with MoreData. It is therefore set again
    // before each query.
    std::size_t bytes = 5;
    EXPECT_EQ(registry::QueryValue(key, "name with spaces\t", buffer, &bytes), registry::MoreData);
    EXPECT_EQ(bytes, 6u);
    EXPECT_EQ(buffer[0], 0) << "nothing is copied";
    bytes = sizeof buffer;
    EXPECT_EQ(registry::QueryValue(key, "name with spaces\t", buffer, &bytes), registry::Success);
    EXPECT_EQ(std::string(buffer, bytes), data);
    bytes = sizeof buffer;
    EXPECT_EQ(registry::QueryValue(key, "", buffer, &bytes), registry::Success);
    // Success with zero bytes means the value exists and is empty, unlike the NotFound for a name
    // that was never set.
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(registry::QueryValue(key, "other", buffer, &bytes), registry::NotFound);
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
        // Appending keeps the good lines already stored, and the enclosing block closes the stream
        // so that the text is on disk before the key is opened again.
        std::ofstream out(folder + "/registry.txt", std::ios::app | std::ios::binary);
        out << "V zz 61 62\nV\nK 4\ngarbage line\nV 484b45595f4c4f43414c5f4d414348494e455c4b 62 6\n";
    }
    ASSERT_EQ(registry::OpenKey(registry::LocalMachine, "K", &key), registry::Success);
    char buffer[4];
    std::size_t bytes = sizeof buffer;
    EXPECT_EQ(registry::QueryValue(key, "good", buffer, &bytes), registry::Success);
    EXPECT_EQ(std::string(buffer, bytes), "ok");
    bytes = sizeof buffer;
    // The damaged lines must not add a value of their own either.
    EXPECT_EQ(registry::QueryValue(key, "b", buffer, &bytes), registry::NotFound);
    registry::CloseKey(key);
}

// Uses no fixture, since it needs the store without a folder. Creating and opening both report
// NotFound, while closing a null key is InvalidHandle.
TEST(RegistryWithoutFolder, EveryCallIsNotFound)
{
    registry::SetStoreFolder("");
    registry::Key key = nullptr;
    EXPECT_EQ(registry::CreateKey(registry::LocalMachine, "K", &key), registry::NotFound);
    EXPECT_EQ(registry::OpenKey(registry::LocalMachine, "K", &key), registry::NotFound);
    EXPECT_EQ(registry::CloseKey(nullptr), registry::InvalidHandle);
}

} // namespace
