// Feeds arbitrary bytes to the Flash movie header reader as a movie file,
// compressed bodies included. Any crash, hang, leak or undefined behaviour
// is a finding.
#include "fuzz/FuzzSetUp.h"

#include "sources/flash/SwfHeader.h"

#include <cstdint>

namespace {

FuzzFolder* folder = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    folder = &StartFileFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!WriteFuzzFile(folder->File("fuzz.swf"), data, size))
        return 0;
    SwfHeader header;
    ReadSwfHeader(folder->WideFile("fuzz.swf"), header);
    return 0;
}
