// Feeds arbitrary bytes to the preferences reader as the preferences file:
// the record is read and pushed to the GPU layer, and a file that does not
// parse is moved aside as it would be. Any crash, hang, leak or undefined
// behaviour is a finding.
#include "fuzz/FuzzSetUp.h"

#include "engine/Preferences.h"
#include "gpu/GPUEnginePreferencesService.h"

#include <cstdint>

namespace {

FuzzFolder* folder = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    folder = &StartFileFuzzing(L"prefs");
    Preferences::GetInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!WriteFuzzFile(folder->File("Pavo_preferences.xml"), data, size))
        return 0;
    Preferences* preferences = Preferences::GetInstance();
    preferences->Load();
    GPUEnginePreferencesService::GetInstance()->GetPreviewSize(IntSize(640, 480));
    return 0;
}
