/*
 * Asks stat what lies at a path. Since stat follows symbolic links, a link is judged by its target
 * and a looping one fails with ELOOP. StatError hands the errno back as a value for the callers to
 * compare, and OpenErrorText alone turns an errno into words.
 */
#include "core/files/RegularFile.h"

#include "core/text/TextConversions.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// 0 when stat found the entry, else its errno.
int StatError(const std::wstring& fullPath, struct stat& status)
{
    std::string utf8;
    // An empty path, or one that cannot become UTF-8, counts as missing without a stat.
    if (!WideToUtf8(fullPath, utf8) || utf8.empty())
        return ENOENT;
    return stat(utf8.c_str(), &status) == 0 ? 0 : errno;
}

} // namespace

bool IsSpecialFile(const std::wstring& fullPath)
{
    struct stat status = {};
    if (StatError(fullPath, status) != 0)
        return false;
    return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

bool IsLinkLoop(const std::wstring& fullPath)
{
    struct stat status = {};
    return StatError(fullPath, status) == ELOOP;
}

std::wstring WhyNotARegularFile(const std::wstring& fullPath)
{
    struct stat status = {};
    if (const int error = StatError(fullPath, status); error != 0)
        return OpenErrorText(error);
    if (S_ISREG(status.st_mode))
        return std::wstring();
    // No call has failed here; the errno is picked only for its wording, ENXIO covering sockets as
    // well.
    return OpenErrorText(S_ISDIR(status.st_mode) ? EISDIR : ENXIO);
}

std::wstring OpenErrorText(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return L"the file does not exist";
    case EISDIR: return L"it is a folder";
    case ELOOP: return L"it is a symbolic link that loops";
    case ENXIO: return L"it is not a regular file (a device or a named pipe)";
    default: break;
    }
    const char* text = std::strerror(error);
    return NarrowToWide(text ? text : "");
}
