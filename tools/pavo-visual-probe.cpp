// pavo-visual-probe FILE [TIME...]: opens FILE through the visual source
// service as the program would, prints the loaders' settings, which loader
// took it, the player's name (the back end that opened it), the media
// information, the picture size and the duration, and writes the picture at
// each TIME (seconds) as an RGB PNG named after the file and the time
// ("clip.avi@1.5.png") in the current folder. FILE may also name a camera,
// "#camera:" and its name, whose picture at TIME is the one it shows that
// long after it started; --cameras lists the cameras.
//
// Every loader of the program is there, with the program's settings (the
// start-up's, engine/EngineBoot.h): the MPEG-family option off, and the
// QuickTime sound preference of the preferences file given with
// --preferences, or of the program's defaults. --mpeg-family turns the
// option on, so that FFmpeg plays MPEG-2 and MPEG-4 part 2 itself. Nothing
// measures a graphics card here: pictures are held to the largest side
// taken until one is measured (core/pixels/PictureHeader.h), not to the
// card's. The debug trace goes to standard error.
//
// Exit status: 0 done, 1 a picture could not be made or written, 2 bad
// arguments or a file that nothing opens.
#include "core/pixels/BlitterService.h"
#include "core/files/ImageFileSave.h"
#include "core/FourCC.h"
#include "core/Memory.h"
#include "core/ToolkitLog.h"
#include "core/files/Path.h"
#include "core/pixels/PixelBuffer.h"
#include "core/text/StringService.h"
#include "core/files/SysFileSystem.h"
#include "core/system/SysThread.h"
#include "core/system/SysTime.h"
#include "core/Trace.h"
#include "core/files/VexWxResourcesService.h"
#include "core/pixels/W32BlitterService.h"
#include "sources/cameras/Camera.h"
#include "sources/cameras/CameraEnumerator.h"
#include "core/files/WXWSysFileSystem.h"
#include "core/system/WXWSysThreadExecuter.h"
#include "engine/EngineBoot.h"
#include "engine/Preferences.h"
#include "sources/MoviePlayer.h"
#include "sources/PictureLimits.h"
#include "sources/quicktime/QuicktimeSystem.h"
#include "sources/VisualHandler.h"
#include "sources/VisualSource.h"
#include "sources/VisualSourceService.h"
#include "tools/ToolArguments.h"

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kUsage[] =
    "usage: pavo-visual-probe [--preferences FILE] [--mpeg-family] FILE [TIME...]\n"
    "       pavo-visual-probe --cameras\n"
    "Opens FILE as the program would and prints the loaders' settings, the loader,\n"
    "the player (the back end that opened it), the media information, the size and\n"
    "the duration; writes the picture at each TIME (seconds) as FILENAME@TIME.png in\n"
    "the current folder. FILE may name a camera, \"#camera:NAME\", whose picture at\n"
    "TIME is the one it shows TIME seconds after it started.\n"
    "  --preferences FILE  the program's preferences whose loader settings to take\n"
    "                      (QTSOUND); without it, the program's defaults\n"
    "  --mpeg-family       the FFmpeg loader's MPEG-family option on, as the program\n"
    "                      never has it: FFmpeg plays MPEG-2 and MPEG-4 part 2 itself\n"
    "  --cameras           list the cameras' names (PAVO_CAMERAS=test: test patterns)\n"
    "Pictures are held to the largest side taken until a graphics card is measured.\n";

// A camera's pictures come from its capture thread: the first may take a
// while to arrive.
constexpr auto kFirstCameraFrame = std::chrono::seconds(10);
// A movie's picture may come after the player's own wait for it (a slow
// decoder): the clock steps take it once it has.
constexpr auto kMoviePictureLimit = std::chrono::seconds(10);

class StderrTrace : public Trace {
public:
    void Debug(const wchar_t* message) override { Print(message); }
    void Log(const wchar_t* message) override { Print(message); }

private:
    static void Print(const wchar_t* message)
    {
        std::fprintf(stderr, "%s\n", wxString(message).utf8_str().data());
    }
};

// The services that loaders and players use, installed for the run.
class Services {
public:
    Services()
    {
        Trace::Install(new StderrTrace);
        SysTime::Install(new WXWSysTime);
        Memory::Install(new WXWMemory);
        StringService::Install(new W32StringService);
        SysFileSystem::Install(new WXWSysFileSystem);
        SysThreadExecuter::Install(new WXWSysThreadExecuter);
        QuicktimeSystem::Install(new W32QuicktimeSystem);
        BlitterService::Install(new W32BlitterService);
        // Still pictures are read through the resources service.
        VexWxResourcesService::Install();
    }
    ~Services()
    {
        CameraEnumerator::Uninstall();
        SingletonRegistry::DeleteAll();
        VexResourcesService::Uninstall();
        BlitterService::Uninstall();
        QuicktimeSystem::Uninstall();
        SysThreadExecuter::Uninstall();
        SysFileSystem::Uninstall();
        StringService::Uninstall();
        Memory::Uninstall();
        SysTime::Uninstall();
        Trace::Uninstall();
    }
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;
};

std::string Utf8(const std::wstring& text)
{
    return wxString(text).utf8_str().data();
}

bool ParseTime(const std::string& text, double& value)
{
    return ToolArguments::ReadDecimalText(text, value) && value >= 0;
}

// The loaders' settings of a run: the program's, but for what the command
// line changes.
struct LoaderSettings {
    bool mpegFamily = false;
    bool quickTimeSound = PreferencesData().qtSound;
    std::string from = "the program's defaults";
};

// The QuickTime sound preference of the file, read as the program reads its
// own from a copy in a folder of the run's, so that the file given stays as
// it is whatever it holds; false, with the reason, when it cannot be copied
// or does not parse.
bool ReadPreferences(const std::string& file, LoaderSettings& settings, std::string& error)
{
    std::error_code failed;
    std::string folder = (std::filesystem::temp_directory_path(failed) / "pavo-probe-XXXXXX").string();
    if (failed || !mkdtemp(folder.data()))
        return (error = "cannot make a temporary folder", false);
    std::filesystem::copy_file(file, folder + "/Pavo_preferences.xml", failed);
    std::wstring unread;
    if (!failed) {
        Path::SetAlias(L"prefs", wxString::FromUTF8(folder.c_str()).ToStdWstring());
        unread = Preferences::GetInstance()->Load();
        settings.quickTimeSound = Preferences::GetInstance()->GetQtSound();
    }
    std::filesystem::remove_all(folder, failed);
    if (!unread.empty())
        return (error = "the preferences '" + file + "' could not be read (" + Utf8(unread) + ")", false);
    if (!Preferences::PeekInstance())
        return (error = "cannot read the preferences '" + file + "'", false);
    settings.from = "the preferences '" + file + "'";
    return true;
}

std::string FileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The source's current picture as RGB; false when it has none.
bool WritePicture(VisualSource& source, const std::string& name)
{
    source.LockFrame();
    PixelBuffer* frame = source.GetFrame();
    std::unique_ptr<PixelBuffer> rgb(
        frame ? PixelBuffer::Create(frame->GetWidth(), frame->GetHeight(), PixelKindBgra32, true) : nullptr);
    if (rgb)
        BlitterService::Get()->Convert(frame, rgb.get());
    source.UnlockFrame();
    if (!rgb)
        return false;
    // Only the colours go to the file: packed YUV converts with a fourth
    // byte of 0, which would make the picture transparent.
    wxImage image(rgb->GetWidth(), rgb->GetHeight(), false);
    for (std::int32_t y = 0; y < rgb->GetHeight(); ++y) {
        const std::uint8_t* pixel = rgb->GetRow(y);
        for (std::int32_t x = 0; x < rgb->GetWidth(); ++x, pixel += 4)
            image.SetRGB(x, y, pixel[2], pixel[1], pixel[0]);
    }
    QuietToolkitLog quiet;
    return SaveImageFile(image, wxString::FromUTF8(name.c_str()), wxBITMAP_TYPE_PNG);
}

// The cameras as the program's start-up enumerates them, one name a line.
int ListCameras(const ToolArguments& arguments)
{
    Services services;
    InstallVisualSources();
    CameraEnumerator* cameras = CameraEnumerator::Get();
    cameras->Boot();
    std::printf("cameras: %d\n", cameras->GetCount());
    const std::unique_ptr<I_Iterator<Camera>> it(cameras->CreateIterator());
    for (; !it->IsDone(); it->Next())
        std::printf("#camera:%s\n", Utf8(it->Current()->GetName()).c_str());
    return arguments.FinishOutput();
}

// Waits, in real time, until the camera has shown its picture `time`
// seconds after its start (and at least one picture); false when no picture
// came.
bool WaitForCamera(Camera& camera, std::chrono::steady_clock::time_point start, double time)
{
    const auto at = start + std::chrono::microseconds(std::llround(time * 1e6));
    std::this_thread::sleep_until(at);
    const auto limit = std::max(at, start + kFirstCameraFrame);
    for (;;) {
        camera.LockFrame();
        const bool shown = camera.GetFrame() != nullptr;
        camera.UnlockFrame();
        if (shown)
            return true;
        if (std::chrono::steady_clock::now() >= limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int Probe(const ToolArguments& arguments)
{
    const std::vector<std::string>& operands = arguments.Operands();
    const std::string& file = operands[0];
    std::vector<double> times;
    for (std::size_t i = 1; i < operands.size(); ++i) {
        double t = 0;
        if (!ParseTime(operands[i], t))
            return arguments.Fail(kExitBadInput, "a time is a number of seconds from 0, not '" + operands[i] + "'");
        times.push_back(t);
    }

    Services services;
    LoaderSettings settings;
    settings.mpegFamily = arguments.HasFlag("--mpeg-family");
    std::string unread;
    if (const std::string* preferences = arguments.Value("--preferences"))
        if (!ReadPreferences(*preferences, settings, unread))
            return arguments.Fail(kExitBadInput, unread);
    // Still pictures are read, and the pictures written, by wxWidgets'
    // image handlers, which the program's start-up installs.
    wxInitAllImageHandlers();
    InstallVisualSources(settings.mpegFamily);
    ApplyLoaderPreferences(settings.quickTimeSound);
    std::printf("loaders: MPEG-family option %s%s, QuickTime sound %s (%s)\n", settings.mpegFamily ? "on" : "off",
                settings.mpegFamily ? " (not the program's)" : "", settings.quickTimeSound ? "on" : "off",
                settings.from.c_str());
    VisualSourceService* service = VisualSourceService::GetInstance();
    // The cameras are listed before a camera's name can be found.
    CameraEnumerator::Get()->Boot();
    Path path(wxString::FromUTF8(file.c_str()).ToStdWstring());
    std::unique_ptr<VisualSource> source(service->CreateSource(path, false));
    if (!source) {
        const std::wstring why = GetPictureRefusal(path.GetFullPath());
        return arguments.Fail(kExitBadInput, "nothing opens '" + file + "'" + (why.empty() ? "" : ": " + Utf8(why)));
    }

    auto* movie = dynamic_cast<MoviePlayer*>(source.get());
    auto* camera = dynamic_cast<Camera*>(source.get());
    const VisualHandler* loader = source->GetLoader();
    std::printf("loader: %s\n",
                loader ? (Utf8(loader->GetName()) + " (" + Utf8(FourCCToString(loader->GetId())) + ")").c_str()
                       : "(none recorded)");
    std::printf("player: %s\n", Utf8(source->GetPlayerName()).c_str());
    std::printf("info: %s\n", Utf8(source->GetInfo()).c_str());
    std::printf("size: %dx%d\n", int(source->GetWidth()), int(source->GetHeight()));
    if (movie)
        std::printf("duration: %.3f s\n", movie->GetDuration());

    int status = kExitOk;
    if (!times.empty()) {
        // The frames are decoded here, on this thread, not through a worker.
        // A paused movie shows exactly the pictures asked for, and a player
        // whose graph runs in real time waits for each of them.
        if (!source->Start()) {
            status = arguments.Fail(kExitFailure, "'" + file + "' does not start");
            times.clear();
        } else if (movie) {
            movie->SetPlayState(PlayStatePaused);
        }
        const auto started = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < times.size(); ++i) {
            if (movie) {
                movie->ShowFrameAt(times[i]);
                // Players that draw on a clock of their own (the QuickTime
                // layer) take their picture in a clock step: the first lets
                // them draw the new place, the second copies that drawing.
                movie->Advance(times[i]);
                movie->Advance(times[i]);
                const auto limit = std::chrono::steady_clock::now() + kMoviePictureLimit;
                while (movie->IsPictureComing() && std::chrono::steady_clock::now() < limit) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    movie->Advance(times[i]);
                }
                if (movie->IsPictureComing()) {
                    status = arguments.Fail(kExitFailure, "the picture at " + operands[i + 1] + " s did not come");
                    continue;
                }
            } else if (camera && !WaitForCamera(*camera, started, times[i])) {
                status = arguments.Fail(kExitFailure, "no picture came from the camera");
                continue;
            }
            const std::string name = FileName(file) + "@" + operands[i + 1] + ".png";
            if (WritePicture(*source, name))
                std::printf("wrote %s\n", name.c_str());
            else
                status = arguments.Fail(kExitFailure, "no picture written for " + operands[i + 1] + " s");
        }
        if (!times.empty())
            source->Stop();
    }
    source->CloseIfOpen();
    // A camera belongs to the enumerator, which deletes it.
    if (camera)
        source.release();
    source.reset();
    const int output = arguments.FinishOutput();
    return status != kExitOk ? status : output;
}

} // namespace

int main(int argc, char** argv)
{
    ToolArguments arguments("pavo-visual-probe", kUsage);
    arguments.AcceptFlag("--cameras");
    arguments.AcceptFlag("--mpeg-family");
    arguments.AcceptValue("--preferences");
    if (!arguments.Parse(argc, argv, 0, 1000))
        return arguments.Status();
    const bool listing = arguments.HasFlag("--cameras");
    if (listing != arguments.Operands().empty())
        return arguments.Fail(kExitBadInput, std::string(listing ? "--cameras takes no argument" : "missing argument") +
                                                 " (see pavo-visual-probe --help)");
    wxInitializer wx;
    if (!wx.IsOk()) {
        std::fprintf(stderr, "pavo-visual-probe: wxWidgets failed to initialise\n");
        return kExitFailure;
    }
    return listing ? ListCameras(arguments) : Probe(arguments);
}
