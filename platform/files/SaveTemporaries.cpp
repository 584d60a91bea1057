/*
 * Names the temporary a file is saved through and clears away those left by processes that have
 * ended. The name carries the owner's process id, and that is the sole record of ownership, so
 * SaveTemporaryName and OwnerOf must keep to the same format.
 */
#include "platform/files/SaveTemporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

namespace files {

namespace {

constexpr std::string_view kMarker = ".saving-";

// The digits of a decimal number that fits in a process id; -1 otherwise.
long ReadNumber(std::string_view digits)
{
    // INT_MAX has ten digits, so longer text can't fit; a ten-digit number above it, such as
    // 2147483648, is refused at the end.
    if (digits.empty() || digits.size() > 10)
        return -1;
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value <= INT_MAX ? value : -1;
}

// The process id in a temporary's name for the file named `base`; 0 when the
// name is not one.
pid_t OwnerOf(std::string_view name, std::string_view base)
{
    // The length test comes first so that the later substr calls start inside the name. For
    // "a.txt", "a.txt.saving-812-3" gives 812, while "a.txt.saving-812" has no serial and gives 0.
    if (name.size() <= base.size() + kMarker.size() || name.substr(0, base.size()) != base ||
        name.substr(base.size(), kMarker.size()) != kMarker)
        return 0;
    const std::string_view rest = name.substr(base.size() + kMarker.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || ReadNumber(rest.substr(dash + 1)) < 0)
        return 0;
    const long pid = ReadNumber(rest.substr(0, dash));
    return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

} // namespace

std::string SaveTemporaryName(const std::string& file, unsigned serial)
{
    return file + std::string(kMarker) + std::to_string(::getpid()) + "-" + std::to_string(serial);
}

void RemoveDeadSaveTemporaries(const std::string& file)
{
    const std::size_t slash = file.find_last_of('/');
    // "a.txt" is looked for in ".", "/a.txt" in "/" and "/d/a.txt" in "/d".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    if (base.empty())
        return;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    const int descriptor = ::dirfd(listing);
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t owner = OwnerOf(entry->d_name, base);
        // ESRCH only: EPERM is a live process of another user.
        if (owner == 0 || owner == self || ::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        struct stat info {};
        // Links are not followed, so a symbolic link with a matching name is left alone, as is a
        // folder.
        if (::fstatat(descriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(descriptor, entry->d_name, 0);
    }
    ::closedir(listing);
}

} // namespace files
