// What an exception that a catch-all caught says, for a log line.
#pragma once

#include <string>

// The exception being handled: "out of memory" for std::bad_alloc, the
// message of another standard exception, else "an unknown error". Call it
// only inside a catch block.
std::wstring CurrentExceptionText();
