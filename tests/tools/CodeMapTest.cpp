// The map of the code (docs/CodeMap.md) stays true on its locks: every file
// of the program that declares a mutex is named on the page, by its own path
// or by its header or source beside it, and every file the page names by
// its path is there. The tests run in the source tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The program's folders; tests, benchmarks and fuzz targets have their own
// locks, which the map leaves to them.
const char* const kFolders[] = {"app", "platform", "core", "gpu", "control", "sources",
                                "effects", "engine", "generators", "ui", "tools"};

std::string ReadWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A mutex declared as a member, a global or a function's static.
bool DeclaresAMutex(const std::string& text)
{
    static const std::regex declaration(
        R"((^|\n)[ \t]*((mutable|static|inline)[ \t]+)*(std::(recursive_|shared_|timed_|recursive_timed_)?mutex|wxMutex|wxCriticalSection)[ \t]+[A-Za-z_]\w*[ \t]*[;{=(\[])");
    return std::regex_search(text, declaration);
}

} // namespace

TEST(CodeMapTest, EveryFileThatDeclaresAMutexIsNamedOnTheMap)
{
    const std::string map = ReadWhole("docs/CodeMap.md");
    ASSERT_FALSE(map.empty()) << "docs/CodeMap.md not found from " << fs::current_path();
    std::vector<std::string> unnamed;
    int declaring = 0;
    for (const char* folder : kFolders)
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp"))
                continue;
            if (!DeclaresAMutex(ReadWhole(path)))
                continue;
            ++declaring;
            const std::string stem = (path.parent_path() / path.stem()).generic_string();
            if (map.find("`" + stem + ".h`") == std::string::npos && map.find("`" + stem + ".cpp`") == std::string::npos)
                unnamed.push_back(path.generic_string());
        }
    EXPECT_GT(declaring, 10);
    EXPECT_TRUE(unnamed.empty()) << "files with a mutex the map does not name (its lock list is the place): "
                                 << ::testing::PrintToString(unnamed);
}

TEST(CodeMapTest, EveryFileTheMapNamesByItsPathIsThere)
{
    const std::string map = ReadWhole("docs/CodeMap.md");
    ASSERT_FALSE(map.empty());
    const std::set<std::string> tops = {"app",     "platform", "core",       "gpu", "control", "sources", "effects",
                                        "engine",  "generators", "ui",       "tools", "tests", "bench",  "fuzz"};
    static const std::regex named("`([A-Za-z0-9_/.-]+\\.(h|cpp))`");
    std::vector<std::string> missing;
    for (std::sregex_iterator it(map.begin(), map.end(), named), end; it != end; ++it) {
        const std::string path = (*it)[1];
        const std::string top = path.substr(0, path.find('/'));
        // Names within a folder of the table ("cameras/Camera.h") are not paths.
        if (tops.count(top) && !fs::exists(path))
            missing.push_back(path);
    }
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}
