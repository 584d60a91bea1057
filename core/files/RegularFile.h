// Something at a local path that is neither a regular file nor a folder (a
// device, a named pipe, a socket): the services take it for missing, and
// reading it could block or never end, but "it does not exist" would send
// the artist looking for a file that is there.
#pragma once

#include <string>

// True for such a thing at that full local path.
bool IsSpecialFile(const std::wstring& fullPath);
