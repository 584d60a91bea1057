// Where the mix starts: every on-screen control that is a controller channel
// shows the value that the engine reads from its variable or mapping channel,
// and both are the value the control starts at (the final effect's brightness
// and contrast where "Contrast" leaves the mix alone, the speeds at normal
// speed, the switches off). So they stay after a project is opened, full
// screen on and off, the preferences applied and the engine restarted; and
// so they start with the dedicated controller plugged in, whose class of the
// mapping file is read instead.
#include "tests/ui/MainWindowFixture.h"

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "core/FourCC.h"
#include "core/Variable.h"
#include "engine/EngineAdapter.h"
#include "tests/support/ScriptedController.h"
#include "tests/support/ScriptedModalHook.h"
#include "ui/controls/VexMixerSlider.h"
#include "ui/controls/VexRotaryButton.h"
#include "ui/controls/VexSpeedBar.h"
#include "ui/controls/VexToggleButton.h"
#include "ui/window/VexEffectSelect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// What reads the control: the engine's variable of that id, or the mapping
// channel of that name.
struct StartRow {
    const char* control;
    const char* variable;
    const wchar_t* channel;
    float start;
};

const StartRow kStartRows[] = {
    {"ID_SLIDER", "MXAB", nullptr, 0.5f},
    {"ID_DECKA_FX1", "FXA1", nullptr, 0.5f},
    {"ID_DECKA_FX2", "FXA2", nullptr, 0.5f},
    {"ID_DECKB_FX1", "FXB1", nullptr, 0.5f},
    {"ID_DECKB_FX2", "FXB2", nullptr, 0.5f},
    {"ID_MASTER_FX1", "FXM1", nullptr, 0.5f},
    {"ID_MASTER_FX2", "FXM2", nullptr, 0.5f},
    {"ID_MASTER_MIX", "FXMM", nullptr, 0.5f},
    {"ID_BRIGHTNESS_SLIDER", "FXF1", nullptr, 0.5f},
    {"ID_CONTRAST_SLIDER", "FXF2", nullptr, 0.0f},
    {"ID_DECKA_MOVIESPEED", "SPDA", nullptr, 0.75f},
    {"ID_DECKB_MOVIESPEED", "SPDB", nullptr, 0.75f},
    {"ID_DECKA_LATCH", nullptr, L"LATCH_A", 0.0f},
    {"ID_DECKB_LATCH", nullptr, L"LATCH_B", 0.0f},
    {"ID_DECKA_AUTO", nullptr, L"AUTOMATION_A", 0.0f},
    {"ID_DECKB_AUTO", nullptr, L"AUTOMATION_B", 0.0f},
    {"ID_DECKA_SYNC", nullptr, L"SYNCHRO_A", 0.0f},
    {"ID_DECKB_SYNC", nullptr, L"SYNCHRO_B", 0.0f},
    {"ID_MASTER_FX_ON", nullptr, L"MASTER_FX", 0.0f},
    {"ID_CHOICE", nullptr, L"FXM_SELECT", 0.0f},
};

// Knob positions are whole hundredths of the value.
constexpr float kShownTolerance = 0.01f;

// Only keeps a broken display from hanging the test.
constexpr std::chrono::seconds kBound(60);

struct StartValues : MainWindowFixture {
    // The value the control shows: its knob, thumb or switch, or the place
    // of the selected entry in the master effect's list; NaN when the
    // control is not of a kind the table knows.
    float Shown(const char* name) const
    {
        wxWindow* window = Window(name);
        if (auto* knob = dynamic_cast<VexRotaryButton*>(window))
            return knob->GetPosition() / 100.0f;
        if (auto* slider = dynamic_cast<VexMixerSlider*>(window))
            return slider->GetThumbValue();
        if (auto* speed = dynamic_cast<VexSpeedBar*>(window))
            return speed->GetShownValue();
        if (auto* toggle = dynamic_cast<VexToggleButton*>(window))
            return toggle->GetState() ? 1.0f : 0.0f;
        if (auto* choice = dynamic_cast<VexEffectSelect*>(window))
            return choice->GetCount() > 1 ? float(choice->GetSelection()) / float(choice->GetCount() - 1) : 0.0f;
        return std::nanf("");
    }
    // The value the engine reads for the control; NaN when there is nothing.
    static float Read(const StartRow& row)
    {
        ControlRoom* room = ControlRoom::GetInstance();
        if (row.variable) {
            const char* id = row.variable;
            const char text[5] = {id[0], id[1], id[2], id[3], 0};
            const Variable* variable = room->FindVariable(MakeFourCC(text));
            return variable ? variable->GetValue() : std::nanf("");
        }
        const Channel* channel = room->FindChannel(row.channel);
        return channel ? channel->GetValue() : std::nanf("");
    }
    // Every row whose control, variable or start disagree, one per line.
    std::string Disagreements() const
    {
        std::ostringstream out;
        for (const StartRow& row : kStartRows) {
            const float shown = Shown(row.control), read = Read(row);
            if (!(std::fabs(read - row.start) < 1e-6f) || !(std::fabs(shown - read) <= kShownTolerance))
                out << "\n  " << row.control << ": shows " << shown << ", the engine reads " << read
                    << ", starts at " << row.start;
        }
        return out.str();
    }
    ::testing::AssertionResult AllAgree(const char* when)
    {
        const std::string wrong = Disagreements();
        if (wrong.empty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << when << ":" << wrong;
    }
    // A few ticks with the toolkit's events between them: marked channels
    // are flushed and the render thread's write-backs reach their controls.
    void Ticks(int count = 3)
    {
        for (int i = 0; i < count; ++i) {
            PumpPending();
            Tick();
        }
    }
    bool Running()
    {
        EngineAdapter* engine = EngineAdapter::GetInstance();
        return PumpUntil([&] { return engine->GetState() == EngineStateRunning; }, kBound);
    }
    void Command(const char* name)
    {
        wxCommandEvent event(wxEVT_MENU, XRCID(name));
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }
    // The output mode changed from the Output menu, and the engine running again.
    ::testing::AssertionResult FullScreen(bool on)
    {
        Command("ID_MENU_FULLSCREEN");
        frame->GetTimer().Stop();
        if (!Running())
            return ::testing::AssertionFailure() << "the engine does not run again";
        if (EngineAdapter::GetInstance()->IsFullScreen() != on)
            return ::testing::AssertionFailure() << "full screen is not " << (on ? "on" : "off");
        return ::testing::AssertionSuccess();
    }
};

// The controller goes only after the exit handler has closed its ports.
struct StartValuesWithController : StartValues {
    ScriptedController pads;
};

} // namespace

TEST_F(StartValues, EveryControlShowsWhatTheEngineReadsFromTheStartOnAndAfterwards)
{
    ASSERT_TRUE(Boot({L"pavo"}));
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(RunStartupEvent());
    ASSERT_TRUE(Running());
    Ticks();
    EXPECT_TRUE(AllAgree("at the start"));

    frame->OpenProjectFile(DemoProject());
    ASSERT_TRUE(TickUntil([&] { return !frame->IsLoadPending() && !frame->GetLongCommand(); }, kBound));
    ASSERT_TRUE(Running());
    Ticks();
    EXPECT_TRUE(AllAgree("with the demo opened"));

    ASSERT_TRUE(FullScreen(true));
    Ticks();
    EXPECT_TRUE(AllAgree("full screen"));
    ASSERT_TRUE(FullScreen(false));
    Ticks();
    EXPECT_TRUE(AllAgree("full screen and back"));

    {
        ScriptedModalHook hook;
        hook.Answer([](wxDialog& dialog) {
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            ok.SetEventObject(dialog.FindWindow(wxID_OK));
            dialog.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
            return dialog.GetReturnCode();
        });
        Command("ID_PREFERENCE_MENU");
        EXPECT_EQ(hook.Titles(), std::vector<std::string>{"Preferences"});
    }
    ASSERT_TRUE(Running());
    Ticks();
    EXPECT_TRUE(AllAgree("the preferences applied"));

    frame->ChangeEngine([] { return true; });
    ASSERT_TRUE(Running());
    Ticks();
    EXPECT_TRUE(AllAgree("the engine restarted"));
}

// Plugged in before the start, the controller's class of the mapping gives
// its knobs and faders the same start as the keyboard's class.
TEST_F(StartValuesWithController, EveryControlStartsAsWithoutIt)
{
    ASSERT_TRUE(pads.IsInstalled());
    afterServices = [&] { pads.InstallFinder(); };
    ASSERT_TRUE(Boot({L"pavo"}));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(ControlRoom::GetInstance()->GetStager(), nullptr) << "the controller was not found";
    ASSERT_TRUE(RunStartupEvent());
    ASSERT_TRUE(Running());
    Ticks();
    EXPECT_TRUE(AllAgree("at the start"));
}
