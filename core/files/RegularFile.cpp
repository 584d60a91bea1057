#include "core/files/RegularFile.h"

#include "core/text/TextConversions.h"

#include <sys/stat.h>

bool IsSpecialFile(const std::wstring& fullPath)
{
    std::string utf8;
    struct stat status = {};
    if (!WideToUtf8(fullPath, utf8) || utf8.empty() || stat(utf8.c_str(), &status) != 0)
        return false;
    return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}
