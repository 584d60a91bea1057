// pavo-fx-render [options] EFFECT PREFIX: runs one effect of the library off
// screen, as the engine would, and writes each frame as PREFIX-NNN.png (RGBA).
//
//   --level N         force the GPU level (default: the detected one)
//   --input FILE      the input picture (PNG, JPEG, ...); the engine size is its size
//   --picture NAME    a harness picture instead: ramp, checker or marker (the default)
//   --size WxH        the engine size for a harness picture (default 640x480)
//   --frames N        the number of frames (default 1)
//   --times T,T,...   the frames' times in seconds (default: 0, 1/30, 2/30, ...)
//   --params P,P,...  the effect's parameters (default: its defaults)
//
// Exit status: 0 done, 1 the GPU could not be set up or a frame could not be
// read back or written, 2 bad arguments (an unknown effect, an unreadable
// picture, a parameter or time that is not a finite decimal). Nothing is
// written unless every argument is good.
#include "effects/EffectLibrary.h"
#include "effects/Processor.h"
#include "effects/offscreen/OffscreenHarness.h"
#include "gpu/BitmapTexture2D.h"
#include "gpu/RenderTarget2D.h"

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
    int level = -1;
    IntSize size{640, 480};
    int frames = 1;
    bool timesGiven = false, parametersGiven = false;
    std::vector<double> times;
    std::vector<float> parameters;
};

void Usage()
{
    std::fprintf(stderr, "usage: pavo-fx-render [--level N] [--input FILE | --picture ramp|checker|marker] "
                         "[--size WxH] [--frames N] [--times T,...] [--params P,...] EFFECT PREFIX\n");
}

// A whole text read as a finite decimal.
bool ParseDecimal(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(value);
}

bool ParseInteger(const std::string& text, int low, int& value)
{
    double d = 0;
    if (!ParseDecimal(text, d) || d != std::floor(d) || d < low || d > 100000)
        return false;
    value = int(d);
    return true;
}

bool ParseList(const std::string& text, std::vector<double>& values)
{
    values.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        double v = 0;
        if (!ParseDecimal(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), v))
            return false;
        values.push_back(v);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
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

bool Parse(int argc, char** argv, Arguments& a)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option.rfind("--", 0) != 0) {
            positional.push_back(option);
            continue;
        }
        if (!hasValue)
            return Fail(option + " needs a value");
        const std::string value = argv[++i];
        std::vector<double> list;
        if (option == "--level") {
            if (!ParseInteger(value, 0, a.level) || a.level > 4)
                return Fail("--level takes 0 to 4, not \"" + value + "\"");
        } else if (option == "--input") {
            a.input = value;
        } else if (option == "--picture") {
            a.picture = value;
        } else if (option == "--size") {
            const std::size_t x = value.find('x');
            if (x == std::string::npos || !ParseInteger(value.substr(0, x), 1, a.size.width) ||
                !ParseInteger(value.substr(x + 1), 1, a.size.height) || a.size.width > 4096 || a.size.height > 4096)
                return Fail("--size takes WIDTHxHEIGHT, each 1 to 4096, not \"" + value + "\"");
        } else if (option == "--frames") {
            if (!ParseInteger(value, 1, a.frames))
                return Fail("--frames takes a whole number from 1, not \"" + value + "\"");
        } else if (option == "--times") {
            if (!ParseList(value, a.times))
                return Fail("--times takes finite decimals separated by commas, not \"" + value + "\"");
            a.timesGiven = true;
        } else if (option == "--params") {
            if (!ParseList(value, list))
                return Fail("--params takes finite decimals separated by commas, not \"" + value + "\"");
            a.parameters.assign(list.begin(), list.end());
            a.parametersGiven = true;
        } else {
            return Fail("unknown option " + option);
        }
    }
    if (positional.size() != 2) {
        Usage();
        return false;
    }
    a.effect = positional[0];
    a.prefix = positional[1];
    if (a.timesGiven && int(a.times.size()) != a.frames) {
        if (a.frames != 1)
            return Fail("--times gives " + std::to_string(a.times.size()) + " times for " +
                        std::to_string(a.frames) + " frames");
        a.frames = int(a.times.size());
    }
    if (!a.timesGiven)
        for (int f = 0; f < a.frames; ++f)
            a.times.push_back(f / 30.0);
    return true;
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

int Run(const Arguments& a)
{
    HarnessPicture picture;
    std::string error;
    IntSize size = a.size;
    if (!a.input.empty()) {
        if (!ReadPicture(a.input, picture, error))
            return Exit(error, 2);
        size = IntSize(picture.width, picture.height);
    } else if (!HarnessPictures::ByName(a.picture, size.width, size.height, picture)) {
        return Exit("unknown picture \"" + a.picture + "\" (ramp, checker or marker)", 2);
    }

    OffscreenHarness harness;
    HarnessOptions options;
    options.level = a.level;
    options.size = size;
    if (!harness.Open(options, error))
        return Exit(error, 1);
    EffectLibrary* library = EffectLibrary::GetInstance();
    AddBuiltInEffectsToLibrary(library);
    Effect* effect = library->FindEffect(wxString::FromUTF8(a.effect.c_str()).wc_str());
    if (!effect) {
        std::string known;
        IteratorPtr<Effect> it(library->CreateEffectIterator(false));
        for (; !it->IsDone(); it->Next())
            known += "\n  " + Narrow(it->Current()->GetName());
        return Exit("no effect \"" + a.effect + "\" at GPU level " + std::to_string(harness.GetLevel()) +
                        "; the effects are:" + known,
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
        if (!started)
            status = Exit("\"" + a.effect + "\" cannot run at GPU level " + std::to_string(harness.GetLevel()), 1);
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
    if (!Parse(argc, argv, arguments))
        return 2;
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "pavo-fx-render: wxWidgets failed to initialise\n");
        return 1;
    }
    const int status = Run(arguments);
    SingletonRegistry::DeleteAll();
    wxEntryCleanup();
    return status;
}
