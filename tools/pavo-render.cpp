// pavo-render: renders the mix of a project off screen and writes one PNG
// picture per frame. See kRenderUsage for the options; exit status 0 on
// success, 1 when the project, the engine or a picture fails, 2 for a bad
// command line or an unknown name. Each frame is written as it is rendered;
// nothing is written when the project or a name is refused.
#include "engine/GeneratorBoot.h"
#include "engine/offscreen/HeadlessEngine.h"
#include "generators/GeneratorLibraryBoot.h"
#include "tools/RenderCommandLine.h"
#include "tools/ToolArguments.h"

#include <wx/init.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    ToolArguments arguments("pavo-render", kRenderUsage);
    HeadlessOptions options;
    if (!ReadRenderCommandLine(argc, argv, arguments, options))
        return arguments.Status();
    std::string error;
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "pavo-render: wxWidgets failed to initialise\n");
        return kExitFailure;
    }
    // The generators of the resource folder join the mix as in the program.
    GeneratorBoot::Install(new GeneratorLibraryBoot);
    std::vector<std::string> warnings;
    int status = kExitOk;
    // Each frame is written as it arrives, so that memory stays flat.
    const HeadlessResult result = HeadlessEngine::Render(
        options,
        [&options](std::size_t index, HeadlessFrame& frame, std::string& why) {
            return options.outputFolder.empty() || WriteHeadlessFrame(frame, index, options.outputFolder, why);
        },
        error, &warnings);
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "pavo-render: warning: %s\n", warning.c_str());
    switch (result) {
    case HeadlessResult::Ok:
        break;
    case HeadlessResult::BadInput:
        std::fprintf(stderr, "pavo-render: %s\n", error.c_str());
        status = kExitBadInput;
        break;
    case HeadlessResult::Failure:
        std::fprintf(stderr, "pavo-render: %s\n", error.c_str());
        status = kExitFailure;
        break;
    }
    GeneratorBoot::Uninstall();
    wxEntryCleanup();
    return status;
}
