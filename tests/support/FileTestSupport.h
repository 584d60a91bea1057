// Shared by the file and XML tests: a temporary folder removed afterwards,
// the string and file-system services installed for the test's duration,
// and whole-file byte access.
#pragma once

#include "core/text/StringService.h"
#include "core/files/SysFileSystem.h"
#include "core/files/WXWSysFileSystem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// Installs the services that files need; fileSystem replaces the real one.
struct FileServicesTest : ::testing::Test {
    void SetUp() override
    {
        StringService::Install(new W32StringService);
        SysFileSystem::Install(MakeFileSystem());
    }
    void TearDown() override
    {
        SysFileSystem::Uninstall();
        StringService::Uninstall();
    }
    virtual SysFileSystem* MakeFileSystem() { return new WXWSysFileSystem; }

    TempDir dir;
};
