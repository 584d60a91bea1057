// Something at a local path that is neither a regular file nor a folder (a
// device, a named pipe, a socket): the services take it for missing, and
// reading it could block or never end, but "it does not exist" would send
// the artist looking for a file that is there. Nor does a symbolic link that
// leads back to itself, which the services also take for missing.
#pragma once

#include <string>

// True for such a thing at that full local path.
bool IsSpecialFile(const std::wstring& fullPath);

// True when the path, or a folder on the way to it, is a symbolic link that
// loops (ELOOP).
bool IsLinkLoop(const std::wstring& fullPath);

// Why nothing can be read from, or written to, the full local path: "" for
// a regular file, else the reason in the artist's words ("the file does not
// exist", "it is a folder", "it is a symbolic link that loops", "it is not a
// regular file (a device or a named pipe)").
std::wstring WhyNotARegularFile(const std::wstring& fullPath);

// What an open's errno means, in the same words; the system's text for
// errors other than those.
std::wstring OpenErrorText(int error);
