// Feeds arbitrary bytes to the generator file reader as a generator file
// reaches it: the resources service hands them out, decoded by their
// byte-order mark, as the text of the one file, which a generator parses
// against the modules the generator library registers. Any crash, hang,
// leak or undefined behaviour is a finding; refusals are expected.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSetUp.h"

#include "core/files/Path.h"
#include "generators/Generator.h"
#include "generators/GeneratorLibrary.h"
#include "generators/GeneratorParameterService.h"
#include "sources/VisualSourceService.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

FuzzResources* resources = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    resources = &StartResourceFuzzing();
    Path::SetAlias(L"gen", L"/nonexistent/gen");
    // The services a parse reaches, made once rather than by the first input.
    GeneratorLibrary::GetInstance();
    GeneratorParameterService::GetInstance();
    VisualSourceService::GetInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!DecodeFuzzInput(data, size, resources->text))
        return 0;
    Generator generator(Path(L"gen:fuzz.xml", true));
    generator.Parse();
    return 0;
}
