// Feeds arbitrary bytes to the reader of "VexData" drop records, as any X
// client may offer them; a record read is written again and read back. Any
// crash, leak or undefined behaviour is a finding.
#include "core/text/StringService.h"
#include "ui/VexDragObject.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StringService::Install(new W32StringService);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto record = ReadVexData(data, size);
    if (!record)
        return 0;
    const auto bytes = WriteVexData(*record);
    if (!ReadVexData(bytes.data(), bytes.size()))
        std::abort();
    return 0;
}
