// The built program's keys against what else takes the keyboard, played on
// the demo with the shipped mapping as a user plays them (raw key codes and
// clicks through XTest): a menu of the bar opened with a click keeps its
// keys, lets go of the keys held as it opens and closes on Escape; a list's
// popup lets go of them too; a keypad key released after Num Lock went off
// is released; with Num Lock off the keypad plays nothing and the lock stays
// off; and of a burst of taps with LATCH on, the last is the cell that plays.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

// Last: Xlib's macros clash with other names.
#include "tests/ui/ProgramFixture.h"

namespace {

struct Point {
    int x = 0, y = 0;
};

// The middles of the menu bar's titles (File, Edit, Output, Help), found on
// the screen as the runs of dark text along the bar at the window's top:
// the letters of a title stand closer than the titles do, and a run wider
// than any title is the skinned panel beside the bar.
std::vector<Point> MenuTitles(PlayedDemo& demo)
{
    Window child = 0;
    int left = 0, top = 0;
    XTranslateCoordinates(demo.display, demo.frame, DefaultRootWindow(demo.display), 0, 0, &left, &top, &child);
    const Screen screen = Grab();
    constexpr int kBarHeight = 26, kTitleGap = 8, kWidestTitle = 80;
    struct Run {
        int left = -1, right = -1, top = kBarHeight, bottom = 0;
    };
    std::vector<Run> runs;
    for (int x = left; x < std::min(screen.width, left + 400); ++x) {
        Run column;
        for (int y = top + 2; y < top + kBarHeight && y < screen.height; ++y) {
            const std::uint32_t p = screen.At(x, y);
            if ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) < 3 * 100) {
                column.top = std::min(column.top, y);
                column.bottom = std::max(column.bottom, y);
            }
        }
        if (column.bottom == 0)
            continue;
        if (runs.empty() || x - runs.back().right > kTitleGap)
            runs.push_back({x, x, column.top, column.bottom});
        Run& run = runs.back();
        run.right = x;
        run.top = std::min(run.top, column.top);
        run.bottom = std::max(run.bottom, column.bottom);
    }
    std::vector<Point> titles;
    for (const Run& run : runs)
        if (run.right - run.left < kWidestTitle)
            titles.push_back({(run.left + run.right) / 2, (run.top + run.bottom) / 2});
    return titles;
}

// The mean colour of an area, to tell one cell's picture from another's.
std::array<double, 3> MeanColour(const Screen& screen, const Area& area)
{
    std::array<double, 3> sum{};
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            const std::uint32_t p = screen.At(x, y);
            sum[0] += p >> 16 & 0xFF;
            sum[1] += p >> 8 & 0xFF;
            sum[2] += p & 0xFF;
        }
    const double count = double(area.width) * area.height;
    return {sum[0] / count, sum[1] / count, sum[2] / count};
}

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// GTK tells a click that closes a menu from the release of the click that
// opened it by half a second.
constexpr auto kMenuClickGap = 600ms;

// A suite of its own: the program tests' fixture is each file's own class.
struct ProgramKeys : ProgramTest {};

} // namespace

// The four menus, with a cell key of each deck (deck B's on the keypad):
// pressed while the menu is open, the key is the menu's and plays nothing;
// held as the menu opens, it is let go of there, its release going to the
// menu; after the menu the key plays as ever.
TEST_F(ProgramKeys, AMenuOfTheBarOpenedWithAClickKeepsItsKeysAndLetsGoOfTheKeysHeldAsItOpens)
{
    PlayedDemo demo(*this);
    ASSERT_TRUE(demo.StartPlayable(XK_1, demo.deckA));
    Keyboard& keys = demo.keys;
    const std::vector<Point> titles = MenuTitles(demo);
    ASSERT_EQ(titles.size(), 4u);
    const std::size_t closed = ViewableTopLevels(demo.display).size();
    auto open = [&] { return demo.Until(5s, [&] { return ViewableTopLevels(demo.display).size() > closed; }); };
    auto shut = [&] { return demo.Until(5s, [&] { return ViewableTopLevels(demo.display).size() == closed; }); };
    const struct {
        const char* name;
        KeySym key;
        const Area& deck;
    } played[] = {{"1", XK_1, demo.deckA}, {"keypad 1", XK_KP_1, demo.deckB}};
    const char* const menus[] = {"File", "Edit", "Output", "Help"};
    for (std::size_t menu = 0; menu < titles.size(); ++menu)
        for (const auto& key : played) {
            SCOPED_TRACE(testing::Message() << menus[menu] << " menu, key " << key.name);
            auto lit = [&] { return LitShare(Grab(), key.deck) > 0.5; };
            auto dark = [&] { return LitShare(Grab(), key.deck) < 0.01; };
            keys.Click(titles[menu].x, titles[menu].y);
            ASSERT_TRUE(open()) << "the menu does not open";
            keys.Key(key.key, true);
            EXPECT_FALSE(demo.Until(1s, lit)) << "a press while the menu is open plays";
            keys.Key(key.key, false);
            keys.Click(titles[menu].x, titles[menu].y);
            ASSERT_TRUE(shut()) << "a second click does not close the menu";
            EXPECT_TRUE(demo.Until(3s, dark)) << "the deck plays on after the release";

            keys.Key(key.key, true);
            ASSERT_TRUE(demo.Until(5s, lit)) << "the key does not play";
            keys.Click(titles[menu].x, titles[menu].y);
            ASSERT_TRUE(open()) << "the menu does not open";
            EXPECT_TRUE(demo.Until(3s, dark)) << "the held key is not let go of as the menu opens";
            keys.Key(key.key, false);
            std::this_thread::sleep_for(kMenuClickGap);
            keys.Click(titles[menu].x, titles[menu].y);
            ASSERT_TRUE(shut()) << "a second click does not close the menu";
            EXPECT_FALSE(demo.Until(1s, lit)) << "the deck plays after the menu";
            EXPECT_TRUE(demo.HoldUntilLit(key.key, key.deck, false)) << "the key does not play after the menu";
            EXPECT_TRUE(demo.Until(3s, dark));
        }
    demo.Close();
}

TEST_F(ProgramKeys, EscapeClosesAMenuOfTheBarOpenedWithAClick)
{
    PlayedDemo demo(*this);
    ASSERT_TRUE(demo.StartPlayable(XK_1, demo.deckA));
    Keyboard& keys = demo.keys;
    const std::vector<Point> titles = MenuTitles(demo);
    ASSERT_EQ(titles.size(), 4u);
    const std::size_t closed = ViewableTopLevels(demo.display).size();
    for (const Point& title : titles) {
        SCOPED_TRACE(testing::Message() << "the title at " << title.x << "," << title.y);
        keys.Click(title.x, title.y);
        ASSERT_TRUE(demo.Until(5s, [&] { return ViewableTopLevels(demo.display).size() > closed; }));
        keys.Tap(XK_Escape);
        EXPECT_TRUE(demo.Until(3s, [&] { return ViewableTopLevels(demo.display).size() == closed; }))
            << "Escape leaves the menu open";
        if (ViewableTopLevels(demo.display).size() != closed) {
            std::this_thread::sleep_for(kMenuClickGap);
            keys.Click(title.x, title.y);
        }
    }
    EXPECT_TRUE(demo.HoldUntilLit(XK_1, demo.deckA, false)) << "the keys play after the menus";
    demo.Close();
}

// A list's popup takes the keyboard as a menu does: the browser's choice of
// files, at the foot of the browser (the layout's place for it), lets go of
// the key held as it opens.
TEST_F(ProgramKeys, AListsPopupLetsGoOfTheKeyHeldAsItOpens)
{
    PlayedDemo demo(*this);
    ASSERT_TRUE(demo.StartPlayable(XK_1, demo.deckA));
    Keyboard& keys = demo.keys;
    Window child = 0;
    int left = 0, top = 0;
    XTranslateCoordinates(demo.display, demo.frame, DefaultRootWindow(demo.display), 0, 0, &left, &top, &child);
    XWindowAttributes frame;
    ASSERT_TRUE(XGetWindowAttributes(demo.display, demo.frame, &frame));
    const std::size_t closed = ViewableTopLevels(demo.display).size();
    auto lit = [&] { return LitShare(Grab(), demo.deckA) > 0.5; };
    auto dark = [&] { return LitShare(Grab(), demo.deckA) < 0.01; };

    keys.Key(XK_1, true);
    ASSERT_TRUE(demo.Until(5s, lit));
    keys.Click(left + 110, top + frame.height - 32);
    ASSERT_TRUE(demo.Until(5s, [&] { return ViewableTopLevels(demo.display).size() > closed; }))
        << "the list does not open";
    EXPECT_TRUE(demo.Until(3s, dark)) << "the held key is not let go of as the list opens";
    keys.Key(XK_1, false);
    keys.Tap(XK_Escape);
    ASSERT_TRUE(demo.Until(5s, [&] { return ViewableTopLevels(demo.display).size() == closed; }));
    EXPECT_FALSE(demo.Until(1s, lit)) << "the deck plays after the list";
    EXPECT_TRUE(demo.HoldUntilLit(XK_1, demo.deckA, false)) << "the key does not play after the list";
    demo.Close();
}

// The keypad's 8 is "#8" with Num Lock on and "#UP" with it off; the
// mapping plays the first. A key code stands for the key whatever the lock.
TEST_F(ProgramKeys, AKeypadKeyReleasedAfterNumLockWentOffIsReleased)
{
    PlayedDemo demo(*this);
    ASSERT_TRUE(demo.StartPlayable(XK_KP_8, demo.deckB));
    Keyboard& keys = demo.keys;
    ASSERT_TRUE(demo.NumLock());
    keys.Key(XK_KP_8, true);
    ASSERT_TRUE(demo.Until(5s, [&] { return LitShare(Grab(), demo.deckB) > 0.5; }));
    keys.Tap(XK_Num_Lock);
    ASSERT_FALSE(demo.NumLock());
    keys.Key(XK_KP_8, false);
    EXPECT_TRUE(demo.Until(3s, [&] { return LitShare(Grab(), demo.deckB) < 0.01; })) << "deck B plays on";
    keys.Tap(XK_Num_Lock);
    EXPECT_TRUE(demo.HoldUntilLit(XK_KP_8, demo.deckB, false)) << "pressed again, the key plays";
    demo.Close();
}

// The mapping names the keypad's digits as Num Lock on names them: with the
// lock off the keypad plays nothing, and the program leaves the lock off.
TEST_F(ProgramKeys, WithNumLockOffTheKeypadPlaysNothingAndTheProgramLeavesTheLockOff)
{
    PlayedDemo demo(*this);
    ASSERT_TRUE(demo.Start("600", false));
    Keyboard& keys = demo.keys;
    ASSERT_TRUE(demo.HoldUntilLit(XK_1, demo.deckA)) << "the keys play once the demo is loaded";
    EXPECT_FALSE(demo.NumLock());
    for (const KeySym key : {XK_KP_1, XK_KP_5, XK_KP_9}) {
        SCOPED_TRACE(XKeysymToString(key));
        keys.Key(key, true);
        EXPECT_FALSE(demo.Until(2s, [&] { return LitShare(Grab(), demo.deckB) > 0.01; }));
        keys.Key(key, false);
    }
    EXPECT_FALSE(demo.NumLock()) << "the program switched Num Lock on";
    demo.Close();
}

// `xdotool key --delay 12 4 5 6 7 8 9 2` with LATCH A on: of the taps that
// fall between two ticks, the last (2) is the cell deck A plays, not the one
// the mapping names last (9). The seven taps go in one burst, so that they
// fall inside one tick every time.
TEST_F(ProgramKeys, OfABurstOfTapsWithLatchOnTheLastIsTheCellThatPlays)
{
    PlayedDemo demo(*this);
    ASSERT_TRUE(demo.Start("600"));
    Keyboard& keys = demo.keys;
    // Each cell's picture, held alone.
    std::array<double, 3> colours[2];
    const KeySym cells[] = {XK_2, XK_9};
    for (int i = 0; i < 2; ++i) {
        // Neither picture fills the preview: lines, and blots on black.
        ASSERT_TRUE(demo.HoldUntilLit(cells[i], demo.deckA, i == 0, 0.05)) << XKeysymToString(cells[i]);
        keys.Key(cells[i], true);
        std::this_thread::sleep_for(1s);
        colours[i] = MeanColour(Grab(), demo.deckA);
        keys.Key(cells[i], false);
        ASSERT_TRUE(demo.Dark(demo.deckA));
    }
    ASSERT_GT(Distance(colours[0], colours[1]), 30.0) << "cells 2 and 9 look alike";
    keys.Tap(XK_F7);
    ASSERT_TRUE(demo.AwaitLogged("ID_DECKA_LATCH is switched on"));
    for (const KeySym key : {XK_4, XK_5, XK_6, XK_7, XK_8, XK_9, XK_2}) {
        const KeyCode code = XKeysymToKeycode(demo.display, key);
        XTestFakeKeyEvent(demo.display, code, True, CurrentTime);
        XTestFakeKeyEvent(demo.display, code, False, CurrentTime);
    }
    XFlush(demo.display);
    ASSERT_TRUE(demo.Until(10s, [&] { return LitShare(Grab(), demo.deckA) > 0.05; }));
    std::this_thread::sleep_for(1s);
    const std::array<double, 3> shown = MeanColour(Grab(), demo.deckA);
    EXPECT_LT(Distance(shown, colours[0]), Distance(shown, colours[1])) << "deck A plays cell 9, not 2";
    demo.Close();
}
