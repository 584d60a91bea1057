// Feeds arbitrary bytes to the mapping reader as the mapping file: a fresh
// control room reads it through the resources service, maps the items of
// its class to the controller service's channels and makes its standard
// variables, then shuts down. Any crash, hang, leak or undefined behaviour
// is a finding.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSetUp.h"

#include "control/ControlRoom.h"
#include "core/Singleton.h"

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

namespace {

FuzzResources* resources = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    resources = &StartResourceFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!DecodeFuzzInput(data, size, resources->text))
        return 0;
    ControlRoom* room = ControlRoom::GetInstance();
    room->Setup();
    room->Shutdown();
    SingletonRegistry::GetInstance().Remove(room, true);
    return 0;
}
