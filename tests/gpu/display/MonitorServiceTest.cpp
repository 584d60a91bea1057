// The monitor list, its lookups and the full-screen start's checks, on a
// scripted display system (no X display: the output window cannot open).
#include "gpu/display/MonitorService.h"
#include "gpu/display/W32Monitor.h"

#include "tests/gpu/display/FakeDisplays.h"
#include "tests/support/ScopedTrace.h"
#include "tests/support/ServiceFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Checks the monitor service and its monitors against scripted displays. A test adds screens, has
// the service list them, and then compares names, adapters, resolutions, trace messages and the
// modes requested. The fixture also replaces the wait between mode reads with a recorder, so
// timeouts are checked as numbers and take no time. Screens are set up before ListMonitors,
// because the service works from what it found then.
struct MonitorFixture : ::testing::Test {
    void SetUp() override
    {
        InstallW32MonitorService();
        // The recorder captures the fixture, so TearDown must take it out before the fixture is
        // gone.
        W32Monitor::SetModeWait([this](std::int32_t ms) { waits.push_back(ms); });
    }
    void TearDown() override
    {
        W32Monitor::SetModeWait(nullptr);
        UninstallMonitorService();
    }
    static MonitorService* Service() { return MonitorService::Get(); }
    // Gives the monitors in the service's own order. The pointers are borrowed; the tests do not
    // delete them.
    std::vector<Monitor*> Listed()
    {
        std::vector<Monitor*> all;
        IteratorPtr<Monitor> it(Service()->CreateIterator());
        for (; !it->IsDone(); it->Next())
            all.push_back(it->Current());
        return all;
    }
    // Keeps only width and height, so modes differing in depth or rate would show up here as
    // repeated pairs.
    static std::vector<std::pair<int, int>> Resolutions(Monitor* monitor)
    {
        std::vector<std::pair<int, int>> all;
        IteratorPtr<MonitorResolution> it(monitor->GetResolutions().CreateIterator());
        for (; !it->IsDone(); it->Next())
            all.emplace_back(it->Current()->width, it->Current()->height);
        return all;
    }

    FakeDisplays displays;
    ScopedTrace<> trace;
    std::vector<std::int32_t> waits;
};

TEST_F(MonitorFixture, ListsMonitorsInSystemOrderEachOnItsOwnAdapter)
{
    // The primary monitor is the second one and not at x = 0: the system's
    // flag decides, not the position.
    displays.Add(L"DP-1", L"Left Panel", -1920, 0, 1920, 1080, false);
    displays.Add(L"HDMI-1", L"Main Panel", 0, 0, 1280, 1024, true);
    displays.Add(L"HDMI-2", L"Projector", 1280, 0, 1024, 768, false);
    ASSERT_TRUE(Service()->ListMonitors());

    const std::vector<Monitor*> all = Listed();
    ASSERT_EQ(all.size(), 3u);
    const MonitorInfo left = all[0]->GetInfo(), main = all[1]->GetInfo(), projector = all[2]->GetInfo();
    // The number in a name is the position counted from 1, while the adapter counts from 0.
    EXPECT_EQ(left.name, L"1- Left Panel");
    EXPECT_EQ(main.name, L"2- Main Panel");
    EXPECT_EQ(projector.name, L"3- Projector");
    EXPECT_EQ(left.adapter, 0);
    EXPECT_EQ(main.adapter, 1);
    EXPECT_EQ(projector.adapter, 2);
    EXPECT_FALSE(left.primary);
    EXPECT_TRUE(main.primary);
    EXPECT_EQ(projector.x, 1280);
    EXPECT_EQ(projector.width, 1024);
    EXPECT_EQ(projector.height, 768);
    EXPECT_EQ(projector.bitsPerPixel, 32);
    EXPECT_EQ(projector.refreshRate, 60);
    EXPECT_EQ(static_cast<W32Monitor*>(all[2])->GetDeviceId(), L"HDMI-2");
    EXPECT_TRUE(trace->Has(L"Listing monitors"));
    EXPECT_TRUE(trace->Has(L"   3- Projector (DeviceID: HDMI-2)"));
}

TEST_F(MonitorFixture, AFifthMonitorAndAnUnreadableOneAreLeftOut)
{
    for (int i = 0; i < 5; ++i)
        displays.Add(L"OUT-" + std::to_wstring(i + 1), L"Panel", i * 800, 0, 800, 600, i == 0);
    // The second of five is unreadable and still uses up one of the four places, so the fifth does
    // not move up and three remain.
    displays.screens[1].modeReadable = false;
    ASSERT_TRUE(Service()->ListMonitors());

    const std::vector<Monitor*> all = Listed();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->GetInfo().name, L"1- Panel");
    EXPECT_EQ(all[1]->GetInfo().name, L"3- Panel");
    EXPECT_EQ(all[2]->GetInfo().name, L"4- Panel");
    // Names keep the system's numbering, but adapters close the gap: the monitor named 3 has
    // adapter 1.
    EXPECT_EQ(all[1]->GetAdapter(), 1);
    EXPECT_TRUE(trace->Has(L"Error getting monitor info for monitor id = 2, name = OUT-2\n"));
}

TEST_F(MonitorFixture, FailedEnumerationAndNoMonitorAtAll)
{
    displays.enumFails = true;
    EXPECT_FALSE(Service()->ListMonitors());
    EXPECT_TRUE(trace->Has(L"Error initializing monitor list"));

    displays.enumFails = false;
    // An empty list is a success, unlike a failed enumeration. Lookups then have no first monitor
    // to fall back on and give null or -1.
    EXPECT_TRUE(Service()->ListMonitors());
    EXPECT_EQ(Service()->GetCount(), 0);
    EXPECT_EQ(Service()->FindMonitorByName(L"1- Panel"), nullptr);
    EXPECT_EQ(Service()->GetAdapterForWindow(42), -1);
}

TEST_F(MonitorFixture, FindsByNameAndFallsBackToTheFirst)
{
    displays.Add(L"A", L"Alpha", 0, 0, 800, 600, true);
    displays.Add(L"B", L"Beta", 800, 0, 800, 600, false);
    ASSERT_TRUE(Service()->ListMonitors());
    const std::vector<Monitor*> all = Listed();
    EXPECT_EQ(Service()->FindMonitorByName(L"2- Beta"), all[1]);
    // The comparison is case-sensitive; a name that does not match, the empty one included, gives
    // the first monitor.
    EXPECT_EQ(Service()->FindMonitorByName(L"2- beta"), all[0]);
    EXPECT_EQ(Service()->FindMonitorByName(L""), all[0]);
}

TEST_F(MonitorFixture, WindowsMapToTheirMonitorsAdapter)
{
    displays.Add(L"A", L"Alpha", 0, 0, 800, 600, true);
    displays.Add(L"B", L"Beta", 800, 0, 800, 600, false);
    // Makes seven monitors with handles 1 to 7, of which the service records the first four.
    for (int i = 0; i < 5; ++i)
        displays.Add(L"X" + std::to_wstring(i), L"Extra", 1600 + i * 800, 0, 800, 600, false);
    ASSERT_TRUE(Service()->ListMonitors());
    displays.windows[7] = 2;   // on B
    // Handle 6 exists in the system but was not recorded, so the answer is -1 and not the
    // primary's adapter.
    displays.windows[8] = 6;   // on a monitor past the four recorded
    EXPECT_EQ(Service()->GetAdapterForWindow(7), 1);
    EXPECT_EQ(Service()->GetAdapterForWindow(99), 0) << "a window on no monitor counts as on the primary";
    EXPECT_EQ(Service()->GetAdapterForWindow(8), -1);
    // The GPU layer asks through the locator installed with the service.
    ASSERT_NE(WindowAdapterLocator::Get(), nullptr);
    EXPECT_EQ(WindowAdapterLocator::Get()->GetAdapterForWindow(7), 1);
}

TEST_F(MonitorFixture, ResolutionsComeFromTheDisplayWithoutRepeats)
{
    FakeDisplays::Screen& s = displays.Add(L"A", L"Alpha", 0, 0, 1280, 720, true);
    // 1280 by 720 comes three times with other depths or rates and must be listed once, at the
    // place of its first appearance. The reference is used before the next Add, which could move
    // the screens.
    s.modes = {{0, 0, 1280, 720, 24, 60}, {0, 0, 1280, 720, 32, 60}, {0, 0, 1024, 768, 32, 75}, {0, 0, 1280, 720, 16, 50}};
    FakeDisplays::Screen& broken = displays.Add(L"B", L"Beta", 1280, 0, 800, 600, false);
    broken.modesListable = false;
    ASSERT_TRUE(Service()->ListMonitors());
    const std::vector<Monitor*> all = Listed();
    EXPECT_EQ(Resolutions(all[0]), (std::vector<std::pair<int, int>>{{1280, 720}, {1024, 768}}));
    // When the modes cannot be listed, a fixed set of three sizes takes their place, whatever the
    // monitor's current mode is.
    EXPECT_EQ(Resolutions(all[1]), (std::vector<std::pair<int, int>>{{640, 480}, {800, 600}, {1024, 768}}));
    EXPECT_TRUE(trace->Has(L"Error in EnumAdapterModes (to list monitor resolutions), code=0x8876086A"));
}

TEST_F(MonitorFixture, StartingOnAnUnpluggedMonitorReportsItDisabled)
{
    displays.Add(L"A", L"Alpha", 0, 0, 800, 600, true);
    displays.Add(L"B", L"Beta", 800, 0, 800, 600, false);
    ASSERT_TRUE(Service()->ListMonitors());
    Monitor* beta = Listed()[1];
    // The monitor vanishes after it was listed. Starting looks through the system's monitors
    // again, so the stale entry is noticed and the start fails.
    displays.screens.pop_back();
    EXPECT_FALSE(beta->StartFullScreen({false, 800, 600, false}));
    EXPECT_TRUE(trace->Has(L"Starting fullscreen on monitor 2- Beta (DeviceID=\"B\")"));
    EXPECT_TRUE(trace->Has(L"The monitor selected for display has been disabled (not found in MonitorList)"));
    EXPECT_EQ(beta->GetDisplayProperties(), nullptr);

    // Failing to enumerate is reported with a message of its own, apart from a monitor that is
    // merely missing.
    displays.enumFails = true;
    EXPECT_FALSE(beta->StartFullScreen({false, 800, 600, false}));
    EXPECT_TRUE(trace->Has(L"Error listing monitors when starting fullscreen on monitor B"));
}

TEST_F(MonitorFixture, ResolutionSwitchIsRefusedOrTimesOutAndPutsTheModeBack)
{
    displays.Add(L"A", L"Alpha", 0, 0, 1280, 1024, true);
    ASSERT_TRUE(Service()->ListMonitors());
    auto* monitor = static_cast<W32Monitor*>(Listed()[0]);

    displays.refuseModes = true;
    EXPECT_FALSE(monitor->StartFullScreen({true, 800, 600, false}));
    EXPECT_TRUE(trace->Has(L"Error setting monitor resolution (ChangeDisplaySettingsEx), code=0xFFFFFFFF"));
    // A refused switch changed nothing, so there is nothing for a later stop to put back.
    EXPECT_FALSE(monitor->IsResolutionChanged());

    displays.refuseModes = false;
    displays.applyModesAfterReads = -1;  // the display never takes the new mode
    // The refused request was recorded as well and would spoil the count of two below.
    displays.setModes.clear();
    EXPECT_FALSE(monitor->StartFullScreen({true, 800, 600, false}));
    EXPECT_FALSE(monitor->IsResolutionChanged());
    // The first request asks for 800 by 600; the second restores 1280 once the waiting has run
    // out.
    ASSERT_EQ(displays.setModes.size(), 2u);
    EXPECT_EQ(displays.setModes[0].width, 800u);
    EXPECT_EQ(displays.setModes[1].width, 1280u) << "the old mode is put back";
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits.front(), 500);
    int waited = 0;
    // Starts at 1 because the first wait of 500 ms is not part of the limit; the later waits add
    // up to it exactly.
    for (std::size_t i = 1; i < waits.size(); ++i)
        waited += waits[i];
    EXPECT_EQ(waited, W32Monitor::kModeChangeLimitMs);
}

TEST_F(MonitorFixture, SwitchWaitsForTheModeThenNeedsAWindow)
{
    displays.Add(L"A", L"Alpha", 0, 0, 1280, 1024, true);
    ASSERT_TRUE(Service()->ListMonitors());
    auto* monitor = static_cast<W32Monitor*>(Listed()[0]);
    displays.applyModesAfterReads = 3;
    // Without an X display the window cannot open; the switch came through
    // before that, and stopping puts the old mode back.
    EXPECT_FALSE(monitor->StartFullScreen({true, 800, 600, false}));
    EXPECT_TRUE(monitor->IsResolutionChanged());
    // The mode is read after each wait: the reads after 500 and the first 100 still give the old
    // size, the third gives 800 by 600 and ends the waiting.
    EXPECT_EQ(waits, (std::vector<std::int32_t>{500, 100, 100}));
    EXPECT_EQ(monitor->GetInfo().width, 800);
    EXPECT_TRUE(trace->Has(L"Error opening fullscreen window on 1- Alpha"));
    // Stopping succeeds and restores the mode even though the output window never opened.
    EXPECT_TRUE(monitor->StopFullScreen());
    EXPECT_FALSE(monitor->IsResolutionChanged());
    EXPECT_EQ(displays.setModes.back().width, 1280u);

    // Exclusive or equal-sized requests never switch.
    displays.setModes.clear();
    // The last flag asks for exclusive mode, so no mode is set although 640 by 480 differs from
    // the current size. The start itself still fails for want of a window.
    EXPECT_FALSE(monitor->StartFullScreen({true, 640, 480, true}));
    EXPECT_TRUE(displays.setModes.empty());
}

} // namespace
