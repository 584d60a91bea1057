// Feeds arbitrary bytes to the Flash movie header reader as a movie file,
// compressed bodies included. Any crash, hang, leak or undefined behaviour
// is a finding.
#include "fuzz/FuzzFiles.h"

#include "core/text/StringService.h"
#include "core/files/SysFileSystem.h"
#include "core/files/WXWSysFileSystem.h"
#include "sources/flash/SwfHeader.h"

#include <cstdint>

namespace {

FuzzFolder* folder = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StringService::Install(new W32StringService);
    SysFileSystem::Install(new WXWSysFileSystem);
    static FuzzFolder made; // removed with its files at exit
    folder = &made;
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
