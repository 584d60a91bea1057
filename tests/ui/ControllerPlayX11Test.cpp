// The whole program played from the dedicated controller: the controller is
// plugged in (on the MIDI loopback back end) before the real start-up, which
// finds it, reads the shipped mapping file's class for it and greets it; then
// its pads, latch, bank, crossfader, effect and master controls play a project
// of solid colours, seen in the window and in the master preview, and every
// change comes back to the controller's LEDs and displays on the next tick.
// The tests tick by hand, with the toolkit's events in between.
#include "tests/ui/MainWindowFixture.h"

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "control/TempoService.h"
#include "control/midi/ControllerIdentity.h"
#include "control/midi/DravonStager.h"
#include "core/FourCC.h"
#include "core/Variable.h"
#include "effects/Effect.h"
#include "engine/project/Bank.h"
#include "engine/EngineAdapter.h"
#include "engine/project/Project.h"
#include "gpu/display/DisplayerService.h"
#include "tests/support/FakeTempoSource.h"
#include "tests/support/LogFile.h"
#include "tests/support/MixProjectFiles.h"
#include "tests/support/ScriptedController.h"
#include "ui/cells/VexBankWidget.h"
#include "ui/cells/VexCell.h"
#include "ui/window/VexEffectSelect.h"
#include "ui/controls/VexToggleButton.h"

#include <wx/stattext.h>
#include <wx/statusbr.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

// Last: Xlib's macros clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace {

using Bytes = ScriptedController::Bytes;

// The shipped mapping's notes and controllers of the "Dravon Stager" class.
constexpr int kPadA1 = 10;          // ID_DECKA_CELL1 .. CELL9: notes 10 to 18
constexpr int kPadB1 = 20;          // ID_DECKB_CELL1 .. CELL9: notes 20 to 28
constexpr int kLatchA = 32;         // LATCH_A, a toggle; LATCH_B is 33
constexpr int kAutoA = 34;          // AUTOMATION_A, a toggle; AUTOMATION_B is 35
constexpr int kSyncA = 36;          // SYNCHRO_A, a toggle; SYNCHRO_B is 37
constexpr int kInstaBlack = 38;     // INSTA_BLACK, held
constexpr int kMasterFx = 39;       // MASTER_FX, a toggle
constexpr int kCrossfader = 7;      // BLEND_CC
constexpr int kDeckAFx1 = 16;       // FXA_CC_1; FXA_CC_2 is 17
constexpr int kMasterSelect = 25;   // FXM_SELECT
constexpr int kBankA = 27;          // BANK_A

// The project's colours: bank 0 is deck A's, bank 1 deck B's.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;
constexpr std::uint32_t kBlack = 0x000000;

// The three messages of a feedback burst (payloads behind the header): the
// LED bytes L1 to L8, the value display showing a number (or blank), and the
// text display.
Bytes LedMessage(std::initializer_list<std::uint8_t> leds)
{
    Bytes m{0x03, 0x00, 0x08};
    m.insert(m.end(), leds);
    return m;
}

Bytes ValueMessage(std::optional<int> number)
{
    static constexpr std::uint8_t kSegments[10][2] = {
        {0x0A, 0x1B}, {0x0A, 0x00}, {0x02, 0x1D}, {0x0A, 0x15}, {0x0A, 0x06},
        {0x08, 0x17}, {0x08, 0x1F}, {0x0A, 0x01}, {0x0A, 0x1F}, {0x0A, 0x17},
    };
    Bytes m(67, 0);
    m[0] = 0x02;
    m[2] = 0x40;
    m[49] = 0x01;
    m[57] = 0x01;
    if (number) {
        m[62] = kSegments[*number % 10][0];
        m[63] = kSegments[*number % 10][1];
        m[64] = kSegments[*number / 10][0];
        m[65] = kSegments[*number / 10][1];
    }
    return m;
}

Bytes TextMessage(const std::string& eight)
{
    Bytes m{0x01, 0x00, 0x08};
    m.insert(m.end(), eight.begin(), eight.end());
    m.resize(11, ' ');
    return m;
}

std::vector<Bytes> Burst(std::initializer_list<std::uint8_t> leds, std::optional<int> number = std::nullopt,
                         const std::string& text = "")
{
    return {LedMessage(leds), ValueMessage(number), TextMessage(text)};
}

std::string Hex(const std::vector<Bytes>& messages)
{
    std::string out;
    char byte[4];
    for (const Bytes& m : messages) {
        out += "\n ";
        for (std::uint8_t b : m) {
            std::snprintf(byte, sizeof byte, " %02X", b);
            out += byte;
        }
    }
    return out.empty() ? "\n  (nothing)" : out;
}

// Each colour component within the tolerance.
bool Near(unsigned long pixel, std::uint32_t colour, int tolerance = 24)
{
    for (int shift : {16, 8, 0})
        if (std::abs(int(pixel >> shift & 0xFF) - int(colour >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

// Only keeps a broken display from hanging the test: a sanitized build starts
// the engine slowly.
constexpr std::chrono::seconds kBound(60);

struct ControllerPlay : MainWindowFixture {
    // Boots the program on the project with the controller plugged in and
    // waits until the project plays; the feedback that the mapping's
    // defaults cause at the first ticks has gone out by then. The beat is
    // then held still: every few beats the automation refreshes the
    // feedback, and a beat that the test tone or the clock brought between
    // a test's ticks would send a burst of its own.
    void StartUp()
    {
        MixProject project;
        project.Cell(0, 0).path = StillOf(File(""), "red", kRed);
        project.Cell(0, 1).path = StillOf(File(""), "green", kGreen);
        project.Cell(0, 1).effect = "Motion Blur";
        project.Cell(1, 0).path = StillOf(File(""), "blue", kBlue);
        project.Cell(2, 0).path = StillOf(File(""), "yellow", kYellow);
        ASSERT_TRUE(project.Write(File("set.pavo")));
        // No background: what the decks do not cover is black.
        std::filesystem::create_directories(ConfigFolder() + "/Pavo");
        ASSERT_TRUE(WriteMixPreferences(PreferencesFile(), {{"BACKGROUND", ""}}));

        ASSERT_TRUE(pads.IsInstalled());
        afterServices = [this] { pads.InstallFinder(); };
        ASSERT_TRUE(Boot({L"pavo", Wide(File("set.pavo"))}));
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(RunStartupEvent());
        ASSERT_TRUE(TickUntil([&] { return !frame->IsLoadPending() && !frame->GetLongCommand(); }, kBound));
        engine = EngineAdapter::GetInstance();
        ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }, kBound));
        noBeat.beat = false;
        TempoService::GetInstance()->SetTempoSource(&noBeat);
        Ticks(3);
        pads.ClearSent();
    }
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            PumpPending();
            Tick();
        }
    }
    // Feeds the bytes to the program's input and runs the tick that takes
    // them; a tick before lets out the feedback of earlier changes.
    void Play(const std::function<void()>& feed)
    {
        Ticks(1);
        pads.ClearSent();
        feed();
        pads.Drain();
        Ticks(1);
    }
    // What the tick after Play sent back: nothing came in Play's own tick.
    std::vector<Bytes> NextTickFeedback()
    {
        EXPECT_EQ(pads.Payloads(), std::vector<Bytes>{}) << "sent in the tick that took the input";
        Ticks(1);
        return pads.Payloads();
    }
    Pavo::Cell* ShownCell(int deck, int index) const
    {
        return Project::GetInstance()->GetDeckBank(deck).Get()->GetCell(index);
    }
    // Waits until the master preview, which is the windowed output, shows
    // the colour at its centre.
    ::testing::AssertionResult OutputShows(std::uint32_t colour)
    {
        wxWindow* output = Window("ID_PREVIEW");
        if (!output)
            return ::testing::AssertionFailure() << "no master preview";
        unsigned long shown = 0;
        const bool seen = PumpUntil(
            [&] {
                Tick();
                const wxSize size = output->GetClientSize();
                shown = ShownPixel(output, size.x / 2, size.y / 2);
                return Near(shown, colour);
            },
            kBound);
        if (seen)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the output shows " << std::hex << shown << ", not " << colour;
    }
    // Waits until the engine has drawn two more frames into the master
    // preview: the second began after anything posted before the wait.
    ::testing::AssertionResult FramesPass()
    {
        std::shared_ptr<PreviewWindow> preview = DisplayerService::GetInstance()->GetPreview(0);
        if (!preview)
            return ::testing::AssertionFailure() << "no master preview";
        const int paints = preview->GetPaintCount();
        if (PumpUntil([&] { return preview->GetPaintCount() >= paints + 2; }, kBound))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the engine draws no frames";
    }
    static float VariableValue(FourCC id) { return ControlRoom::GetInstance()->FindVariable(id)->GetValue(); }
    Channel* Mapped(const wchar_t* name) const { return ControlRoom::GetInstance()->FindChannel(name); }

    ScriptedController pads;
    // Read by the render thread too: set before it is attached, and gone
    // only after the exit handler has stopped the engine.
    FakeTempoSource noBeat;
    EngineAdapter* engine = nullptr;
};

} // namespace

TEST_F(ControllerPlay, FoundAtStartUpItIsGreetedAndShownAsConnected)
{
    // Sent while the program starts: detection's request, then the
    // controller's own service asks for the firmware and sends its greeting.
    ScriptedController& controller = pads;
    ASSERT_TRUE(controller.IsInstalled());
    afterServices = [&] { controller.InstallFinder(); };
    ASSERT_TRUE(Boot({L"pavo"}));
    const Bytes request{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    EXPECT_EQ(pads.Payloads(), (std::vector<Bytes>{request, request, {0x60, 0x00, 0x04, 0x01, 0x01, 0x01, 0x00}}))
        << Hex(pads.Payloads());
    EXPECT_TRUE(InOrder(LogLines(LogFile()), {"Looking for controller", "Opened midi interface:Dravon Stager",
                                              "Found mapping for Dravon Stager", "Using output device Dravon Stager"}));
    ASSERT_TRUE(RunStartupEvent());

    DravonStager* stager = ControlRoom::GetInstance()->GetStager();
    ASSERT_NE(stager, nullptr);
    EXPECT_FLOAT_EQ(stager->GetFirmwareVersion(), 12.34f);
    Tick();
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0).rfind("controller connected, ", 0), 0u)
        << frame->GetStatusBar()->GetStatusText(0).utf8_string();

    // The preferences show the controller and its firmware.
    ScriptedModalHook preferences;
    std::string state, firmware;
    preferences.Answer([&](wxDialog& dialog) {
        if (auto* label = dynamic_cast<wxStaticText*>(dialog.FindWindow(XRCID("ID_PREFS_CTRL_STATUS"))))
            state = label->GetLabel().utf8_string();
        if (auto* label = dynamic_cast<wxStaticText*>(dialog.FindWindow(XRCID("ID_PREFS_CTRL_FIRMWARE"))))
            firmware = label->GetLabel().utf8_string();
        return wxID_CANCEL;
    });
    wxCommandEvent open(wxEVT_MENU, XRCID("ID_PREFERENCE_MENU"));
    frame->GetEventHandler()->ProcessEvent(open);
    EXPECT_EQ(state, "connected");
    EXPECT_EQ(firmware, "12.34");
}

TEST_F(ControllerPlay, PadsPlayTheirDecksCellsWhileHeldAndForGoodWhenLatched)
{
    StartUp();
    const struct {
        const char* name;
        int deck, pad, latch, crossfader;
        std::uint32_t colour;
        std::initializer_list<std::uint8_t> idle, playing, latched, latchedPlaying;
    } decks[] = {
        {"deck A", 0, kPadA1, kLatchA, 0, kRed, {0, 0, 0, 0, 0, 0, 0, 0x08}, {0x08, 0, 0, 0, 0, 0, 0, 0x08},
         {0x01, 0, 0, 0, 0, 0, 0, 0x08}, {0x09, 0, 0, 0, 0, 0, 0, 0x08}},
        {"deck B", 1, kPadB1, kLatchA + 1, 127, kBlue, {0, 0, 0, 0, 0, 0, 0, 0x08}, {0, 0, 0, 0, 0x08, 0, 0, 0x08},
         {0, 0, 0, 0, 0x01, 0, 0, 0x08}, {0, 0, 0, 0, 0x09, 0, 0, 0x08}},
    };
    for (const auto& d : decks) {
        SCOPED_TRACE(d.name);
        Pavo::Cell* cell = ShownCell(d.deck, 0);
        VexCell* widget = Window<VexCell>(d.deck == 0 ? "ID_DECKA_CELL1" : "ID_DECKB_CELL1");
        auto* latchButton = Window<VexToggleButton>(d.deck == 0 ? "ID_DECKA_LATCH" : "ID_DECKB_LATCH");
        ASSERT_NE(widget, nullptr);
        ASSERT_NE(latchButton, nullptr);
        Play([&] { pads.Turn(kCrossfader, d.crossfader); });
        Ticks(1);

        // Held: the cell plays from the press to the release.
        Play([&] { pads.Press(d.pad); });
        EXPECT_EQ(engine->GetDeckCell(d.deck), cell);
        EXPECT_EQ(NextTickFeedback(), Burst(d.playing)) << Hex(pads.Payloads());
        EXPECT_TRUE(OutputShows(d.colour));
        EXPECT_TRUE(PumpUntil([&] { return ShownPixel(widget, 0, widget->GetClientSize().y / 2) == 0xFF0000; }))
            << "the playing cell has no red frame";
        Play([&] { pads.Release(d.pad); });
        EXPECT_EQ(engine->GetDeckCell(d.deck), nullptr);
        EXPECT_EQ(NextTickFeedback(), Burst(d.idle)) << Hex(pads.Payloads());
        EXPECT_TRUE(OutputShows(kBlack));

        // Latched: the button toggles at each press, and the on-screen latch follows.
        Play([&] { pads.Press(d.latch); });
        EXPECT_TRUE(latchButton->GetState());
        EXPECT_EQ(NextTickFeedback(), Burst(d.latched)) << Hex(pads.Payloads());
        Play([&] { pads.Release(d.latch); });
        EXPECT_EQ(NextTickFeedback(), std::vector<Bytes>{}) << "the latch's release changed something";
        Play([&] { pads.Press(d.pad); });
        EXPECT_EQ(NextTickFeedback(), Burst(d.latchedPlaying)) << Hex(pads.Payloads());
        Play([&] { pads.Release(d.pad); });
        EXPECT_EQ(engine->GetDeckCell(d.deck), cell) << "the release stopped a latched deck";
        EXPECT_EQ(NextTickFeedback(), Burst(d.latchedPlaying)) << Hex(pads.Payloads());
        EXPECT_TRUE(OutputShows(d.colour));

        Play([&] { pads.Press(d.latch); });
        EXPECT_FALSE(latchButton->GetState());
        EXPECT_EQ(NextTickFeedback(), Burst(d.playing)) << Hex(pads.Payloads());
        Play([&] { pads.Release(d.latch); });
        PVApplication::GetInstance()->StopDeck(d.deck);
        Ticks(2);
    }
}

TEST_F(ControllerPlay, AutomationAndSyncButtonsToggleWithTheirOnScreenButtonsAndLeds)
{
    StartUp();
    const struct {
        const char* button;
        int note;
        std::initializer_list<std::uint8_t> lit;
    } buttons[] = {
        {"ID_DECKA_AUTO", kAutoA, {0x02, 0, 0, 0, 0, 0, 0, 0x08}},
        {"ID_DECKB_AUTO", kAutoA + 1, {0, 0, 0, 0, 0x02, 0, 0, 0x08}},
        {"ID_DECKA_SYNC", kSyncA, {0x04, 0, 0, 0, 0, 0, 0, 0x08}},
        {"ID_DECKB_SYNC", kSyncA + 1, {0, 0, 0, 0, 0x04, 0, 0, 0x08}},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button);
        auto* onScreen = Window<VexToggleButton>(b.button);
        ASSERT_NE(onScreen, nullptr);
        Play([&] { pads.Press(b.note); });
        EXPECT_TRUE(onScreen->GetState());
        EXPECT_EQ(NextTickFeedback(), Burst(b.lit)) << Hex(pads.Payloads());
        Play([&] {
            pads.Release(b.note);
            pads.Press(b.note);
        });
        EXPECT_FALSE(onScreen->GetState());
        EXPECT_EQ(NextTickFeedback(), Burst({0, 0, 0, 0, 0, 0, 0, 0x08})) << Hex(pads.Payloads());
        Play([&] { pads.Release(b.note); });
    }
}

TEST_F(ControllerPlay, BankCrossfaderAndEffectKnobsMoveTheMix)
{
    StartUp();
    // Deck A's second cell has "Motion Blur", whose parameters the knobs move
    // and whose names the text display shows (cut to seven letters and a point).
    Play([&] { pads.Press(kPadA1 + 1); });
    EXPECT_EQ(NextTickFeedback(), Burst({0, 0x01, 0, 0, 0, 0, 0, 0x08})) << Hex(pads.Payloads());
    auto* label = Window<wxStaticText>("ID_DECKA_FX1_NAME");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), "Blur level");
    // The engine gives the knobs the cell's own parameters when it starts the
    // cell; the knobs are turned after that.
    EXPECT_TRUE(OutputShows(kGreen));
    const struct {
        int controller, value;
        FourCC variable;
        const char* knob;
        int shown;
        const char* text;
    } knobs[] = {
        {kDeckAFx1, 127, MakeFourCC("FXA1"), "ID_DECKA_FX1", 99, "Blur le."},
        {kDeckAFx1 + 1, 64, MakeFourCC("FXA2"), "ID_DECKA_FX2", 49, "Burn"},
        {kDeckAFx1, 0, MakeFourCC("FXA1"), "ID_DECKA_FX1", 0, "Blur le."},
    };
    for (const auto& k : knobs) {
        SCOPED_TRACE(k.knob);
        Play([&] { pads.Turn(k.controller, k.value); });
        EXPECT_FLOAT_EQ(VariableValue(k.variable), k.value / 127.0f);
        auto* knob = Window<VexChannelControl>(k.knob);
        ASSERT_NE(knob, nullptr);
        EXPECT_FLOAT_EQ(knob->GetValue(), k.value / 127.0f) << "the on-screen knob did not follow";
        EXPECT_EQ(NextTickFeedback(), Burst({0, 0x01, 0, 0, 0, 0, 0, 0x08}, k.shown, k.text)) << Hex(pads.Payloads());
    }
    Play([&] { pads.Release(kPadA1 + 1); });
    EXPECT_EQ(engine->GetDeckCell(0), nullptr);

    // The crossfader: deck A red, deck B blue, each held; the on-screen
    // crossfader and the mix variable follow the controller's fader.
    Play([&] {
        pads.Press(kPadA1);
        pads.Press(kPadB1);
    });
    Ticks(1);
    Channel* slider = Mapped(L"BLEND_UI");
    ASSERT_NE(slider, nullptr);
    for (const auto& [value, colour] : {std::pair{0, kRed}, std::pair{127, kBlue}, std::pair{0, kRed}}) {
        SCOPED_TRACE(value);
        Play([&] { pads.Turn(kCrossfader, value); });
        EXPECT_FLOAT_EQ(VariableValue(MakeFourCC("MXAB")), value / 127.0f);
        EXPECT_FLOAT_EQ(slider->GetValue(), value / 127.0f);
        EXPECT_EQ(NextTickFeedback(), Burst({0x08, 0, 0, 0, 0x08, 0, 0, 0x08})) << Hex(pads.Payloads());
        EXPECT_TRUE(OutputShows(colour));
    }
    Play([&] {
        pads.Release(kPadA1);
        pads.Release(kPadB1);
    });

    // The bank control: deck A shows the third bank, whose first cell the pad
    // then plays; the cell widgets and the on-screen bank digits follow.
    Play([&] { pads.Turn(kBankA, 2); });
    Bank* third = Project::GetInstance()->GetDeckBank(0).Get();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetIndex(), 2);
    EXPECT_EQ(Window<VexCell>("ID_DECKA_CELL1")->GetCell(), third->GetCell(0));
    auto* digits = Window<VexBankWidget>("ID_DECKA_BANK");
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(digits->GetSelector().GetShownBank(), third);
    EXPECT_EQ(NextTickFeedback(), Burst({0, 0, 0, 0, 0, 0, 0, 0x08})) << Hex(pads.Payloads());
    Play([&] { pads.Press(kPadA1); });
    EXPECT_EQ(engine->GetDeckCell(0), third->GetCell(0));
    EXPECT_TRUE(OutputShows(kYellow));
    Play([&] { pads.Release(kPadA1); });
}

TEST_F(ControllerPlay, MasterEffectSwitchAndSelectorAndInstantBlack)
{
    StartUp();
    auto* selector = Window<VexEffectSelect>("ID_CHOICE");
    ASSERT_NE(selector, nullptr);
    EXPECT_FALSE(selector->IsEnabled()) << "the master section is on before its switch";

    Play([&] { pads.Press(kMasterFx); });
    EXPECT_TRUE(selector->IsEnabled());
    EXPECT_EQ(NextTickFeedback(), Burst({0, 0, 0, 0x04, 0, 0, 0, 0x08})) << Hex(pads.Payloads());
    Play([&] { pads.Release(kMasterFx); });
    Ticks(1);

    // The selector's control picks an effect by its place in the list.
    const int entries = int(selector->GetCount());
    const int mirror = selector->FindString("Mirror");
    ASSERT_GT(mirror, 0);
    int value = 0;
    while (value < 127 && int(value / 127.0f * entries) != mirror)
        ++value;
    Play([&] { pads.Turn(kMasterSelect, value); });
    EXPECT_EQ(selector->GetSelection(), mirror);
    ASSERT_NE(engine->GetMasterFX(), nullptr);
    EXPECT_EQ(std::wstring(engine->GetMasterFX()->GetName()), L"Mirror");
    // The value display shows the control's value times 99.
    const int shown = int(double(float(value) / 127.0f) * 99.0);
    EXPECT_EQ(NextTickFeedback(), Burst({0, 0, 0, 0x04, 0, 0, 0, 0x08}, shown, "Mirror"))
        << Hex(pads.Payloads());
    // The engine gives the knobs the effect's own values when it takes the
    // effect; the knob is turned after that.
    EXPECT_TRUE(FramesPass());
    Play([&] { pads.Turn(20, 127); });
    EXPECT_FLOAT_EQ(VariableValue(MakeFourCC("FXM1")), 1.0f);
    EXPECT_EQ(NextTickFeedback(), Burst({0, 0, 0, 0x04, 0, 0, 0, 0x08}, 99, "X")) << Hex(pads.Payloads());

    // The switch off again: the selector and its knobs go grey.
    Play([&] { pads.Press(kMasterFx); });
    EXPECT_FALSE(selector->IsEnabled());
    EXPECT_FALSE(Window("ID_MASTER_FX1")->IsEnabled());
    Play([&] { pads.Release(kMasterFx); });

    // Instant black, held over a playing deck.
    Play([&] { pads.Press(kPadA1); });
    EXPECT_TRUE(OutputShows(kRed));
    Play([&] { pads.Press(kInstaBlack); });
    EXPECT_EQ(NextTickFeedback(), Burst({0x08, 0, 0, 0x08, 0, 0, 0, 0x08})) << Hex(pads.Payloads());
    EXPECT_TRUE(OutputShows(kBlack));
    Play([&] { pads.Release(kInstaBlack); });
    EXPECT_EQ(NextTickFeedback(), Burst({0x08, 0, 0, 0, 0, 0, 0, 0x08})) << Hex(pads.Payloads());
    EXPECT_TRUE(OutputShows(kRed));
    Play([&] { pads.Release(kPadA1); });
}

TEST_F(ControllerPlay, UnpluggedAndPluggedBackDuringPlayTheProgramGoesOn)
{
    StartUp();
    Play([&] { pads.Press(kLatchA); });
    Play([&] { pads.Press(kPadA1); });
    EXPECT_TRUE(OutputShows(kRed));

    // The cable pulled out: what the pads send is lost, the feedback's
    // messages fail, and the program plays on from the mouse and the screen.
    pads.Unplug();
    Play([&] { pads.Press(kPadA1 + 1); });
    EXPECT_EQ(engine->GetDeckCell(0), ShownCell(0, 0));
    PVApplication::GetInstance()->TriggerCell(0, ShownCell(0, 1));
    ControlRoom::GetInstance()->RequestFeedback();
    Ticks(2);
    EXPECT_TRUE(OutputShows(kGreen));
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0).rfind("controller connected, ", 0), 0u)
        << "the controller is looked for at start-up only";

    // Back on the cable it is a new port: the program, which looked for the
    // controller at its start, does not hear it until it starts again, and
    // plays on.
    pads.PlugIn();
    Play([&] { pads.Press(kPadB1); });
    EXPECT_EQ(engine->GetDeckCell(1), nullptr);
    PVApplication::GetInstance()->TriggerCell(0, ShownCell(0, 0));
    ControlRoom::GetInstance()->RequestFeedback();
    EXPECT_TRUE(OutputShows(kRed));
    EXPECT_EQ(pads.Sent(), std::vector<Bytes>{}) << "a message reached the new port through the old one";
}
