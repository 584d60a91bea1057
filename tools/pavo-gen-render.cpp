// pavo-gen-render [options] GENERATOR OUTDIR: renders a generator file, or
// every generator file of a folder, off screen, and writes each frame as
// OUTDIR/NAME-NNN.png (NAME the file's name without ".xml"), or with
// --thumbnail only the last frame as OUTDIR/NAME.jpg, the thumbnail that
// the generator shows when it lies beside its file. The lines the loading
// writes to the log are printed on standard output.
//
//   --size WxH     the output size, each side 1 to 8192 (default 640x480)
//   --frames N     the number of frames (default 60)
//   --fps F        frames per second of the program clock (default 30)
//   --tempo BPM    a fixed tempo (default: the beat detection's with --wav,
//                  else 120)
//   --wav FILE     the audio, a PCM WAV file played from its start and looped;
//                  without it a tone with a click on every beat of the tempo
//   --tone HZ      the tone's pitch (default 110)
//   --level N      force the GPU level (default: the detected one)
//   --res FOLDER   the resource folder "res:" (default: the source tree's res)
//   --thumbnail    one JPEG of the last frame instead of the PNG frames
//
// The audio plays through an audio source of the tool's own, followed by the
// beat detection and the analyser with its "audio" channels as in the
// program; until each frame's time every buffer of the audio is handed over,
// with the clock at the buffer's time, then the tempo is stepped and the
// generator advanced. Exit status: 0 done, 1 the GPU could not be set up or
// a frame could not be read back or written, 2 bad arguments (a size, count,
// rate, tempo or pitch that is not a finite decimal in its range, a missing
// resource folder, a missing or refused generator or WAV file, a parameter
// a module refused, a picture of the generator that does not open, a folder
// without generator files). Nothing is written unless every argument and
// every file is good.
#include "control/audio/AudioAnalyzer.h"
#include "control/AudioInputServices.h"
#include "control/AudioSource.h"
#include "control/TempoService.h"
#include "core/files/ImageFileSave.h"
#include "core/Rand15.h"
#include "core/Singleton.h"
#include "core/system/SysTime.h"
#include "core/system/TimeService.h"
#include "core/Trace.h"
#include "generators/Generator.h"
#include "generators/offscreen/GeneratorHarness.h"
#include "platform/audio/WavFile.h"
#include "tools/ToolArguments.h"

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: pavo-gen-render [options] GENERATOR OUTDIR\n"
    "Renders a generator file, or every generator file of a folder, off screen\n"
    "into OUTDIR/NAME-NNN.png, or with --thumbnail into OUTDIR/NAME.jpg.\n"
    "  --size WxH     output size, each side 1 to 8192 (default 640x480)\n"
    "  --frames N     number of frames (default 60)\n"
    "  --fps F        frames per second (default 30)\n"
    "  --tempo BPM    a fixed tempo (default: detected from --wav, else 120)\n"
    "  --wav FILE     audio from a PCM WAV file (default: a tone with clicks)\n"
    "  --tone HZ      the tone's pitch (default 110)\n"
    "  --level N      force the GPU level\n"
    "  --res FOLDER   the resource folder (default: the source tree's res)\n"
    "  --thumbnail    one JPEG of the last frame instead of PNG frames\n";

constexpr int kSampleRate = 44100;
// Samples per buffer handed to the analyser: a power of two, as it takes.
constexpr std::size_t kWindow = 1024;

struct Arguments {
    std::filesystem::path input, output;
    int width = 640, height = 480, frames = 60, level = -1;
    double fps = 30, tempo = 120, tone = 110;
    bool tempoGiven = false;
    std::string wav, resources;
    bool thumbnail = false;
};

int Refuse(const std::string& message)
{
    std::fprintf(stderr, "pavo-gen-render: %s (see pavo-gen-render --help)\n", message.c_str());
    return kExitBadInput;
}

int Fail(int status, const std::string& message)
{
    std::fprintf(stderr, "pavo-gen-render: %s\n", message.c_str());
    return status;
}

// kExitOk with the arguments read, or -1 after --help, or the status to end
// with.
int Parse(int argc, char** argv, Arguments& a)
{
    ToolArguments arguments("pavo-gen-render", kUsage);
    arguments.AcceptFlag("--thumbnail");
    for (const char* option : {"--size", "--frames", "--fps", "--tempo", "--tone", "--level", "--wav", "--res"})
        arguments.AcceptValue(option);
    if (!arguments.Parse(argc, argv, 2, 2))
        return arguments.Status() == kExitOk ? -1 : arguments.Status();
    if (!arguments.ReadSize("--size", a.width, a.height) || !arguments.ReadWhole("--frames", 1, 100000, a.frames) ||
        !arguments.ReadDecimal("--fps", 0.01, 1000, a.fps) || !arguments.ReadDecimal("--tempo", 0, 1000, a.tempo) ||
        !arguments.ReadDecimal("--tone", 0, kSampleRate / 2.0, a.tone) ||
        !arguments.ReadWhole("--level", 0, 4, a.level))
        return arguments.Status();
    a.thumbnail = arguments.HasFlag("--thumbnail");
    a.tempoGiven = arguments.Value("--tempo") != nullptr;
    if (const std::string* wav = arguments.Value("--wav"))
        a.wav = *wav;
    if (const std::string* resources = arguments.Value("--res")) {
        std::error_code code;
        if (!std::filesystem::is_directory(*resources, code))
            return Refuse("no resource folder " + *resources);
        a.resources = *resources;
    }
    a.input = arguments.Operands()[0];
    a.output = arguments.Operands()[1];
    return kExitOk;
}

// Prints the log's lines while the generator files are read; the GPU's
// set-up and the frames stay quiet.
class PrintingTrace : public Trace {
public:
    void Debug(const wchar_t*) override {}
    void Log(const wchar_t* message) override
    {
        if (!printing)
            return;
        std::printf("LOG: %s\n", wxString(message).utf8_str().data());
        std::fflush(stdout);
    }
    bool printing = false;
};

// The millisecond clock, stepped with the audio's and the frames' times, so
// that the beat detection sees each buffer at its own time and what follows
// the clock (animated colours, the "Rotate" preset) moves with the frames and
// not with the time a frame takes to draw.
class FrameClock : public SysTime {
public:
    std::uint32_t GetMilliseconds() override { return milliseconds; }
    void SetSeconds(double time) { milliseconds = std::uint32_t(std::llround(time * 1000.0)); }
    std::uint32_t milliseconds = 0;
};

// The tool's audio input: mono samples played from their start, looped, and
// handed over one window after the other as an input captures them.
class SampledAudioSource : public AudioSource {
public:
    explicit SampledAudioSource(std::vector<float> mono, int rate) : m_mono(std::move(mono)), m_rate(rate)
    {
        m_sampleRate = rate;
        m_channels = 1;
        m_bitsPerSample = 16;
        m_bufferSize = int(kWindow * 2);
    }
    bool Open(const AudioFormat&) override { return true; }
    void Close() override {}
    bool Start() override { return true; }
    bool Stop() override { return true; }

    // Every window that starts at or before the time, each with the clock
    // at its start; the clock is left at the time.
    void DeliverUntil(double time, FrameClock& clock)
    {
        const std::int64_t until = std::int64_t(std::floor(time * m_rate));
        for (; m_next <= until; m_next += std::int64_t(kWindow)) {
            clock.SetSeconds(double(m_next) / m_rate);
            if (!m_mono.empty()) {
                std::size_t at = std::size_t(m_next % std::int64_t(m_mono.size()));
                for (std::int16_t& sample : m_window) {
                    sample = std::int16_t(std::lround(std::clamp(m_mono[at], -1.0f, 1.0f) * 32767));
                    at = (at + 1) % m_mono.size();
                }
            }
            AudioBuffer buffer(std::int32_t(m_window.size() * 2), reinterpret_cast<std::uint8_t*>(m_window.data()));
            NotifyBuffer(buffer);
        }
        clock.SetSeconds(time);
    }
    // Back to the start of the audio, for the next generator.
    void Rewind() { m_next = 0; }

private:
    std::vector<float> m_mono;
    int m_rate;
    std::int64_t m_next = 0; // the first sample not handed over yet
    std::vector<std::int16_t> m_window = std::vector<std::int16_t>(kWindow);
};

// A path as wide text, decoded as the toolkit decodes file names: the
// standard library's own conversion goes through the "C" locale and throws
// on any name beyond ASCII.
std::wstring WideName(const std::filesystem::path& path)
{
    return wxString(path.c_str(), *wxConvFileName).ToStdWstring();
}

// The generator files to render: the one named, or the folder's "*.xml"
// files in name order.
bool ListFiles(const std::filesystem::path& input, std::filesystem::path& folder, std::vector<std::wstring>& files,
               std::string& error)
{
    std::error_code code;
    if (std::filesystem::is_directory(input, code)) {
        folder = input;
        for (const auto& entry : std::filesystem::directory_iterator(input, code))
            if (entry.is_regular_file() && entry.path().extension() == ".xml")
                files.push_back(WideName(entry.path().filename()));
        std::sort(files.begin(), files.end());
        if (files.empty())
            error = "no generator file in " + input.string();
        return !files.empty();
    }
    if (!std::filesystem::is_regular_file(input, code)) {
        error = "no generator file " + input.string();
        return false;
    }
    folder = input.parent_path().empty() ? std::filesystem::path(".") : input.parent_path();
    files.push_back(WideName(input.filename()));
    return true;
}

bool WriteJpeg(const HarnessPicture& picture, const std::string& path, std::string& error)
{
    wxImage image(picture.width, picture.height, false);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            image.SetRGB(x, y, std::uint8_t(picture.Channel(x, y, 2)), std::uint8_t(picture.Channel(x, y, 1)),
                         std::uint8_t(picture.Channel(x, y, 0)));
    if (SaveImageFile(image, wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_JPEG))
        return true;
    error = "cannot write " + path;
    return false;
}

std::string FrameName(const std::filesystem::path& output, const std::wstring& file, int frame, bool thumbnail)
{
    const std::string stem = std::filesystem::path(file).stem().string();
    if (thumbnail)
        return (output / (stem + ".jpg")).string();
    char number[16];
    std::snprintf(number, sizeof number, "-%03d.png", frame);
    return (output / (stem + number)).string();
}

int Run(const Arguments& a, PrintingTrace& trace)
{
    std::filesystem::path folder;
    std::vector<std::wstring> files;
    std::string error;
    if (!ListFiles(a.input, folder, files, error))
        return Refuse(error);

    platform_audio::WavSamples sound;
    if (!a.wav.empty()) {
        if (!platform_audio::ReadWavFile(a.wav, sound, error))
            return Refuse("the WAV file " + a.wav + ": " + error);
    } else {
        // Long enough to loop without a seam: a whole number of beats at
        // the rate, eight seconds or so.
        const double beats = a.tempo > 0 ? std::max(1.0, std::round(8.0 * a.tempo / 60.0)) : 0;
        const std::size_t count = beats > 0 ? std::size_t(beats * 60.0 / a.tempo * kSampleRate) : 8 * kSampleRate;
        sound.sampleRate = kSampleRate;
        for (std::int16_t sample : ToneWithClicks(0, kSampleRate, count, a.tone, a.tempo))
            sound.mono.push_back(float(sample) / 32767.0f);
    }

    GeneratorHarness harness;
    HarnessOptions options;
    options.level = a.level;
    options.size = IntSize(a.width, a.height);
    if (!a.resources.empty())
        options.resourceFolder = WideName(std::filesystem::absolute(a.resources));
    if (!harness.Open(options, WideName(std::filesystem::absolute(folder)), error))
        return Fail(kExitFailure, error);

    // The random phases the modules draw are the same at every run.
    SeedRand15(1);
    // Every file is read before anything is written.
    std::vector<std::unique_ptr<Generator>> generators;
    for (const std::wstring& file : files) {
        trace.printing = true;
        std::unique_ptr<Generator> generator = harness.Load(file, error);
        trace.printing = false;
        if (!generator)
            return Refuse(wxString(file).utf8_str().data() + std::string(": ") + error);
        generators.push_back(std::move(generator));
    }
    std::error_code code;
    std::filesystem::create_directories(a.output, code);
    if (!std::filesystem::is_directory(a.output, code))
        return Fail(kExitFailure, "cannot make the folder " + a.output.string());

    // The program clock starts at 0 with the frames, before the beat
    // detection reads it.
    auto* clock = new FrameClock;
    SysTime::Install(clock);
    TimeService::GetInstance()->Restart();
    SampledAudioSource audio(std::move(sound.mono), int(sound.sampleRate));
    TempoService* tempo = TempoService::GetInstance();
    AudioInputServices audioServices;
    int status = kExitOk;
    for (std::size_t g = 0; g < generators.size() && status == kExitOk; ++g) {
        Generator& generator = *generators[g];
        // Each generator hears the audio from its start, as if alone.
        clock->SetSeconds(0);
        audio.Rewind();
        audioServices.Attach(&audio);
        // The tone's clicks follow the tempo given; a WAV file's beat is
        // detected unless a tempo is given.
        if (a.wav.empty() || a.tempoGiven) {
            tempo->ClearTempoSource();
            tempo->SetBPM(float(a.tempo));
        }
        if (!generator.Start()) {
            status = Fail(kExitFailure, wxString(files[g]).utf8_str().data() + std::string(" does not start: ") +
                                               wxString(generator.GetStartFailure()).utf8_str().data());
            break;
        }
        for (int frame = 0; frame < a.frames && status == kExitOk; ++frame) {
            const double time = frame / a.fps;
            audio.DeliverUntil(time, *clock);
            harness.Frame(generator, time);
            if (a.thumbnail && frame + 1 < a.frames)
                continue;
            HarnessPicture picture;
            const std::string name = FrameName(a.output, files[g], frame, a.thumbnail);
            if (!harness.ReadBack(generator, picture))
                status = Fail(kExitFailure, "frame " + std::to_string(frame) + " could not be read back");
            else if (!(a.thumbnail ? WriteJpeg(picture, name, error) : WritePng(picture, name, error)))
                status = Fail(kExitFailure, error);
        }
        generator.Stop();
    }
    audioServices.Detach();
    for (std::unique_ptr<Generator>& generator : generators) {
        generator->ReleaseGPUResources();
        generator.reset();
    }
    harness.Close();
    SysTime::Uninstall();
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
        std::fprintf(stderr, "pavo-gen-render: wxWidgets failed to initialise\n");
        return kExitFailure;
    }
    wxLog::EnableLogging(false);
    auto* trace = new PrintingTrace;
    Trace::Install(trace);
    const int status = Run(arguments, *trace);
    SingletonRegistry::DeleteAll();
    Trace::Uninstall();
    wxEntryCleanup();
    return status;
}
