// What the fuzz targets of file readers share: a folder of the run's own,
// and the input written as one file in it, so that a reader meets the bytes
// as it meets a file of the user's.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

class FuzzFolder {
public:
    FuzzFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/pavo-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::wstring WideFile(const std::string& name) const
    {
        const std::string path = File(name);
        return std::wstring(path.begin(), path.end());
    }

private:
    std::string m_path;
};

// Replaces the file with the bytes; false when it cannot be written.
inline bool WriteFuzzFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}
