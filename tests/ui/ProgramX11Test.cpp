// The built program as a user meets it: started on the demo with a fresh
// home folder, it shows the demo's slide show in the master preview, closes
// itself through the window's normal close (PAVO_CLOSE_AFTER), exits with 0
// and leaves its log, its preferences and the recent projects behind; a
// second run over the same home finds them again, and a damaged project is
// reported without being written to. Played from the keyboard as a user
// plays it, its keys reach the decks, the output, the master effect and the
// tempo. In a copy of the run folder, a damaged resource archive or mapping
// file is named and the run goes on; a signal closes it as its window does.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Last: Xlib's macros clash with other names.
#include "tests/ui/ProgramFixture.h"

namespace {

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
    ASSERT_TRUE(demo.StartPlayable(XK_1, demo.deckA));
    Keyboard& keys = demo.keys;
    // The menu and the FX button beside it, below the master preview (the
    // preview panel's layout).
    const int menuX = demo.master.x - 5 + 53 + 40, menuY = demo.master.y - 6 + 320 + 12;
    const int buttonX = demo.master.x - 5 + 5 + 22, buttonY = demo.master.y - 6 + 323 + 9;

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
        EXPECT_TRUE(demo.PlaysWhileHeld(XK_1, demo.deckA, false)) << "1 held after the section went off";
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
    ASSERT_TRUE(demo.StartPlayable(XK_2, demo.deckA));
    Keyboard& keys = demo.keys;

    const std::size_t windows = ViewableTopLevels(demo.display).size();
    keys.Tap(XK_F10);
    EXPECT_TRUE(demo.AwaitLogged("ID_DECKB_AUTO is switched on"));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(ViewableTopLevels(demo.display).size(), windows) << "F10 opened a window";
    keys.Tap(XK_F10);
    EXPECT_TRUE(demo.AwaitLogged("ID_DECKB_AUTO is switched off"));
    EXPECT_TRUE(demo.PlaysWhileHeld(XK_2, demo.deckA, false)) << "2 held after F10";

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
    EXPECT_TRUE(demo.PlaysWhileHeld(XK_2, demo.deckA, false)) << "2 held after full screen";

    // LATCH on (F7), then a press and release of 1 in one burst: played on.
    keys.Tap(XK_F7);
    EXPECT_TRUE(demo.AwaitLogged("ID_DECKA_LATCH is switched on"));
    keys.Burst(XK_1);
    EXPECT_TRUE(demo.Until(20s, [&] { return LitShare(Grab(), demo.deckA) > 0.5; }))
        << "a tap inside one tick plays the latched cell";
    demo.Close();
}
