// pavo-fx-render [options] EFFECT PREFIX: runs one effect of the library off
// screen, as the engine would, and writes each frame as PREFIX-NNN.png (RGBA).
// The library holds the built-in effects, then the shader effects of "fx:".
// pavo-fx-render --transition NAME [options] PREFIX: mixes two pictures
// through a transition of the library instead, into PREFIX-000.png. The
// options are explained by kHelp (--help).
//
// Exit status: 0 done, 1 the GPU, an effect or a transition could not be set
// up or a frame could not be read back or written, 2 bad arguments (an
// unknown effect or transition, an unreadable picture, a parameter, time or
// position that is not a finite decimal, a position outside 0 to 1, a mode
// above 5). Nothing is written unless every argument is good.
#include "core/files/Path.h"
#include "core/Trace.h"
#include "effects/EffectLibrary.h"
#include "effects/Processor.h"
#include "effects/transitions/TransitionLibrary.h"
#include "effects/offscreen/OffscreenHarness.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/Renderer.h"
#include "sources/VisualSourceService.h"
#include "tools/ToolArguments.h"

#include <wx/image.h>
#include <wx/init.h>
#include <wx/string.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Arguments {
    std::string effect, prefix, input, picture = "marker";
    std::string transition, inputB, pictureB = "alpha-ramp";
    std::string fxFolder;
    double position = 0.5;
    int mode = 0;
    bool framesGiven = false;
    int level = -1;
    IntSize size{640, 480};
    int frames = 1;
    bool timesGiven = false, parametersGiven = false;
    std::vector<double> times;
    std::vector<float> parameters;
};

const char kHelp[] =
    "pavo-fx-render [options] EFFECT PREFIX: runs one effect of the library off screen and writes\n"
    "each frame as PREFIX-NNN.png (RGBA). The library holds the built-in effects, then the shader\n"
    "effects of the --fx folder.\n"
    "pavo-fx-render --transition NAME [options] PREFIX: mixes two pictures through a transition\n"
    "into PREFIX-000.png.\n"
    "\n"
    "  --level N         force the GPU level, 0 to 4 (default: the detected one)\n"
    "  --input FILE      the input picture (PNG, JPEG, ...); the engine size is its size\n"
    "  --picture NAME    a harness picture instead: ramp, alpha-ramp, checker or marker (the default)\n"
    "  --size WxH        the engine size for a harness picture, each side 1 to 8192 (default 640x480)\n"
    "  --frames N        the number of frames, 1 to 100000 (default 1)\n"
    "  --times T,T,...   the frames' times in seconds (default: 0, 1/30, 2/30, ...)\n"
    "  --params P,P,...  the effect's parameters (default: its defaults)\n"
    "  --fx FOLDER       the folder of shader-effect files (default: the resource folder's FXFiles)\n"
    "  --transition NAME a transition instead of an effect; the input is picture A\n"
    "  --input-b FILE    picture B of a transition, scaled to the engine size\n"
    "  --picture-b NAME  a harness picture as B instead (default: alpha-ramp)\n"
    "  --position X      the transition's fader position, 0 to 1 (default 0.5)\n"
    "  --mode M          the transition's blend mode: 0 normal, 1 add, 2 multiply, 3 subtract,\n"
    "                    4 minimum, 5 maximum (default 0)\n"
    "  --help            this text\n"
    "\n"
    "Exit status: 0 done, 1 the GPU, the effect or the transition could not be set up or a frame\n"
    "not read back or written, 2 bad arguments. Nothing is written unless every argument is good.\n";

void Usage()
{
    std::fprintf(stderr, "usage: pavo-fx-render [--level N] [--input FILE | --picture ramp|alpha-ramp|checker|marker] "
                         "[--size WxH] [--frames N] [--times T,...] [--params P,...] [--fx FOLDER] EFFECT PREFIX\n"
                         "       pavo-fx-render --transition NAME [--level N] [--input FILE | --picture NAME] "
                         "[--input-b FILE | --picture-b NAME] [--size WxH] [--position X] [--mode M] PREFIX\n");
}

bool Fail(const std::string& message)
{
    std::fprintf(stderr, "pavo-fx-render: %s\n", message.c_str());
    return false;
}

int Exit(const std::string& message, int status)
{
    Fail(message);
    return status;
}

// kExitOk with the arguments read, -1 after --help, or the status to end with.
int Parse(int argc, char** argv, Arguments& a)
{
    ToolArguments arguments("pavo-fx-render", kHelp);
    for (const char* option : {"--level", "--input", "--picture", "--size", "--frames", "--times", "--params", "--fx",
                               "--transition", "--input-b", "--picture-b", "--position", "--mode"})
        arguments.AcceptValue(option);
    // The operands an effect and a transition take differ: counted below.
    if (!arguments.Parse(argc, argv, 0, 2))
        return arguments.Status() == kExitOk ? -1 : arguments.Status();
    std::vector<double> parameters;
    if (!arguments.ReadWhole("--level", 0, 4, a.level) || !arguments.ReadSize("--size", a.size.width, a.size.height) ||
        !arguments.ReadWhole("--frames", 1, 100000, a.frames) || !arguments.ReadDecimals("--times", a.times) ||
        !arguments.ReadDecimals("--params", parameters) || !arguments.ReadDecimal("--position", 0, 1, a.position) ||
        !arguments.ReadWhole("--mode", 0, 5, a.mode))
        return arguments.Status();
    a.framesGiven = arguments.Value("--frames") != nullptr;
    a.timesGiven = arguments.Value("--times") != nullptr;
    a.parametersGiven = arguments.Value("--params") != nullptr;
    a.parameters.assign(parameters.begin(), parameters.end());
    const auto take = [&](const char* option, std::string& value) {
        if (const std::string* given = arguments.Value(option))
            value = *given;
    };
    take("--input", a.input);
    take("--picture", a.picture);
    take("--fx", a.fxFolder);
    take("--transition", a.transition);
    take("--input-b", a.inputB);
    take("--picture-b", a.pictureB);
    const std::vector<std::string>& operands = arguments.Operands();
    if (!a.transition.empty()) {
        if (a.framesGiven || a.timesGiven || a.parametersGiven)
            return Exit("--frames, --times and --params do not apply to a transition", kExitBadInput);
        if (operands.size() != 1) {
            Usage();
            return kExitBadInput;
        }
        a.prefix = operands[0];
        return kExitOk;
    }
    if (operands.size() != 2) {
        Usage();
        return kExitBadInput;
    }
    a.effect = operands[0];
    a.prefix = operands[1];
    if (a.timesGiven && int(a.times.size()) != a.frames) {
        if (a.frames != 1)
            return Exit("--times gives " + std::to_string(a.times.size()) + " times for " +
                            std::to_string(a.frames) + " frames",
                        kExitBadInput);
        a.frames = int(a.times.size());
    }
    if (!a.timesGiven)
        for (int f = 0; f < a.frames; ++f)
            a.times.push_back(f / 30.0);
    return kExitOk;
}

std::string Narrow(const wchar_t* text)
{
    return wxString(text).utf8_str().data();
}

std::string FrameName(const std::string& prefix, int frame)
{
    char number[16];
    std::snprintf(number, sizeof number, "-%03d.png", frame);
    return prefix + number;
}

// A picture file, or a harness picture of that size; false with a message.
bool LoadPicture(const std::string& file, const std::string& name, IntSize size, HarnessPicture& picture,
                 std::string& error)
{
    if (!file.empty())
        return ReadPicture(file, picture, error);
    if (HarnessPictures::ByName(name, size.width, size.height, picture))
        return true;
    error = "unknown picture \"" + name + "\" (ramp, alpha-ramp, checker or marker)";
    return false;
}

// Keeps the log's lines, which say why an effect could not be set up; the
// debug channel stays quiet.
class KeptLog : public Trace {
public:
    void Debug(const wchar_t*) override {}
    void Log(const wchar_t* message) override { lines.push_back(wxString(message).utf8_str().data()); }
    std::vector<std::string> lines;
};

// The scan's report of the effect files it refused, each from its "Parsing
// file:" line to its " -> FAILED" line; empty when it refused none.
std::string RefusedFiles(const std::vector<std::string>& logged)
{
    std::vector<std::string> lines;
    for (const std::string& message : logged) {
        std::size_t start = 0;
        for (std::size_t end; (end = message.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(message.substr(start, end - start));
        if (start < message.size())
            lines.push_back(message.substr(start));
    }
    std::string refused, file;
    for (const std::string& line : lines) {
        if (line.rfind("Parsing file: ", 0) == 0)
            file.clear();
        file += "\n  " + line;
        if (line.rfind(" -> FAILED", 0) == 0)
            refused += file;
    }
    return refused.empty() ? refused : "\nthe shader-effect files refused:" + refused;
}

// Shader effects and transitions read their pictures through the visual
// source service's loaders, as the program's start-up installs them.
void InstallPictureLoaders()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxInitAllImageHandlers();
    VisualSourceService::GetInstance()->InstallHandlers(false);
}

// One frame of the transition from A to B into PREFIX-000.png.
int RunTransition(const Arguments& a, OffscreenHarness& harness, const HarnessPicture& pictureA,
                  const HarnessPicture& pictureB)
{
    // The masks are drawn into the build folder; the shaders stay where the
    // harness found them.
    Path::SetAlias(L"res", L"" PAVO_GENERATED_RESOURCES);
    InstallPictureLoaders();
    AddTransitionsToLibrary();
    TransitionLibrary* library = TransitionLibrary::GetInstance();
    TransitionEffect* transition = library->FindTransition(wxString::FromUTF8(a.transition.c_str()).wc_str());
    if (!transition) {
        std::string known;
        IteratorPtr<TransitionEffect> it(library->CreateIterator());
        for (; !it->IsDone(); it->Next())
            known += "\n  " + Narrow(it->Current()->GetName());
        return Exit("no transition \"" + a.transition + "\" at GPU level " + std::to_string(harness.GetLevel()) +
                        "; the transitions are:" + known,
                    2);
    }
    GPU::Renderer* renderer = harness.GetRenderer();
    int status = 0;
    // Only the chosen transition is set up, as the others need not be readable.
    if (!TransitionEffect::CreateSharedResources(renderer) || !transition->CreateGPUResources(renderer)) {
        status = Exit("\"" + a.transition + "\" cannot be set up at GPU level " + std::to_string(harness.GetLevel()),
                      1);
    } else {
        GPU::Texture2D* first = harness.AddTexture(pictureA);
        GPU::Texture2D* second = harness.AddTexture(pictureB);
        GPU::RenderTarget2D* output = harness.AddTarget();
        HarnessPicture result;
        std::string error;
        transition->SetBlendMode(std::uint32_t(a.mode));
        renderer->BeginFrame();
        const bool drawn = first && second && output &&
                           transition->Render(renderer, output, first, second, float(a.position), Vector2(0, 0),
                                              Vector2(1, 1));
        renderer->EndFrame();
        if (!drawn || !harness.ReadBack(output, result))
            status = Exit("the mix could not be drawn or read back", 1);
        else if (!WritePng(result, FrameName(a.prefix, 0), error))
            status = Exit(error, 1);
    }
    transition->ReleaseGPUResources();
    TransitionEffect::ReleaseSharedResources();
    return status;
}

int Run(const Arguments& a)
{
    HarnessPicture picture, pictureB;
    std::string error;
    if (!LoadPicture(a.input, a.picture, a.size, picture, error))
        return Exit(error, 2);
    const IntSize size(picture.width, picture.height);
    if (!a.transition.empty() && !LoadPicture(a.inputB, a.pictureB, size, pictureB, error))
        return Exit(error, 2);

    OffscreenHarness harness;
    HarnessOptions options;
    options.level = a.level;
    options.size = size;
    if (!harness.Open(options, error))
        return Exit(error, 1);
    if (!a.transition.empty())
        return RunTransition(a, harness, picture, pictureB);
    EffectLibrary* library = EffectLibrary::GetInstance();
    AddBuiltInEffectsToLibrary(library);
    const std::wstring fxFolder = a.fxFolder.empty() ? Path(L"res:FXFiles").GetFullPath()
                                                     : std::wstring(wxString::FromUTF8(a.fxFolder.c_str()).wc_str());
    Path::SetAlias(L"fx", fxFolder);
    InstallPictureLoaders();
    // What the scan and the set-up log is printed when the effect is not
    // there or cannot run.
    auto* kept = new KeptLog;
    Trace::Install(kept);
    KeptLog& log = *kept;
    AddShaderFXEffectsToLibrary(library);
    Effect* effect = library->FindEffect(wxString::FromUTF8(a.effect.c_str()).wc_str());
    if (!effect) {
        std::string known;
        IteratorPtr<Effect> it(library->CreateEffectIterator(false));
        for (; !it->IsDone(); it->Next())
            known += "\n  " + Narrow(it->Current()->GetName());
        return Exit("no effect \"" + a.effect + "\" at GPU level " + std::to_string(harness.GetLevel()) +
                        "; the effects are:" + known + RefusedFiles(log.lines),
                    2);
    }
    std::vector<float> parameters = a.parameters;
    if (!a.parametersGiven)
        for (int i = 0; i < effect->GetParameterCount(); ++i)
            parameters.push_back(effect->GetParameterDefault(i));
    library->CreateGPUResources(harness.GetRenderer());
    int status = 0;
    {
        std::unique_ptr<Processor> processor(effect->HasFailed() ? nullptr : effect->CreateProcessor());
        GPU::Texture2D* input = harness.AddTexture(picture);
        GPU::RenderTarget2D* output = harness.AddTarget();
        const bool started = processor && input && output && processor->StartWithRenderer(a.times.front());
        if (!started) {
            // What this effect's set-up said, from its first pass on, comes
            // first: the compiler's or the renderer's reason, not the level.
            std::string why;
            const std::string own = "Preparing effect \"" + a.effect + "\"";
            bool ownLines = false;
            for (const std::string& line : log.lines) {
                const bool preparing = line.rfind("Preparing effect \"", 0) == 0;
                if (preparing)
                    ownLines = line.rfind(own, 0) == 0;
                else if (ownLines)
                    why += line + "\n";
            }
            status =
                Exit(why + "\"" + a.effect + "\" cannot run at GPU level " + std::to_string(harness.GetLevel()), 1);
        }
        for (int frame = 0; status == 0 && frame < a.frames; ++frame) {
            // A frame the processor does not draw shows its input, as in the mix.
            if (!harness.RunFrame(*processor, a.times[std::size_t(frame)], output, input, int(parameters.size()),
                                  parameters.data()))
                harness.CopyFrame(output, input);
            HarnessPicture result;
            const std::string name = FrameName(a.prefix, frame);
            if (!harness.ReadBack(output, result))
                status = Exit("frame " + std::to_string(frame) + " could not be read back", 1);
            else if (!WritePng(result, name, error))
                status = Exit(error, 1);
        }
        if (started)
            processor->StopForward();
    }
    library->ReleaseGPUResources();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    const int parsed = Parse(argc, argv, arguments);
    if (parsed != kExitOk)
        return parsed < 0 ? kExitOk : parsed;
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "pavo-fx-render: wxWidgets failed to initialise\n");
        return 1;
    }
    const int status = Run(arguments);
    SingletonRegistry::DeleteAll();
    Trace::Uninstall();
    wxEntryCleanup();
    return status;
}
