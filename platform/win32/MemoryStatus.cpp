/*
 * Turns the kernel's text tables into byte counts in two stages: the Query functions load the
 * whole file into a string, and the Parse functions pick lines out of it by key. Both Parse
 * functions collect their figures in locals through FindKilobytes and write the result only once
 * the needed ones are there. Nothing is kept between calls, so each query reads its file anew.
 */
#include "platform/win32/MemoryStatus.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace win32 {

namespace {

// The value of the line "Key:   1234 kB", in bytes.
std::optional<std::uint64_t> FindKilobytes(std::string_view text, std::string_view key)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // For a last line without a newline this is one past the size, which ends the loop.
        pos = end + 1;
        // The length test comes first, so that the colon test stays inside the line. The colon
        // must follow the key directly, or a longer name that merely begins with the key would
        // match.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':')
            continue;
        std::size_t i = key.size() + 1;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::uint64_t kb = 0;
        // Stops at the first character that is no digit, so the unit is left unread: "1234 kB"
        // gives 1234, returned as 1263616.
        const auto [ptr, ec] = std::from_chars(line.data() + i, line.data() + line.size(), kb);
        if (ec != std::errc() || ptr == line.data() + i)
            return std::nullopt;
        if (kb > UINT64_MAX / 1024)
            return std::nullopt;
        return kb * 1024;
    }
    return std::nullopt;
}

bool ReadWholeFile(const char* file, std::string& out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    // Reads up to the end of the stream instead of asking for a size first, since files under
    // /proc report a size of 0.
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

} // namespace

bool ParseMemInfo(std::string_view text, MemoryStatus& out)
{
    const auto total = FindKilobytes(text, "MemTotal");
    auto available = FindKilobytes(text, "MemAvailable");
    if (!available)
        available = FindKilobytes(text, "MemFree");
    if (!total || !available)
        return false;
    out.totalPhysical = *total;
    out.availablePhysical = *available;
    return true;
}

bool ParseProcessStatus(std::string_view text, ProcessMemory& out)
{
    const auto current = FindKilobytes(text, "VmRSS");
    const auto peak = FindKilobytes(text, "VmHWM");
    if (!current || !peak)
        return false;
    out.current = *current;
    out.peak = *peak;
    return true;
}

bool QueryMemoryStatus(MemoryStatus& out, const char* file)
{
    std::string text;
    return ReadWholeFile(file, text) && ParseMemInfo(text, out);
}

bool QueryProcessMemory(ProcessMemory& out, const char* file)
{
    std::string text;
    return ReadWholeFile(file, text) && ParseProcessStatus(text, out);
}

} // namespace win32
