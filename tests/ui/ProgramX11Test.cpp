// The built program as a user meets it: started on the demo with a fresh
// home folder, it shows the demo's slide show in the master preview, closes
// itself through the window's normal close (PAVO_CLOSE_AFTER), exits with 0
// and leaves its log, its preferences and the recent projects behind; a
// second run over the same home finds them again, and a damaged project is
// reported without being written to. Played from the keyboard as a user
// plays it, its keys reach the decks, the output, the master effect and the
// tempo. In a copy of the run folder, a damaged resource archive or mapping
// file is named and the run goes on; a signal closes it as its window does.
#include "core/xml/XmlDocument.h"
#include "core/xml/XmlNode.h"
#include "platform/win32/Shell.h"
#include "tests/support/LogFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros clash with other names.
#include "tests/support/TopLevelWindows.h"
#include "tests/support/X11PixelFixture.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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

// The screen as 0xRRGGBB pixels.
struct Screen {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

Screen Grab()
{
    Screen screen;
    Display* display = wxGetX11Display();
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, root, &attributes))
        return screen;
    XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return screen;
    screen.width = attributes.width;
    screen.height = attributes.height;
    screen.pixels.resize(std::size_t(screen.width) * screen.height);
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            screen.pixels[std::size_t(y) * screen.width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return screen;
}

// Whether the screen holds a solid block of the slides' marker colour
// (255, 0, 200), 100 by 75 pixels: more than any cell or thumbnail shows.
bool ScreenShowsMarker()
{
    constexpr int kWidth = 100, kHeight = 75;
    const Screen screen = Grab();
    // run[x]: marker pixels ending at x in this row; rows[x]: the rows in a
    // row that have a run of kWidth ending at x.
    std::vector<int> run(screen.width), rows(screen.width);
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const std::uint32_t pixel = screen.At(x, y);
            const bool marker =
                Near((pixel >> 16) & 0xFF, 255) && Near((pixel >> 8) & 0xFF, 0) && Near(pixel & 0xFF, 200);
            run[x] = marker ? (x > 0 ? run[x - 1] : 0) + 1 : 0;
            rows[x] = run[x] >= kWidth ? rows[x] + 1 : 0;
            if (rows[x] >= kHeight)
                return true;
        }
    return false;
}

struct ProgramRun {
    bool markerSeen = false;
    bool exited = false;
    bool killed = false;
    int status = -1;
};

// A sanitized program on a busy machine takes minutes, not seconds, to
// start and show its first pictures, and its program time runs from a clock
// that starts late in that start; its runs are given that much longer.
// The keys run closes itself within the wait that follows its last key,
// however quickly the keys were played.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr auto kLookForMarker = 180s;
constexpr auto kAwaitExit = 300s;
constexpr const char* kDemoCloseAfter = "120";
constexpr const char* kDamagedCloseAfter = "90";
constexpr const char* kKeysCloseAfter = "200";
#else
constexpr auto kLookForMarker = 55s;
constexpr auto kAwaitExit = 120s;
constexpr const char* kDemoCloseAfter = "60";
constexpr const char* kDamagedCloseAfter = "10";
constexpr const char* kKeysCloseAfter = "75";
#endif

// The display the test runs on, which the program shares unless told.
std::string TestDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display ? display : "";
}

struct ProgramTest : ::testing::Test {
    // Starts the program on the project with the home folder, its standard
    // error kept in StandardError().
    pid_t Spawn(const std::string& project, const char* closeAfter, const std::string& program = PAVO_PROGRAM,
                const std::string& display = "")
    {
        const std::vector<std::string> argv = {
            "sh",
            "-c",
            "exec \"$@\" 2>>\"$0\"",
            home.File("stderr.txt"),
            "env",
            "-u",
            "XDG_CONFIG_HOME",
            "HOME=" + home.Path(),
            "DISPLAY=" + (display.empty() ? TestDisplay() : display),
            std::string("PAVO_CLOSE_AFTER=") + closeAfter,
            "PAVO_CAMERAS=none",
            "PAVO_AUDIO_INPUT=tone:440",
            program,
            project,
        };
        const pid_t pid = win32::SpawnLauncher::Spawn(argv);
        EXPECT_GT(pid, 0);
        return pid;
    }
    // Runs the program on the project with the home folder, looking for the
    // marker (when asked) each second until it shows, then waiting for the
    // exit; a program still running at the end is killed.
    ProgramRun Start(const std::string& project, const char* closeAfter, bool lookForMarker,
                     const std::string& program = PAVO_PROGRAM)
    {
        ProgramRun run;
        const pid_t pid = Spawn(project, closeAfter, program);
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
        AwaitExit(pid, run);
        return run;
    }
    // Waits for the program's own exit; a program still running at the end is killed.
    static void AwaitExit(pid_t pid, ProgramRun& run)
    {
        if (run.killed)
            return;
        const auto waiting = std::chrono::steady_clock::now();
        while (!run.exited && std::chrono::steady_clock::now() - waiting < kAwaitExit) {
            if (waitpid(pid, &run.status, WNOHANG) == pid)
                run.exited = true;
            else
                std::this_thread::sleep_for(200ms);
        }
        if (!run.exited) {
            kill(pid, SIGKILL);
            waitpid(pid, &run.status, 0);
            run.killed = true;
        }
    }

    std::string PrefsFolder() const { return home.File(".config/Pavo"); }
    std::string StandardError() const { return ReadBytes(home.File("stderr.txt")); }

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

    // A copy of the run folder, its files linked rather than copied, in
    // which the test damages a file; the program is the copy's own, so that
    // its folder is the copy. Returns the copy's folder.
    std::string CopyOfRunFolder()
    {
        const std::string copy = home.File("run");
        std::filesystem::copy(RunFolder(), copy,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::create_hard_links);
        return copy;
    }
    // Replaces a file of the copy (not the linked original) by the bytes.
    static void Damage(const std::string& file, const std::string& bytes)
    {
        std::filesystem::remove(file);
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::string Log() { return LogText(PrefsFolder() + "/log.txt"); }
    static std::string LogText(const std::string& file)
    {
        std::string text;
        for (const std::string& line : LogLines(file))
            text += line + "\n";
        return text;
    }

    TempDir home;
};

std::string Noise(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t seed = 84;
    for (char& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

} // namespace

// A damaged resource archive is named in the log and in the program's own
// message box, which never waits in an unattended run: the run closes itself.
TEST_F(ProgramTest, ADamagedResourceArchiveIsNamedAndTheUnattendedRunStillCloses)
{
    const std::string copy = CopyOfRunFolder();
    Damage(copy + "/resources.dat", Noise(20000));
    const ProgramRun run = Start(copy + "/Demo/Demo.pavo", kDamagedCloseAfter, false, copy + "/pavo");
    ASSERT_TRUE(run.exited) << "it was killed";
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    const std::string log = Log();
    const std::string named = "The resource archive " + copy + "/resources.dat is damaged (invalid zip file)";
    EXPECT_NE(log.find("Error: " + named), std::string::npos) << log;
    EXPECT_NE(log.find("Message box \"Sorvex Pavo\": " + named), std::string::npos) << log;
}

// Half of the mapping file: the log and the (unattended, logged) message name
// it, and the program maps the controls from its built-in mapping.
TEST_F(ProgramTest, ADamagedMappingFileIsNamedAndTheBuiltInMappingIsUsed)
{
    const std::string copy = CopyOfRunFolder();
    const std::string whole = ReadBytes(copy + "/mappings.xml");
    Damage(copy + "/mappings.xml", whole.substr(0, whole.size() / 2));
    const ProgramRun run = Start(copy + "/Demo/Demo.pavo", kDamagedCloseAfter, false, copy + "/pavo");
    ASSERT_TRUE(run.exited) << "it was killed";
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    const std::string log = Log();
    const std::string named = "The mapping file " + copy + "/mappings.xml is damaged (";
    EXPECT_NE(log.find("Error: " + named), std::string::npos) << log;
    EXPECT_NE(log.find("Message box \"Sorvex Pavo\": " + named), std::string::npos) << log;
    EXPECT_NE(log.find("Found mapping for NoInterface"), std::string::npos) << log;
}

namespace {

// An X server of the test's own, on a display number that no other server
// holds, which the test can kill under the program.
class OwnXServer {
public:
    OwnXServer()
    {
        for (int number = 200 + getpid() % 500; number < 1000 && m_pid <= 0; number += 7) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            if (std::filesystem::exists(socket) || std::filesystem::exists(lock))
                continue;
            const std::string display = ":" + std::to_string(number);
            m_pid = win32::SpawnLauncher::Spawn({"Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
            for (int i = 0; i < 300 && m_pid > 0 && !std::filesystem::exists(socket); ++i)
                std::this_thread::sleep_for(50ms);
            if (m_pid > 0 && std::filesystem::exists(socket))
                m_display = display;
        }
    }
    ~OwnXServer() { Kill(); }
    const std::string& Display() const { return m_display; }
    void Kill()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

} // namespace

// The X server killed under the playing program: it ends with status 1, its
// session's preferences written as a close writes them.
TEST_F(ProgramTest, TheDisplayGoingAwayEndsTheProgramWithItsPreferencesSaved)
{
    OwnXServer server;
    ASSERT_FALSE(server.Display().empty()) << "no X server of the test's own";
    ProgramRun run;
    const pid_t pid = Spawn(RunFolder() + "/Demo/Demo.pavo", "600", PAVO_PROGRAM, server.Display());
    ASSERT_GT(pid, 0);
    const auto start = std::chrono::steady_clock::now();
    while (Log().find("Application initialized") == std::string::npos &&
           std::chrono::steady_clock::now() - start < kLookForMarker && waitpid(pid, &run.status, WNOHANG) == 0)
        std::this_thread::sleep_for(200ms);
    ASSERT_NE(Log().find("Application initialized"), std::string::npos) << Log();
    // Playing: the demo's slide show is the background by now.
    std::this_thread::sleep_for(2s);
    server.Kill();
    AwaitExit(pid, run);
    ASSERT_TRUE(run.exited) << "it was killed";
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_NE(Log().find("the connection to the display was lost"), std::string::npos) << Log();
    EXPECT_NE(StandardError().find("LOG: ERROR: the connection to the display was lost"), std::string::npos)
        << "whoever started the program sees it too: " << StandardError();
    ExpectPreferences();
}

// A signal closes the program as its window's close does, preferences
// saved; a second one during that close waits for it.
TEST_F(ProgramTest, ASignalClosesTheProgramNormallyAndASecondDuringTheCloseWaitsForIt)
{
    // The demo, its close far off so that only the signal closes it, once
    // its start-up has ended.
    auto startUp = [&](ProgramRun& run) {
        const pid_t pid = Spawn(RunFolder() + "/Demo/Demo.pavo", "600");
        const auto start = std::chrono::steady_clock::now();
        while (pid > 0 && Log().find("Application initialized") == std::string::npos &&
               std::chrono::steady_clock::now() - start < kLookForMarker && waitpid(pid, &run.status, WNOHANG) == 0)
            std::this_thread::sleep_for(200ms);
        return pid;
    };
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        std::filesystem::remove_all(PrefsFolder());
        ProgramRun run;
        const pid_t pid = startUp(run);
        ASSERT_GT(pid, 0);
        kill(pid, number);
        AwaitExit(pid, run);
        ASSERT_TRUE(run.exited) << "it was killed";
        ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
        EXPECT_EQ(WEXITSTATUS(run.status), 0);
        EXPECT_NE(Log().find("Closing on signal " + std::to_string(number)), std::string::npos);
        ExpectPreferences();
    }

    // Two signals 50 ms apart once the demo plays (its project in the
    // recent list): the close's saves end, the preferences are renamed into
    // place and the settings keep the list.
    std::filesystem::remove_all(PrefsFolder());
    ProgramRun run;
    const pid_t pid = startUp(run);
    ASSERT_GT(pid, 0);
    const auto start = std::chrono::steady_clock::now();
    const auto listed = [&] {
        return Utf16Text(ReadBytes(PrefsFolder() + "/Pavo_settings.xml")).find(L"Demo.pavo") != std::wstring::npos;
    };
    while (!listed() && std::chrono::steady_clock::now() - start < kLookForMarker &&
           waitpid(pid, &run.status, WNOHANG) == 0)
        std::this_thread::sleep_for(200ms);
    kill(pid, SIGTERM);
    std::this_thread::sleep_for(50ms);
    kill(pid, SIGTERM);
    AwaitExit(pid, run);
    ASSERT_TRUE(run.exited);
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    ExpectPreferences();
    EXPECT_EQ(DemoInRecentList(), 1);
    for (const auto& entry : std::filesystem::directory_iterator(PrefsFolder()))
        EXPECT_EQ(entry.path().filename().string().find(".saving-"), std::string::npos) << entry.path();
}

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

namespace {

struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

// The solid black areas of the screen from 100 by 70 to 400 by 300 pixels
// (the three previews before anything plays; the empty screen around the
// window is larger), largest first.
std::vector<Area> BlackAreas(const Screen& screen)
{
    std::vector<Area> areas;
    std::vector<bool> seen(screen.pixels.size(), false);
    for (int y0 = 0; y0 < screen.height; ++y0)
        for (int x0 = 0; x0 < screen.width; ++x0) {
            const std::size_t start = std::size_t(y0) * screen.width + x0;
            if (seen[start] || screen.pixels[start] != 0)
                continue;
            Area box{x0, y0, 1, 1};
            int right = x0, bottom = y0;
            std::size_t count = 0;
            std::vector<std::size_t> todo{start};
            seen[start] = true;
            while (!todo.empty()) {
                const std::size_t at = todo.back();
                todo.pop_back();
                ++count;
                const int x = int(at % screen.width), y = int(at / screen.width);
                box.x = std::min(box.x, x);
                box.y = std::min(box.y, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
                const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
                for (const auto& n : next) {
                    if (n[0] < 0 || n[1] < 0 || n[0] >= screen.width || n[1] >= screen.height)
                        continue;
                    const std::size_t i = std::size_t(n[1]) * screen.width + n[0];
                    if (!seen[i] && screen.pixels[i] == 0) {
                        seen[i] = true;
                        todo.push_back(i);
                    }
                }
            }
            box.width = right - box.x + 1;
            box.height = bottom - box.y + 1;
            const bool solid = count == std::size_t(box.width) * box.height;
            if (solid && box.width >= 100 && box.height >= 70 && box.width <= 400 && box.height <= 300)
                areas.push_back(box);
        }
    std::sort(areas.begin(), areas.end(),
              [](const Area& a, const Area& b) { return a.width * a.height > b.width * b.height; });
    return areas;
}

// The share of an area's pixels that are not near black.
double LitShare(const Screen& screen, const Area& area)
{
    if (screen.pixels.empty())
        return 0.0;
    int lit = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            const std::uint32_t p = screen.At(x, y);
            lit += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) > 24;
        }
    return double(lit) / (double(area.width) * area.height);
}

// The program's main window, found by its title.
Window FindMainWindow(Display* display)
{
    return FindTopLevelWindow(display,
                              [](const std::string& name) { return name.find("Sorvex Pavo") != std::string::npos; });
}

// A named pipe as the log (someone watching it): the program starts all
// the same, says once on standard error that its log goes there, and a
// signal closes it.
TEST_F(ProgramTest, ANamedPipeAsTheLogKeepsNothingFromStartingAndASignalClosesIt)
{
    std::filesystem::create_directories(PrefsFolder());
    ASSERT_EQ(mkfifo((PrefsFolder() + "/log.txt").c_str(), 0644), 0);
    ProgramRun run;
    const pid_t pid = Spawn(RunFolder() + "/Demo/Demo.pavo", "600");
    ASSERT_GT(pid, 0);
    Display* display = wxGetX11Display();
    const auto start = std::chrono::steady_clock::now();
    while (!FindMainWindow(display) && std::chrono::steady_clock::now() - start < kLookForMarker &&
           waitpid(pid, &run.status, WNOHANG) == 0)
        std::this_thread::sleep_for(200ms);
    EXPECT_NE(FindMainWindow(display), 0u) << "the window shows";
    kill(pid, SIGTERM);
    AwaitExit(pid, run);
    ASSERT_TRUE(run.exited) << "it was killed";
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    const std::string said = StandardError();
    const std::string notice = "LOG: the log file " + PrefsFolder() +
                               "/log.txt cannot be written (it is not a regular file (a device or a named pipe)): the "
                               "log goes to standard error\n";
    EXPECT_NE(said.find(notice), std::string::npos) << said;
    EXPECT_EQ(said.find(notice), said.rfind(notice)) << "said once";
    EXPECT_NE(said.find("LOG: Closing on signal " + std::to_string(SIGTERM)), std::string::npos) << said;
    ExpectPreferences();
}

// The keys as the X server gets them from a keyboard.
class Keyboard {
public:
    explicit Keyboard(Display* display) : m_display(display) {}
    void Key(KeySym key, bool down)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), down ? True : False, CurrentTime);
        XFlush(m_display);
    }
    // Pressed, held for a while, released: held across at least one tick.
    void Tap(KeySym key, std::chrono::milliseconds held = 150ms)
    {
        Key(key, true);
        std::this_thread::sleep_for(held);
        Key(key, false);
    }
    // Pressed and released in one burst, far inside one tick.
    void Burst(KeySym key)
    {
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XFlush(m_display);
    }
    // Held while the other key is tapped.
    void Chord(KeySym held, KeySym key)
    {
        Key(held, true);
        Tap(key);
        Key(held, false);
    }
    // A quick left click at a point of the screen (a slow one would pick
    // the entry of a menu it opens).
    void Click(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(100ms);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XFlush(m_display);
        std::this_thread::sleep_for(10ms);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XFlush(m_display);
    }

private:
    Display* m_display;
};

// The viewable windows on the root: the main window, and whatever menu,
// tooltip or output window is up.
std::vector<Window> ViewableTopLevels(Display* display)
{
    std::vector<Window> viewable;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return viewable;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            viewable.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return viewable;
}

// The demo played from the keyboard, with no background: the master output
// is the mix alone, black when nothing plays. Each wait is on the real
// clock, for another process; each has a bound only so that a broken
// program cannot hang the test.
struct PlayedDemo {
    explicit PlayedDemo(ProgramTest& test) : test(test), display(wxGetX11Display()), keys(display) {}
    // A run that the test has not closed is closed as a signal closes it.
    ~PlayedDemo()
    {
        if (pid > 0 && Alive())
            kill(pid, SIGTERM);
        if (pid > 0)
            ProgramTest::AwaitExit(pid, run);
    }

    // Starts the demo and finds its window and its three previews, black
    // until something plays: the master the largest, then deck A left of
    // deck B. Num Lock is put on, for the keypad's digits.
    ::testing::AssertionResult Start(const char* closeAfter = kKeysCloseAfter)
    {
        std::filesystem::create_directories(test.PrefsFolder());
        std::ofstream(test.PrefsFolder() + "/Pavo_preferences.xml")
            << "<?xml version=\"1.0\" ?>\n<PAVO_Preferences><DATA BACKGROUND=\"\" /></PAVO_Preferences>\n";
        pid = test.Spawn(RunFolder() + "/Demo/Demo.pavo", closeAfter);
        if (pid <= 0)
            return ::testing::AssertionFailure() << "not started";
        if (!Until(kLookForMarker, [&] { return (frame = FindMainWindow(display)) != 0; }))
            return ::testing::AssertionFailure() << "no main window";
        std::vector<Area> previews;
        if (!Until(kLookForMarker, [&] {
                previews = BlackAreas(Grab());
                return previews.size() == 3;
            }))
            return ::testing::AssertionFailure() << previews.size() << " black areas";
        master = previews[0];
        deckA = previews[1].x < previews[2].x ? previews[1] : previews[2];
        deckB = previews[1].x < previews[2].x ? previews[2] : previews[1];
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned modifiers = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &modifiers);
        if (!(modifiers & Mod2Mask))
            keys.Tap(XK_Num_Lock);
        return ::testing::AssertionSuccess();
    }
    bool Alive()
    {
        if (!run.exited && waitpid(pid, &run.status, WNOHANG) == pid)
            run.exited = true;
        return !run.exited;
    }
    bool Until(std::chrono::seconds bound, const std::function<bool()>& done)
    {
        const auto start = std::chrono::steady_clock::now();
        while (Alive() && std::chrono::steady_clock::now() - start < bound) {
            if (done())
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // The keyboard goes to the window as a window manager would give it,
    // with no click into it. Without a window manager the X focus is set by
    // hand, and again with each try, as a load keeps the window disabled.
    void GiveWindowFocus()
    {
        XSetInputFocus(display, frame, RevertToPointerRoot, CurrentTime);
        XFlush(display);
    }
    // Holding a cell's key plays it while held. The first presses may come
    // while the project still loads and the window takes no keys: the key
    // is pressed again until the area shows a picture.
    bool HoldUntilLit(KeySym key, const Area& preview, bool focus = true, double share = 0.5)
    {
        bool lit = false;
        for (int press = 0; press < 40 && !lit && Alive(); ++press) {
            if (focus)
                GiveWindowFocus();
            std::this_thread::sleep_for(100ms);
            keys.Key(key, true);
            lit = Until(2s, [&] { return LitShare(Grab(), preview) > share; });
            keys.Key(key, false);
        }
        return lit;
    }
    bool Dark(const Area& area) { return Until(20s, [&] { return LitShare(Grab(), area) < 0.01; }); }
    std::string Log() { return ProgramTest::LogText(test.PrefsFolder() + "/log.txt"); }
    // How often the log holds the line, so far.
    int Logged(const std::string& line)
    {
        const std::string text = Log();
        int count = 0;
        for (std::size_t at = 0; (at = text.find(line, at)) != std::string::npos; at += line.size())
            ++count;
        return count;
    }
    bool AwaitLogged(const std::string& line, int times = 1)
    {
        return Until(20s, [&] { return Logged(line) >= times; });
    }
    Area WholeScreen() const
    {
        return Area{0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
    }
    // Waits for the program to close itself.
    void ExpectCleanExit()
    {
        ProgramTest::AwaitExit(pid, run);
        ASSERT_TRUE(run.exited) << "it was killed";
        ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
        EXPECT_EQ(WEXITSTATUS(run.status), 0);
    }

    // Closes the program as a signal does, and waits for its normal exit.
    void Close()
    {
        if (Alive())
            kill(pid, SIGTERM);
        ExpectCleanExit();
    }

    ProgramTest& test;
    Display* display;
    Keyboard keys;
    pid_t pid = 0;
    ProgramRun run;
    Window frame = 0;
    Area master, deckA, deckB;
};

} // namespace

TEST_F(ProgramTest, TheKeysPlayTheDecksBlackTheOutputSwitchTheMasterEffectAndTapTheTempo)
{
    PlayedDemo demo(*this);
    ASSERT_TRUE(demo.Start());
    EXPECT_GT(demo.master.width, demo.deckA.width);
    Keyboard& keys = demo.keys;
    // The keys must reach the mapping from the focus that the start-up
    // leaves (the file browser, which had it before, eats them for its
    // type-to-find).
    EXPECT_TRUE(demo.HoldUntilLit(XK_1, demo.deckA))
        << "1 held plays deck A's first cell; deck A's preview at " << demo.deckA.x << "," << demo.deckA.y << " "
        << demo.deckA.width << "x" << demo.deckA.height << ", lit " << LitShare(Grab(), demo.deckA);
    EXPECT_TRUE(demo.HoldUntilLit(XK_KP_1, demo.deckB)) << "keypad 1 held plays deck B's first cell";

    // With deck A's LATCH on (F7), a tap of 1 plays its cell on.
    keys.Tap(XK_F7);
    keys.Tap(XK_1);
    ASSERT_TRUE(demo.Until(20s, [&] {
        return LitShare(Grab(), demo.master) > 0.1 && LitShare(Grab(), demo.deckA) > 0.5;
    })) << "with LATCH on, 1 plays on: master lit "
        << LitShare(Grab(), demo.master) << ", deck A lit " << LitShare(Grab(), demo.deckA);
    // B held blacks the output; released, the mix is back.
    keys.Key(XK_b, true);
    EXPECT_TRUE(demo.Until(20s, [&] { return LitShare(Grab(), demo.master) < 0.01; })) << "B held";
    keys.Key(XK_b, false);
    EXPECT_TRUE(demo.Until(20s, [&] { return LitShare(Grab(), demo.master) > 0.1; })) << "B released";

    keys.Tap(XK_m);
    EXPECT_TRUE(demo.AwaitLogged("The master effect section is switched on"));
    // Four taps half a second apart: 120 beats a minute.
    for (int tap = 0; tap < 4; ++tap) {
        keys.Tap(XK_t);
        std::this_thread::sleep_for(350ms);
    }
    std::string tempo;
    EXPECT_TRUE(demo.Until(20s, [&] {
        const std::string text = demo.Log();
        const std::size_t at = text.rfind("Tempo tapped: ");
        tempo = at == std::string::npos ? "" : text.substr(at + 14, text.find(' ', at + 14) - at - 14);
        return !tempo.empty();
    }));
    if (!tempo.empty()) {
        EXPECT_NEAR(std::stod(tempo), 120.0, 20.0) << tempo;
    }
    demo.ExpectCleanExit();
}

// The master effect menu, opened with the mouse and closed again with
// Escape, keeps the keyboard focus; switched off with the section (by M or
// by the FX button) it must not take the keys with it.
TEST_F(ProgramTest, TheMasterMenuOpenedThenSwitchedOffLeavesTheKeysToTheDecks)
{
    PlayedDemo demo(*this);
    ASSERT_TRUE(demo.Start("600"));
    Keyboard& keys = demo.keys;
    // The menu and the FX button beside it, below the master preview (the
    // preview panel's layout).
    const int menuX = demo.master.x - 5 + 53 + 40, menuY = demo.master.y - 6 + 320 + 12;
    const int buttonX = demo.master.x - 5 + 5 + 22, buttonY = demo.master.y - 6 + 323 + 9;
    ASSERT_TRUE(demo.HoldUntilLit(XK_1, demo.deckA)) << "the keys play once the demo is loaded";
    ASSERT_TRUE(demo.Dark(demo.deckA));

    const struct {
        const char* name;
        std::function<void()> switchOff;
    } ways[] = {
        {"M", [&] { keys.Tap(XK_m); }},
        {"the FX button", [&] { keys.Click(buttonX, buttonY); }},
    };
    int switched = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        keys.Tap(XK_m);
        ASSERT_TRUE(demo.AwaitLogged("The master effect section is switched on", ++switched));
        const std::size_t before = ViewableTopLevels(demo.display).size();
        keys.Click(menuX, menuY);
        EXPECT_TRUE(demo.Until(10s, [&] { return ViewableTopLevels(demo.display).size() > before; }))
            << "the menu opens";
        keys.Tap(XK_Escape);
        EXPECT_TRUE(demo.Until(10s, [&] { return ViewableTopLevels(demo.display).size() == before; }))
            << "Escape closes it";
        way.switchOff();
        ASSERT_TRUE(demo.AwaitLogged("The master effect section is switched off", switched));
        // Held, with no click into the window: it plays deck A.
        EXPECT_TRUE(demo.HoldUntilLit(XK_1, demo.deckA, false)) << "1 held after the section went off";
        EXPECT_TRUE(demo.Dark(demo.deckA));
    }
    demo.Close();
}

// F10 switches deck B's automation in the shipped mapping and is the
// toolkit's menu-bar key: it must switch the automation and open no menu,
// in the window and at full screen on the only monitor, and the keys go on
// playing after it. A press and its release in one burst, far inside one
// tick, still plays a latched cell.
TEST_F(ProgramTest, F10SwitchesTheAutomationAndOpensNoMenuAndATapInsideATickPlays)
{
    PlayedDemo demo(*this);
    ASSERT_TRUE(demo.Start("600"));
    Keyboard& keys = demo.keys;
    ASSERT_TRUE(demo.HoldUntilLit(XK_2, demo.deckA)) << "the keys play once the demo is loaded";
    ASSERT_TRUE(demo.Dark(demo.deckA));

    const std::size_t windows = ViewableTopLevels(demo.display).size();
    keys.Tap(XK_F10);
    EXPECT_TRUE(demo.AwaitLogged("ID_DECKB_AUTO is switched on"));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(ViewableTopLevels(demo.display).size(), windows) << "F10 opened a window";
    keys.Tap(XK_F10);
    EXPECT_TRUE(demo.AwaitLogged("ID_DECKB_AUTO is switched off"));
    EXPECT_TRUE(demo.HoldUntilLit(XK_2, demo.deckA, false)) << "2 held after F10";
    EXPECT_TRUE(demo.Dark(demo.deckA));

    // Full screen from the Output menu's mnemonics: the output window covers
    // the only monitor.
    auto fullScreen = [&] {
        const Area screen = demo.WholeScreen();
        for (const Window window : ViewableTopLevels(demo.display)) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(demo.display, window, &attributes) && attributes.width == screen.width &&
                attributes.height == screen.height)
                return true;
        }
        return false;
    };
    demo.GiveWindowFocus();
    keys.Chord(XK_Alt_L, XK_o);
    std::this_thread::sleep_for(300ms);
    keys.Tap(XK_f);
    ASSERT_TRUE(demo.Until(20s, fullScreen)) << "full screen";
    const std::size_t fullScreenWindows = ViewableTopLevels(demo.display).size();
    keys.Tap(XK_F10);
    keys.Tap(XK_F11);
    keys.Tap(XK_F12);
    EXPECT_TRUE(demo.AwaitLogged("ID_DECKB_AUTO is switched on", 2));
    EXPECT_TRUE(demo.AwaitLogged("ID_DECKA_SYNC is switched on"));
    EXPECT_TRUE(demo.AwaitLogged("ID_DECKB_SYNC is switched on"));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(ViewableTopLevels(demo.display).size(), fullScreenWindows) << "a window over the output";
    keys.Tap(XK_F10);
    keys.Tap(XK_F11);
    keys.Tap(XK_F12);
    EXPECT_TRUE(demo.AwaitLogged("ID_DECKB_SYNC is switched off"));
    keys.Tap(XK_Escape);
    ASSERT_TRUE(demo.Until(20s, [&] { return !fullScreen(); })) << "Escape leaves full screen";
    EXPECT_EQ(ViewableTopLevels(demo.display).size(), windows) << "a menu stayed open";
    EXPECT_TRUE(demo.HoldUntilLit(XK_2, demo.deckA, false)) << "2 held after full screen";
    EXPECT_TRUE(demo.Dark(demo.deckA));

    // LATCH on (F7), then a press and release of 1 in one burst: played on.
    keys.Tap(XK_F7);
    EXPECT_TRUE(demo.AwaitLogged("ID_DECKA_LATCH is switched on"));
    keys.Burst(XK_1);
    EXPECT_TRUE(demo.Until(20s, [&] { return LitShare(Grab(), demo.deckA) > 0.5; }))
        << "a tap inside one tick plays the latched cell";
    demo.Close();
}
