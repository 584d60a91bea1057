// The demo's background, the Slides folder, as the whole program plays it on
// a fake clock: each slide stands for the slide-show time in full screen and
// after it, however long the program ran before, since the engine's clock
// starts again with each full-screen change.
#include "tests/ui/MainWindowFixture.h"

#include "engine/EngineAdapter.h"
#include "engine/Preferences.h"
#include "sources/stills/FolderPlayer.h"
#include "tests/support/FakeOutputMonitors.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/RecordingTrace.h"
#include "ui/PVApplication.h"

#include <wx/xrc/xmlres.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using Shown = std::vector<std::pair<std::wstring, double>>;

struct BackgroundSlides : MainWindowFixture {
    void StartUp()
    {
        ASSERT_NO_FATAL_FAILURE(StartUpOnFakeClock());
        EngineAdapter* engine = EngineAdapter::GetInstance();
        ASSERT_TRUE(TickUntil([&] { return !frame->GetLongCommand(); }));
        // The demo's slides behind the decks, as the program's first run has
        // them, chosen as the preferences dialog does.
        PreferencesData data = Preferences::GetInstance()->GetData();
        data.background = Wide(RunFolder() + "/Demo/Slides");
        Preferences::GetInstance()->SetData(data);
        PVApplication::GetInstance()->SetBackground(data.background.c_str());
        ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }));
        folder = dynamic_cast<FolderPlayer*>(engine->GetBackground());
        ASSERT_NE(folder, nullptr);
    }
    void Command(const char* name)
    {
        wxCommandEvent event(wxEVT_MENU, XRCID(name));
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }
    void WaitUntilRunning()
    {
        EngineAdapter* engine = EngineAdapter::GetInstance();
        ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }));
        frame->GetTimer().Stop();
    }
    // The slides the folder has shown so far, a restart's showing the same one
    // again left out.
    std::vector<std::wstring> Slides() const
    {
        const std::wstring prefix = L"Triggering: ";
        std::vector<std::wstring> slides;
        for (const std::wstring& line : trace->DebugLines()) {
            if (line.rfind(prefix, 0) != 0)
                continue;
            const std::wstring name = line.substr(line.find_last_of(L'/') + 1);
            if (slides.empty() || slides.back() != name)
                slides.push_back(name);
        }
        return slides;
    }
    // Moves the clock on and waits until the engine has stepped the
    // background at the new time, on a machine where a slide loads in no
    // time; the engine's time of that step.
    double Step(std::uint32_t ms)
    {
        folder->WaitForLoadAhead();
        const double before = folder->GetLastTickTime();
        (*clock)->Advance(ms);
        const auto stepped = [&] {
            const double t = folder->GetLastTickTime();
            return !std::isnan(t) && t != before;
        };
        EXPECT_TRUE(PumpUntil(stepped));
        return folder->GetLastTickTime();
    }
    // Steps the clock 100 ms at a time for that long; the slide shown at the
    // first step and each new one, with the engine's time of the step that
    // showed it.
    Shown Watch(double seconds)
    {
        Shown shown;
        for (int step = 0; step * 0.1 < seconds; ++step) {
            const double t = Step(100);
            const std::vector<std::wstring> slides = Slides();
            if (!slides.empty() && (shown.empty() || shown.back().first != slides.back()))
                shown.emplace_back(slides.back(), t);
        }
        return shown;
    }
    // From the engine's start (its time 0) each slide of the watch stood for
    // the three seconds of the preference's default. A change may be seen a
    // step late (the frame that made it may still run as the test looks), and
    // the engine's time of a step may fall a hair short of the clock's.
    static void ExpectTurns(const Shown& shown, int turns)
    {
        ASSERT_EQ(shown.size(), std::size_t(turns + 1));
        for (std::size_t i = 1; i < shown.size(); ++i) {
            EXPECT_GE(shown[i].second, 3.0 * double(i) - 0.01) << i;
            EXPECT_LE(shown[i].second, 3.0 * double(i) + 0.21) << i;
            EXPECT_NE(shown[i].first, shown[i - 1].first) << i;
        }
    }

    FolderPlayer* folder = nullptr; // the engine's background
};

} // namespace

TEST_F(BackgroundSlides, TheSlidesGoRoundAtTheirPeriodInFullScreenAndAfterIt)
{
    ASSERT_NO_FATAL_FAILURE(StartUp());
    FakeOutputMonitors monitors(1);
    // Ten minutes into the run, as on stage.
    (*clock)->Advance(600000);
    Step(100);

    PreferencesData data = Preferences::GetInstance()->GetData();
    data.selectedMonitor = L"1- Fake 1";
    Preferences::GetInstance()->SetData(data);
    Command("ID_MENU_FULLSCREEN");
    ASSERT_TRUE(EngineAdapter::GetInstance()->IsFullScreen());
    WaitUntilRunning();
    ASSERT_EQ(EngineAdapter::GetInstance()->GetBackground(), folder) << "the same folder plays on";
    {
        SCOPED_TRACE("full screen");
        ExpectTurns(Watch(9.5), 3);
    }

    // Escape leaves full screen.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(frame);
    frame->ProcessWindowEvent(escape);
    ASSERT_FALSE(EngineAdapter::GetInstance()->IsFullScreen());
    WaitUntilRunning();
    {
        SCOPED_TRACE("back in the window");
        ExpectTurns(Watch(9.5), 3);
    }
    EngineAdapter::GetInstance()->Stop();
}
