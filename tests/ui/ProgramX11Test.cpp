// The built program as a user meets it: started on the demo with a fresh
// home folder, it shows the demo's slide show in the master preview, closes
// itself through the window's normal close (PAVO_CLOSE_AFTER), exits with 0
// and leaves its log, its preferences and the recent projects behind; a
// second run over the same home finds them again, and a damaged project is
// reported without being written to.
#include "core/XmlDocument.h"
#include "core/XmlNode.h"
#include "platform/win32/Shell.h"
#include "tests/support/LogFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros clash with other names.
#include "tests/support/X11PixelFixture.h"

namespace {

using namespace std::chrono_literals;

std::string RunFolder()
{
    return PAVO_RUN_FOLDER;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// UTF-16LE text after its byte order mark.
std::wstring Utf16Text(const std::string& bytes)
{
    std::wstring text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

bool Near(unsigned value, unsigned wanted)
{
    return (value > wanted ? value - wanted : wanted - value) <= 16;
}

// Whether the screen holds a solid block of the slides' marker colour
// (255, 0, 200), 100 by 75 pixels: more than any cell or thumbnail shows.
bool ScreenShowsMarker()
{
    constexpr int kWidth = 100, kHeight = 75;
    Display* display = wxGetX11Display();
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, root, &attributes))
        return false;
    XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return false;
    // run[x]: marker pixels ending at x in this row; rows[x]: the rows in a
    // row that have a run of kWidth ending at x.
    std::vector<int> run(attributes.width), rows(attributes.width);
    bool found = false;
    for (int y = 0; y < attributes.height && !found; ++y)
        for (int x = 0; x < attributes.width && !found; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const bool marker =
                Near((pixel >> 16) & 0xFF, 255) && Near((pixel >> 8) & 0xFF, 0) && Near(pixel & 0xFF, 200);
            run[x] = marker ? (x > 0 ? run[x - 1] : 0) + 1 : 0;
            rows[x] = run[x] >= kWidth ? rows[x] + 1 : 0;
            found = rows[x] >= kHeight;
        }
    XDestroyImage(image);
    return found;
}

struct ProgramRun {
    bool markerSeen = false;
    bool exited = false;
    int status = -1;
};

// A sanitized program on a busy machine takes minutes, not seconds, to
// start and show its first pictures, and its program time runs from a clock
// that starts late in that start; its runs are given that much longer.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr auto kLookForMarker = 180s;
constexpr auto kAwaitExit = 240s;
constexpr const char* kDemoCloseAfter = "120";
constexpr const char* kDamagedCloseAfter = "90";
#else
constexpr auto kLookForMarker = 55s;
constexpr auto kAwaitExit = 120s;
constexpr const char* kDemoCloseAfter = "60";
constexpr const char* kDamagedCloseAfter = "10";
#endif

struct ProgramTest : ::testing::Test {
    // Runs the program on the project with the home folder, looking for the
    // marker (when asked) each second until it shows, then waiting for the
    // exit; a program still running at the end is killed.
    ProgramRun Start(const std::string& project, const char* closeAfter, bool lookForMarker)
    {
        const std::vector<std::string> argv = {
            "env",
            "-u",
            "XDG_CONFIG_HOME",
            "HOME=" + home.Path(),
            std::string("PAVO_CLOSE_AFTER=") + closeAfter,
            "PAVO_CAMERAS=none",
            "PAVO_AUDIO_INPUT=tone:440",
            PAVO_PROGRAM,
            project,
        };
        ProgramRun run;
        const pid_t pid = win32::SpawnLauncher::Spawn(argv);
        EXPECT_GT(pid, 0);
        if (pid <= 0)
            return run;
        auto ended = [&] {
            if (!run.exited && waitpid(pid, &run.status, WNOHANG) == pid)
                run.exited = true;
            return run.exited;
        };
        // Each second, on the real clock: this is another process.
        const auto start = std::chrono::steady_clock::now();
        while (lookForMarker && !ended() && std::chrono::steady_clock::now() - start < kLookForMarker) {
            if (ScreenShowsMarker()) {
                run.markerSeen = true;
                break;
            }
            std::this_thread::sleep_for(1s);
        }
        const auto waiting = std::chrono::steady_clock::now();
        while (!ended() && std::chrono::steady_clock::now() - waiting < kAwaitExit)
            std::this_thread::sleep_for(200ms);
        if (!run.exited) {
            kill(pid, SIGKILL);
            waitpid(pid, &run.status, 0);
        }
        return run;
    }

    std::string PrefsFolder() const { return home.File(".config/Pavo"); }

    // The preferences file: UTF-16LE with its mark, a readable document whose
    // data holds the last folder and the slide show as background.
    void ExpectPreferences()
    {
        const std::string bytes = ReadBytes(PrefsFolder() + "/Pavo_preferences.xml");
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
        XmlDocument document;
        const std::wstring text = Utf16Text(bytes);
        document.Parse(text.c_str());
        ASSERT_FALSE(document.Error()) << wxString(document.ErrorText()).utf8_string();
        const XmlElement* root = document.FirstChildElement(L"PAVO_Preferences");
        ASSERT_NE(root, nullptr);
        const XmlElement* data = root->FirstChildElement(L"DATA");
        ASSERT_NE(data, nullptr);
        ASSERT_NE(data->Attribute(L"LASTPATH"), nullptr);
        ASSERT_NE(data->Attribute(L"BACKGROUND"), nullptr);
        const std::filesystem::path background = wxString(data->Attribute(L"BACKGROUND")).utf8_string();
        EXPECT_TRUE(std::filesystem::equivalent(background, RunFolder() + "/Demo/Slides"))
            << background.string();
    }

    // How often the demo stands in the recent projects of the settings store.
    int DemoInRecentList()
    {
        const std::wstring text = Utf16Text(ReadBytes(PrefsFolder() + "/Pavo_settings.xml"));
        XmlDocument document;
        document.Parse(text.c_str());
        EXPECT_FALSE(document.Error());
        const XmlElement* root = document.FirstChildElement();
        if (!root)
            return 0;
        const std::wstring demo = wxString::FromUTF8(RunFolder() + "/Demo/Demo.pavo").ToStdWstring();
        for (const XmlElement* entry = root->FirstChildElement(L"ENTRY"); entry;
             entry = entry->NextSiblingElement()) {
            const wchar_t* key = entry->Attribute(L"KEY");
            if (!key || std::wstring(key) != L"MRULIST")
                continue;
            const std::wstring list = L"|" + std::wstring(entry->Attribute(L"DATA")) + L"|";
            int count = 0;
            for (std::size_t at = 0; (at = list.find(L"|" + demo + L"|", at)) != std::wstring::npos; ++at)
                ++count;
            return count;
        }
        return 0;
    }

    TempDir home;
};

} // namespace

TEST_F(ProgramTest, TheDemoPlaysItsSlideShowThenTheProgramClosesItselfAndKeepsItsSettings)
{
    const std::string demo = RunFolder() + "/Demo/Demo.pavo";
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass == 1 ? "first run" : "second run, the same home");
        const ProgramRun run = Start(demo, kDemoCloseAfter, true);
        EXPECT_TRUE(run.markerSeen);
        ASSERT_TRUE(run.exited);
        ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
        EXPECT_EQ(WEXITSTATUS(run.status), 0);

        EXPECT_EQ(InOrder(LogLines(PrefsFolder() + "/log.txt"),
                          {"Initializing application", "Reading arguments", "Installing aliases", "Init Resources",
                           "Creating window frame", "Loading Main UI Frame", "Booting GPU Service",
                           "Initializing monitor service", "Catching GPU Level", "Restauring/Init Preferences",
                           "Initialize project", "Initialize effect library", "Looking for controller",
                           "Initializing skinning", "Initializing cell panel", "Firing engine", "Showing frame",
                           "Application initialized"}),
                  testing::AssertionSuccess());
        ExpectPreferences();
        EXPECT_EQ(DemoInRecentList(), 1);
    }
}

TEST_F(ProgramTest, ADamagedProjectIsReportedAndLeftAsItWas)
{
    const std::string whole = ReadBytes(RunFolder() + "/Demo/Demo.pavo");
    const std::string half = whole.substr(0, whole.size() / 2);
    const std::string project = home.File("Half.pavo");
    std::ofstream(project, std::ios::binary) << half;

    // The load is reported at a tick after the engine has started.
    const ProgramRun run = Start(project, kDamagedCloseAfter, false);
    ASSERT_TRUE(run.exited);
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(ReadBytes(project), half);
    bool reported = false;
    for (const std::string& line : LogLines(PrefsFolder() + "/log.txt"))
        reported = reported || line.find("could not be loaded") != std::string::npos;
    EXPECT_TRUE(reported);
}
