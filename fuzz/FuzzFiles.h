// What the fuzz targets of file readers share: a folder of the run's own,
// and the input written as one file in it, so that a reader meets the bytes
// as it meets a file of the user's.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

// "pavo-fuzz-<process id>-XXXXXX" in the temporary folder. The folder goes
// with the object, which a target keeps until the process exits. A job that
// crashes, times out or runs out of memory ends without it, so every folder
// made and dropped also removes the folders of processes that have ended;
// the last one to go is the fuzzer's own, after all its jobs.
class FuzzFolder {
public:
    FuzzFolder() : FuzzFolder(DefaultBase()) {}
    explicit FuzzFolder(const std::string& base) : m_base(base)
    {
        RemoveEndedFolders(m_base);
        std::string pattern = m_base + "/" + kPrefix + std::to_string(::getpid()) + "-XXXXXX";
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~FuzzFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
        RemoveEndedFolders(m_base);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::wstring WideFile(const std::string& name) const
    {
        const std::string path = File(name);
        return std::wstring(path.begin(), path.end());
    }

    // Removes the folders in base named as ours for a process that has
    // ended; those of running fuzzers (other targets run at the same time)
    // and every other name stay.
    static void RemoveEndedFolders(const std::string& base)
    {
        std::error_code error;
        std::filesystem::directory_iterator entries(base, error);
        for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
            const std::string name = entries->path().filename().string();
            const pid_t owner = OwnerOf(name);
            if (owner <= 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH)
                continue;
            std::error_code ignored;
            if (entries->is_directory(ignored) && !entries->is_symlink(ignored))
                std::filesystem::remove_all(entries->path(), ignored);
        }
    }

private:
    static constexpr const char* kPrefix = "pavo-fuzz-";

    // $TMPDIR when set, else the memory-backed /dev/shm when there is one,
    // else /tmp. The stores that a target saves put their files on the disk
    // before each rename; in memory that costs nothing, so a target pays for
    // its reading and not for the disk's flushes.
    static std::string DefaultBase()
    {
        const char* base = std::getenv("TMPDIR");
        if (base && *base)
            return base;
        return ::access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
    }

    // The process id in a name "pavo-fuzz-<id>-XXXXXX"; 0 for any other name.
    static pid_t OwnerOf(const std::string& name)
    {
        const std::string prefix = kPrefix;
        if (name.compare(0, prefix.size(), prefix) != 0)
            return 0;
        std::size_t at = prefix.size();
        long id = 0;
        for (; at < name.size() && at - prefix.size() < 10 && name[at] >= '0' && name[at] <= '9'; ++at)
            id = id * 10 + (name[at] - '0');
        if (at == prefix.size() || at >= name.size() || name[at] != '-' || name.size() - at - 1 != 6 || id > 0x7fffffff)
            return 0;
        return static_cast<pid_t>(id);
    }

    std::string m_base;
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
