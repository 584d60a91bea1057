#include "platform/files/RegularOpen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace files {

int OpenRegular(const std::string& path, int flags, unsigned mode)
{
    const bool truncate = (flags & O_TRUNC) != 0;
    // O_NONBLOCK: opening a pipe for writing with no reader fails at once
    // (ENXIO) instead of waiting for one; for reading it returns at once.
    const int descriptor = ::open(path.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC, mode);
    if (descriptor < 0)
        return -1;
    struct stat info {};
    int refusal = 0;
    if (::fstat(descriptor, &info) != 0)
        refusal = errno;
    else if (S_ISDIR(info.st_mode))
        refusal = EISDIR;
    else if (!S_ISREG(info.st_mode))
        refusal = ENXIO;
    else if (::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0 ||
             (truncate && ::ftruncate(descriptor, 0) != 0))
        refusal = errno;
    if (refusal != 0) {
        ::close(descriptor);
        errno = refusal;
        return -1;
    }
    return descriptor;
}

} // namespace files
