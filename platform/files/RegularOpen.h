// Every file the program opens for reading or writing is opened here, so
// that what is not a regular file never holds it up: a named pipe with no
// one at its other end (a log watched with `cat`, or nothing), a device, a
// socket. Such a path is opened without waiting, seen for what it is and
// refused, as a file that cannot be opened is.
#pragma once

#include <string>

namespace files {

// open(2) with `flags` (O_RDONLY, or O_WRONLY with O_CREAT, O_EXCL, O_TRUNC,
// O_APPEND), always O_CLOEXEC. The descriptor, or -1 with errno set: what
// the system said, or ENXIO for something that is not a regular file (a
// folder is EISDIR). A file opened with O_TRUNC is emptied only once it is
// known to be a regular file.
int OpenRegular(const std::string& path, int flags, unsigned mode = 0666);

} // namespace files
