// Feeds arbitrary bytes to the project reader as a project file on disk: the
// persistence service loads it into the project, which walks its banks and
// cells. No loader is registered, so no cell opens a visual whatever path
// the file names. Any crash, hang, leak or undefined behaviour is a finding.
#include "fuzz/FuzzSetUp.h"

#include "core/files/Path.h"
#include "engine/project/PersistencyService.h"
#include "engine/project/Project.h"
#include "sources/VisualLibrary.h"
#include "sources/VisualSourceService.h"

#include <cstdint>

namespace {

FuzzFolder* folder = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    folder = &StartFileFuzzing();
    VisualSourceService::GetInstance();
    VisualLibrary::GetInstance();
    Project::GetInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = folder->File("fuzz.pavo");
    if (!WriteFuzzFile(file, data, size))
        return 0;
    Path path(std::wstring(file.begin(), file.end()));
    PersistencyService::GetInstance()->Load(path);
    return 0;
}
