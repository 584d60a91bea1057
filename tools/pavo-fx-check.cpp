// pavo-fx-check [--compile] FOLDER: scans a folder of shader-effect files as
// the program scans "fx:" at start-up and prints the scan's log report, one
// line per message. With --compile every listed effect is also set up on an
// off-screen renderer, so that its shaders compile, its passes get their
// programs and its processor is made and started as the renderer makes it
// (its targets within the renderer's limits), and the set-up's messages
// follow the report.
#include "core/files/Path.h"
#include "core/Singleton.h"
#include "core/text/StringService.h"
#include "core/Trace.h"
#include "core/files/VexWxResourcesService.h"
#include "core/files/WXWSysFileSystem.h"
#include "effects/Processor.h"
#include "effects/shader/ShaderFXEffect.h"
#include "effects/shader/ShaderFXList.h"
#include "effects/offscreen/OffscreenHarness.h"
#include "engine/Preferences.h"
#include "tools/ToolArguments.h"

#include <wx/init.h>
#include <wx/string.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

const char kUsage[] =
    "usage: pavo-fx-check [--compile] FOLDER\n"
    "Reads every *.xml shader-effect file of FOLDER as the program reads its\n"
    "effect folder at start-up and prints the report it writes to the log.\n"
    "  --compile  also compile each listed effect's shaders and build its\n"
    "             passes' programs on an off-screen renderer, and make and\n"
    "             start its processor there, printing the messages of each\n"
    "             set-up\n"
    "Exit status: 0 when every file loaded (and compiled), 1 when a file\n"
    "failed to load or an effect failed to compile, 2 for bad arguments or a\n"
    "folder that does not exist.\n";

// Log lines to standard output as UTF-8, unless muted; the debug channel
// stays quiet.
class PrintingTrace : public Trace {
public:
    void Debug(const wchar_t*) override {}
    void Log(const wchar_t* message) override
    {
        if (!muted)
            std::printf("%s\n", wxString(message).utf8_str().data());
    }

    bool muted = false;
};

// Sets every listed effect up and releases it again; false when one failed.
bool CompileListed(const ToolArguments& arguments, PrintingTrace& trace, int& status)
{
    OffscreenHarness harness;
    std::string error;
    // The renderer's start-up report is not the effects'.
    trace.muted = true;
    // At the program's own engine size, which targets of a relative size
    // follow.
    HarnessOptions options;
    const PreferencesData defaults;
    options.size = IntSize(defaults.width, defaults.height);
    const bool opened = harness.Open(options, error);
    trace.muted = false;
    if (!opened) {
        status = arguments.Fail(kExitFailure, "no off-screen renderer: " + error);
        return false;
    }
    bool compiled = true;
    for (int i = 0; i < ShaderFXList::GetCount(); ++i) {
        ShaderFXEffect* effect = ShaderFXList::Get(i);
        bool ready = effect->CreateGPUResources(harness.GetRenderer());
        // Its processor too, as the renderer makes and starts it: its
        // targets meet the renderer's limits there.
        if (ready) {
            std::unique_ptr<Processor> processor(effect->CreateProcessor());
            ready = processor && processor->StartWithRenderer(0.0);
            if (ready)
                processor->StopForward();
        }
        if (!ready) {
            TraceLog(L" -> FAILED to set up the effect %ls.", effect->GetName());
            compiled = false;
        }
        effect->ReleaseGPUResources();
    }
    return compiled;
}

int Check(const ToolArguments& arguments, PrintingTrace& trace, const std::string& folder)
{
    Path::SetAlias(L"fx", wxString::FromUTF8(folder.c_str()).ToStdWstring());
    ShaderFXList::Load();
    bool good = ShaderFXList::GetCount() == ShaderFXList::GetFileCount();
    int status = kExitOk;
    if (arguments.HasFlag("--compile") && ShaderFXList::GetCount() > 0 && !CompileListed(arguments, trace, status))
        good = false;
    // The list never owns its effects; here nothing else takes them.
    for (int i = 0; i < ShaderFXList::GetCount(); ++i)
        delete ShaderFXList::Get(i);
    if (status != kExitOk)
        return status;
    const int written = arguments.FinishOutput();
    return written != kExitOk ? written : good ? kExitOk : kExitFailure;
}

} // namespace

int main(int argc, char** argv)
{
    ToolArguments arguments("pavo-fx-check", kUsage);
    arguments.AcceptFlag("--compile");
    if (!arguments.Parse(argc, argv, 1, 1))
        return arguments.Status();
    std::error_code failure;
    const std::filesystem::path folder = std::filesystem::absolute(arguments.Operands()[0], failure);
    if (failure || !std::filesystem::is_directory(folder, failure))
        return arguments.Fail(kExitBadInput, arguments.Operands()[0] + ": no such folder");
    if (!wxEntryStart(argc, argv))
        return arguments.Fail(kExitFailure, "wxWidgets failed to initialise");

    auto* trace = new PrintingTrace;
    Trace::Install(trace);
    StringService::Install(new W32StringService);
    SysFileSystem::Install(new WXWSysFileSystem);
    VexWxResourcesService::Install();
    const int status = Check(arguments, *trace, folder.string());
    SingletonRegistry::DeleteAll();
    VexResourcesService::Uninstall();
    SysFileSystem::Uninstall();
    StringService::Uninstall();
    Trace::Uninstall();
    wxEntryCleanup();
    return status;
}
