// Feeds arbitrary bytes to the settings store as its file: each kind of
// value is read from it, and one is written, which reads the file again and
// saves it (a file that does not read is moved aside first). Any crash,
// hang, leak or undefined behaviour is a finding.
#include "fuzz/FuzzSetUp.h"

#include "core/SetupData.h"

#include <cstdint>
#include <string>

namespace {

FuzzFolder* folder = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    folder = &StartFileFuzzing(L"prefs");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SetupData* settings = SetupData::GetInstance();
    const std::wstring name = settings->GetFileName();
    if (!WriteFuzzFile(folder->File(std::string(name.begin(), name.end())), data, size))
        return 0;
    // Each read loads the whole file again, so each kind of value is read
    // once, under a key that the seeds hold, and one key that no file has:
    // an input of a megabyte stays well inside the time limit under the
    // sanitizers.
    std::wstring text;
    int number = 0;
    std::size_t length = 0;
    unsigned char bytes[64];
    settings->GetString(L"Recent0", text);
    settings->GetInt(L"Version", number);
    settings->GetBinary(L"CameraFormat", bytes, sizeof bytes, length);
    settings->GetString(L"none", text);
    settings->SetInt(L"FuzzRuns", 1);
    return 0;
}
