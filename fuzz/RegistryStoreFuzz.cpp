// Feeds arbitrary bytes to the registry store as its file: keys are opened
// and values read, then a value is written, which reads the file again and
// saves it with the lines it could not read. Any crash, hang, leak or
// undefined behaviour is a finding.
#include "fuzz/FuzzFiles.h"

#include "platform/registry/Registry.h"

#include <cstdint>
#include <string>

namespace {

FuzzFolder* folder = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static FuzzFolder made; // removed with its files at exit
    folder = &made;
    registry::SetStoreFolder(folder->Path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!WriteFuzzFile(registry::GetStoreFile(), data, size))
        return 0;
    registry::Key key = nullptr;
    if (registry::OpenKey(registry::LocalMachine, "Software\\Pavo", &key) == registry::Success) {
        char value[256];
        for (const char* name : {"", "Path", "Version"}) {
            std::size_t bytes = sizeof value;
            registry::QueryValue(key, name, value, &bytes);
            bytes = 0;
            registry::QueryValue(key, name, nullptr, &bytes);
        }
        registry::CloseKey(key);
    }
    if (registry::CreateKey(registry::LocalMachine, "Software\\Pavo\\Fuzz", &key) == registry::Success) {
        registry::SetValue(key, "Runs", "1", 2);
        registry::CloseKey(key);
    }
    return 0;
}
