// The main window's start-up over the real layout: what InitUI wires (the
// log, the controller channels, help topics, cells bound to their mapping
// channels, labels, title and placement), the start-up event, and the
// preferences and GPU levels that change what it does.
#include "tests/ui/MainWindowFixture.h"

#include "tests/support/LogFile.h"

#include "control/ControlRoom.h"
#include "control/UIControllerSource.h"
#include "core/FourCC.h"
#include "core/Variable.h"
#include "effects/transitions/TransitionLibrary.h"
#include "engine/project/Bank.h"
#include "engine/EngineAdapter.h"
#include "engine/Preferences.h"
#include "engine/project/Project.h"
#include "ui/PVApplication.h"
#include "ui/shell/PVSplashScreen.h"
#include "ui/cells/VexCell.h"
#include "ui/window/VexDeckPreview.h"
#include "ui/controls/VexProgressBar.h"
#include "ui/controls/VexRotaryButton.h"
#include "ui/shell/VexSplashScreenWidget.h"
#include "ui/controls/VexToggleButton.h"

#include <wx/stattext.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Booting is left to each test instead of SetUp, so a test can choose its own command line, or
// start a program of its own as the last one does. The fixture supplies the frame pointer, the
// window lookup by name and the event pumping that the tests share.
struct MainWindowStart : MainWindowFixture {
    // Boots, then runs the start-up event.
    void BootAndStart(const std::vector<std::wstring>& arguments = {L"pavo"})
    {
        // A failed ASSERT leaves only this helper, not the test that called it. When several
        // failures are reported, the first one is the one to read.
        ASSERT_TRUE(Boot(arguments));
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(RunStartupEvent(true));
    }
};

} // namespace

TEST_F(MainWindowStart, InitUIWiresTheWholeWindowAndTheStartUpEventStartsTheEngine)
{
    BootAndStart();

    // The list fixes the order of the start-up steps, not just their presence. The texts are the
    // program's own, spelling included, so a reworded log line has to be changed here as well.
    EXPECT_EQ(InOrder(LogLines(LogFile()),
                      {"Creating window frame", "Loading Main UI Frame", "Restauring/Init Preferences",
                       "Initialize project", "Initialize effect library", "Initialize transition library",
                       "Initialize generator library", "Initialize UI Controller sources", "Looking for controller",
                       "Initialize deck cell mapping", "Initialize information zone", "Initialize bank selector",
                       "Initializing skinning", "Initializing tree browsers", "Initializing master effect list",
                       "Initializing cell panel", "Initializing display services", "Initializing Displayers",
                       "Firing engine", "Showing frame"}),
              testing::AssertionSuccess());

    // The names are gathered into one vector and compared as a whole, so a channel that is
    // missing, extra or registered in another order fails the test.
    std::vector<std::wstring> channels;
    IteratorPtr<UIControlChannel> it(frame->GetControllerSource()->CreateIterator());
    for (; !it->IsDone(); it->Next())
        channels.push_back(it->Current()->GetName());
    EXPECT_EQ(channels, (std::vector<std::wstring>{
                            L"ID_SLIDER", L"ID_DECKA_FX1", L"ID_DECKA_FX2", L"ID_DECKB_FX1", L"ID_DECKB_FX2",
                            L"ID_MASTER_FX1", L"ID_MASTER_FX2", L"ID_MASTER_MIX", L"ID_BRIGHTNESS_SLIDER",
                            L"ID_CONTRAST_SLIDER", L"ID_DECKA_MOVIESPEED", L"ID_DECKB_MOVIESPEED", L"ID_DECKA_LATCH",
                            L"ID_DECKB_LATCH", L"ID_DECKA_AUTO", L"ID_DECKB_AUTO", L"ID_DECKA_SYNC",
                            L"ID_DECKB_SYNC", L"ID_MASTER_FX_ON"}));

    const struct {
        const char* name;
        HelpTopic topic;
    } topics[] = {
        {"ID_DECKA_FX1", 5}, {"ID_DECKB_FX2", 5},         {"ID_MASTER_FX1", 33},     {"ID_MASTER_MIX", 34},
        {"ID_BRIGHTNESS_SLIDER", 6}, {"ID_CONTRAST_SLIDER", 7}, {"ID_DECKA_MOVIEPOS", 8}, {"ID_DECKB_MOVIESPEED", 9},
        {"ID_VOLUME_SLIDER", 8},   {"ID_DECKA_LATCH", 2},      {"ID_DECKB_AUTO", 3},     {"ID_DECKA_SYNC", 4},
        {"ID_CP_BLENDING_MIN", 22}, {"ID_CP_PLAYMODE_PONG", 29}, {"ID_PREVIEW", 10},     {"ID_DECKB_PREVIEW", 11},
    };
    for (const auto& t : topics) {
        SCOPED_TRACE(t.name);
        // No expected topic is 0, so a name that finds no control fails the comparison below as
        // well as the ADD_FAILURE.
        HelpTopic topic = 0;
        // The name is tried as one widget class after another, because the lookup gives null when
        // the window is not of the class asked for. A topic for a fifth kind of widget needs
        // another branch here.
        if (auto* knob = Window<VexRotaryButton>(t.name))
            topic = knob->GetTopic();
        else if (auto* bar = Window<VexProgressBar>(t.name))
            topic = bar->GetTopic();
        else if (auto* toggle = Window<VexToggleButton>(t.name))
            topic = toggle->GetTopic();
        else if (auto* preview = Window<VexDeckPreview>(t.name))
            topic = preview->GetTopic();
        else
            ADD_FAILURE() << "no such control";
        EXPECT_EQ(topic, t.topic);
    }
    EXPECT_NEAR(Window<VexProgressBar>("ID_VOLUME_SLIDER")->GetValue(), 0.25f, 1e-6);
    // With the preferences untouched the knob is enabled; the test that saves disableBrightness
    // expects the opposite from the same window.
    EXPECT_TRUE(Window("ID_BRIGHTNESS_SLIDER")->IsEnabled());

    // Nothing plays: every effect-parameter label says so.
    for (const char* name : {"ID_DECKA_FX1_NAME", "ID_DECKA_FX2_NAME", "ID_DECKB_FX1_NAME", "ID_DECKB_FX2_NAME",
                             "ID_MASTER_FX1_NAME", "ID_MASTER_FX2_NAME"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(Window<wxStaticText>(name), nullptr);
        EXPECT_EQ(Window<wxStaticText>(name)->GetLabel(), "--");
        EXPECT_FALSE(Window<wxStaticText>(name)->IsEnabled());
    }
    EXPECT_FALSE(Window("ID_DECKA_FX1")->IsEnabled());

    EXPECT_EQ(frame->GetTitle(), "Untitled - Sorvex Pavo 1.5");
    EXPECT_EQ(frame->GetRect(), wxRect(1, 10, 1010, 750));
    EXPECT_EQ(PVSplashScreen::GetInstance()->GetWidget()->GetLogLine(), L"Application initialized");

    // The start-up event: windowed into the master preview, engine running.
    EngineAdapter* engine = EngineAdapter::GetInstance();
    // The engine does not reach its running state within the start-up call, so events are pumped
    // until it does. Reading the state once here would depend on timing.
    EXPECT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }));
    EXPECT_FALSE(engine->IsFullScreen());
    EXPECT_TRUE(frame->GetTimer().IsRunning());

    // The brightness and contrast knobs reach the final effect at the first tick.
    Tick();
    Variable* brightness = ControlRoom::GetInstance()->FindVariable(MakeFourCC("FXF1"));
    ASSERT_NE(brightness, nullptr);
    EXPECT_FLOAT_EQ(brightness->GetValue(), 0.5f);
}

TEST_F(MainWindowStart, CellsFollowTheirMappingChannelsAndBanksSetTheBankChannel)
{
    BootAndStart();
    Project* project = Project::GetInstance();
    ControlRoom* room = ControlRoom::GetInstance();
    for (int deck = 0; deck < 2; ++deck)
        for (int i = 0; i < Bank::kCellCount; ++i) {
            // Widget names count from 1 and the bank's cells from 0: i = 0 on deck 0 gives
            // ID_DECKA_CELL1, which has to show GetCell(0).
            const std::string name = std::string(deck == 0 ? "ID_DECKA_CELL" : "ID_DECKB_CELL") + std::to_string(i + 1);
            SCOPED_TRACE(name);
            VexCell* cell = Window<VexCell>(name.c_str());
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->GetDeck(), deck);
            EXPECT_EQ(cell->GetCell(), project->GetDeckBank(deck).Get()->GetCell(i));
            EXPECT_NE(cell->GetDropTarget(), nullptr);
            // Widget and mapping channel share one name, so renaming a cell in the layout also
            // means renaming its channel.
            EXPECT_NE(room->FindChannel(wxString(name).ToStdWstring()), nullptr);
        }

    // Pressing the mapped button of deck B's fifth cell triggers it.
    Pavo::Cell* fifth = Window<VexCell>("ID_DECKB_CELL5")->GetCell();
    // The engine's cell is compared by pointer with the one this widget held before the press.
    // Deck B is deck index 1.
    room->FindChannel(L"ID_DECKB_CELL5")->SetValue(1.0f, true);
    Tick();
    EXPECT_EQ(EngineAdapter::GetInstance()->GetDeckCell(1), fifth);

    Channel* bankA = room->FindChannel(L"BANK_A");
    ASSERT_NE(bankA, nullptr);
    for (int n : {0, 5, 15}) {
        SCOPED_TRACE(n);
        Bank* bank = nullptr;
        // A fresh iterator stands on the first bank, so n steps lead to the bank with index n, and
        // n = 0 takes none.
        IteratorPtr<Bank> banks(project->CreateIterator());
        for (int i = 0; i < n; ++i)
            banks->Next();
        bank = banks->Current();
        frame->ShowBank(0, bank);
        // The channel is expected to hold the bank's index as sixteenths of 0.125: bank 5 gives 5
        // / 16 * 0.125 = 0.0390625 and bank 15 gives 0.1171875, so indexes 0 to 15 stay below
        // 0.125.
        EXPECT_FLOAT_EQ(bankA->GetValue(), n / 16.0f * 0.125f);
        EXPECT_EQ(Window<VexCell>("ID_DECKA_CELL9")->GetCell(), bank->GetCell(8));
    }

    // A new project: no widget keeps a cell of the old one.
    frame->ForgetProject();
    EXPECT_EQ(Window<VexCell>("ID_DECKA_CELL1")->GetCell(), nullptr);
    EXPECT_EQ(Window<VexCell>("ID_DECKB_CELL9")->GetCell(), nullptr);
}

TEST_F(MainWindowStart, DisableBrightnessDisablesBrightnessAndContrastFromTheStart)
{
    // This first boot is there to write the preference; the second one is what the test is about.
    BootAndStart();
    PreferencesData data = Preferences::GetInstance()->GetData();
    data.disableBrightness = true;
    Preferences::GetInstance()->SetData(data);
    ASSERT_TRUE(Preferences::GetInstance()->Save());
    // The fixture is taken down and set up by hand to boot twice in one test, and gtest's own
    // TearDown then closes the second boot. The preference is meant to reach that boot through the
    // file saved above.
    TearDown();
    SetUp();

    BootAndStart();
    EXPECT_FALSE(Window("ID_BRIGHTNESS_SLIDER")->IsEnabled());
    EXPECT_FALSE(Window("ID_CONTRAST_SLIDER")->IsEnabled());
    // A knob outside the pair stays enabled, which shows that the preference does not simply
    // disable the whole window.
    EXPECT_TRUE(Window("ID_SLIDER")->IsEnabled());
}

TEST_F(MainWindowStart, TransitionsThatTheLibraryRefusesDoNotEndStartUp)
{
    // At level 0 the two exponential fades need more than the card has.
    BootAndStart({L"pavo", L"-forcelevel", L"0"});
    // Five is what remains after both refusals, so adding a transition that level 0 accepts
    // changes this number.
    EXPECT_EQ(TransitionLibrary::GetInstance()->GetCount(), 5);
    EXPECT_TRUE(PumpUntil([] { return EngineAdapter::GetInstance()->GetState() == EngineStateRunning; }));
}

TEST_F(MainWindowStart, BootAppMakesTheMainWindowWhenNoViewIsGiven)
{
    BootOptions options;
    options.logTarget = [] { return new wxLogStderr; };
    options.resourceFolder = wxString::FromUTF8(RunFolder()).ToStdWstring();
    // The program is made here from plain BootOptions instead of through the fixture's Boot, since
    // the options without a view are what is being tested.
    ScopedTestApp<BootApp> plain(options);
    ASSERT_TRUE(plain->Start({L"pavo"}));
    frame = dynamic_cast<MyFrame*>(PVApplication::GetInstance()->GetFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsInitialised());
    // The answer is lined up before any events are pumped, so a start-up dialog opened by them
    // would not wait for a user.
    ScriptedModalHook startup;
    startup.Answer(XRCID("ID_STARTUP_NEW"));
    // Destroying a top-level window only queues its deletion. The pointer is cleared at once so
    // that nothing later uses it, and PumpPending lets the deletion happen before OnExit.
    frame->Destroy();
    frame = nullptr;
    PumpPending();
    plain->OnExit();
}
