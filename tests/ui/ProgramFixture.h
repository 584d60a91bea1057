// The built program for its window tests: started on a project with a home
// folder of the test's own (ProgramTest), and the demo played as a user
// plays it (PlayedDemo): keys and clicks through XTest as the X server gets
// them from a keyboard and a mouse, and the screen read back to see what
// the previews show. Included last (Xlib's macros clash with other names),
// by the program's tests only.
#pragma once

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

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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
    // deck B. Num Lock is put on, for the keypad's digits, unless asked off.
    ::testing::AssertionResult Start(const char* closeAfter = kKeysCloseAfter, bool numLock = true)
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
        if (NumLock() != numLock)
            keys.Tap(XK_Num_Lock);
        return ::testing::AssertionSuccess();
    }
    // Whether Num Lock is on.
    bool NumLock()
    {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned modifiers = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &modifiers);
        return (modifiers & Mod2Mask) != 0;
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
    // Held, the key plays the deck; released, the deck goes dark again. The
    // failure says which of the two did not happen.
    ::testing::AssertionResult PlaysWhileHeld(KeySym key, const Area& deck, bool focus = true)
    {
        if (!HoldUntilLit(key, deck, focus))
            return ::testing::AssertionFailure() << XKeysymToString(key) << " held does not play";
        if (!Dark(deck))
            return ::testing::AssertionFailure() << "the deck stays lit after " << XKeysymToString(key);
        return ::testing::AssertionSuccess();
    }
    // Start for a test that closes the run itself (the run's own close comes
    // only after ten minutes), ready once the key plays the deck (deckA or
    // deckB, which the start finds): the project is loaded and takes keys.
    ::testing::AssertionResult StartPlayable(KeySym key, const Area& deck)
    {
        if (::testing::AssertionResult started = Start("600"); !started)
            return started;
        if (::testing::AssertionResult played = PlaysWhileHeld(key, deck); !played)
            return played << " once the demo is loaded";
        return ::testing::AssertionSuccess();
    }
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
