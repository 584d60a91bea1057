/*
 * Runs the control room's set-up, ticks and shutdown against mapping files, most of them written
 * to a temporary folder, with a simulated MIDI controller or none. Setup asks the installed finder
 * for devices, and the answer decides which IF class of mappings.xml is tried; its items become
 * channel mappings and adapters, and the controller's own class also brings a stager and feedback
 * output. Devices and buttons must be in place before Setup, since addresses are resolved while
 * the file is read. Results are read back from the room, the trace and the bytes sent.
 */
#include "control/DravonFeedback.h"
#include "control/DravonStager.h"
#include "control/MidiInterfaceFinder.h"
#include "control/MultiChannelAdapter.h"
#include "core/Path.h"

#include "ControllerFixture.h"

#include <filesystem>
#include <fstream>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Answers what the test says it found.
class FakeFinder : public MidiInterfaceFinder {
public:
    // Success depends on the input alone; with no input set, the room sees no controller.
    bool Find(MidiDevice** in, MidiOutDevice** out) override
    {
        *in = input;
        *out = output;
        return input != nullptr;
    }
    MidiDevice* input = nullptr;
    MidiOutDevice* output = nullptr;
};

class ControlRoomSetupTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        folder = std::filesystem::temp_directory_path() / ("pavo-mapping-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        Path::SetAlias(L"res", folder.wstring());
        MidiInterfaceFinder::Install(finder);
        slider.SetName(L"ID_SLIDER");
        ui.Append(&slider);
    }
    void TearDown() override
    {
        // The slider is declared after ui and so destroyed before it; removing it here leaves ui
        // no dangling pointer.
        ui.Remove(&slider);
        MidiInterfaceFinder::Uninstall();
        ControllerTest::TearDown();
        std::filesystem::remove_all(folder);
    }
    void WriteMapping(const std::string& classes)
    {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // when Setup reads it.
        std::ofstream(folder / "mappings.xml") << "<?xml version=\"1.0\" ?>\n<Pavo_MAPPING>\n" << classes
                                               << "</Pavo_MAPPING>\n";
    }
    void WithController()
    {
        // Goes in order: the simulated controller first, then the service that lists its ports,
        // then the finder's pointers into that service's lists.
        loop->AddController("Stager", Reply());
        MidiService::Install(new W32MidiService);
        finder->input = Device(MidiService::Get()->GetInputDevices(), L"Stager");
        finder->output = Device(MidiService::Get()->GetOutputDevices(), L"Stager");
    }
    // The room goes before the service, so a change that the service announces in this tick is
    // shown by the room's feedback only in the next one. Hence the tests tick twice after feeding
    // MIDI.
    void Tick()
    {
        clock->milliseconds += 30;
        const double now = TimeService::GetInstance()->GetTime();
        room->Update(now);
        ControllerService::Get()->Update(now);
    }
    std::vector<std::wstring> ErrorLines()
    {
        std::vector<std::wstring> bad;
        for (const auto& line : trace->Tagged())
            if (line.find(L"Bad node") != std::wstring::npos || line.find(L"several channel") != std::wstring::npos ||
                line.find(L"could not") != std::wstring::npos || line.find(L"Could not") != std::wstring::npos ||
                line.find(L"Skipping") != std::wstring::npos || line.find(L"Failed") != std::wstring::npos)
                bad.push_back(line);
        return bad;
    }

    std::filesystem::path folder;
    FakeFinder* finder = new FakeFinder;
    UIControllerSource ui;
    UIControlChannel slider;
};

TEST_F(ControlRoomSetupTest, WithoutAControllerOnlyNoInterfaceIsRead)
{
    WriteMapping(R"(<IF CLASS="Dravon Stager"><ITEM ID="BLEND_CC"><CHANNEL ID="ui:0:ID_SLIDER"/></ITEM></IF>
<IF CLASS="NoInterface"><ITEM ID="BLEND_UI"><CHANNEL ID="ui:0:ID_SLIDER"/></ITEM></IF>
)");
    // The finder has no input, so the Dravon Stager block is passed over and BLEND_CC stays
    // unknown, while the standard variables are still made.
    ASSERT_TRUE(room->Setup());
    EXPECT_EQ(trace->CountTagged(L"log: Found mapping for NoInterface"), 1);
    EXPECT_EQ(trace->CountTagged(L"log: Found mapping for Dravon Stager"), 0);
    EXPECT_EQ(room->FindChannel(L"BLEND_UI"), &slider);
    EXPECT_EQ(room->FindChannel(L"BLEND_CC"), nullptr);
    EXPECT_EQ(room->GetFeedback(), nullptr);
    EXPECT_EQ(room->GetStager(), nullptr);
    EXPECT_NE(room->FindVariable(MakeFourCC("MXAB")), nullptr);
}

TEST_F(ControlRoomSetupTest, ItemsAreReadAsTheFileGivesThem)
{
    // A plain item without a channel that resolves gets no mapping, but a MULTI item with an ID
    // becomes an adapter even if it ends up empty. Attributes are found by name, not position, and
    // for a repeated channel or item name the first one counts.
    WriteMapping(R"(<IF CLASS="NoInterface">
  <ITEM ID="NO_CHANNEL"/>
  <ITEM ID="UNRESOLVED"><CHANNEL ID="ui:0:ID_NOWHERE"/></ITEM>
  <ITEM TYPE="MULTI" ID="EMPTY_MULTI"><CHANNEL ID="ui:0:ID_NOWHERE"/></ITEM>
  <ITEM TYPE="MULTI"><CHANNEL ID="ui:0:ID_SLIDER"/></ITEM>
  <ITEM ID="ORDER"><CHANNEL OTHER="ui:0:ID_NOWHERE" ID="ui:0:ID_SLIDER"/></ITEM>
  <ITEM ID="TWICE"><CHANNEL ID="ui:0:ID_SLIDER"/><CHANNEL ID="ui:0:ID_OTHER"/></ITEM>
  <ITEM ID="DUP" DEFAULT="0.3"><CHANNEL ID="ui:0:ID_SLIDER"/></ITEM>
  <ITEM ID="DUP"><CHANNEL ID="ui:0:ID_OTHER"/></ITEM>
  <OTHER ID="IGNORED"/>
</IF>
)");
    UIControlChannel other;
    other.SetName(L"ID_OTHER");
    ui.Append(&other);
    ASSERT_TRUE(room->Setup());
    EXPECT_EQ(room->FindChannel(L"NO_CHANNEL"), nullptr);
    EXPECT_EQ(room->FindChannel(L"UNRESOLVED"), nullptr);
    auto* empty = dynamic_cast<MultiChannelAdapter*>(room->FindChannel(L"EMPTY_MULTI"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetCount(), 0);
    EXPECT_EQ(trace->CountTagged(L"log: Skipping a MULTI mapping item without ID"), 1);
    EXPECT_EQ(room->FindChannel(L"ORDER"), &slider);
    EXPECT_EQ(room->FindChannel(L"TWICE"), &slider);
    EXPECT_EQ(trace->CountTagged(L"debug: Error: several channel on non multi node"), 1);
    EXPECT_EQ(room->FindChannel(L"DUP"), &slider);
    // The second DUP has no DEFAULT, so 0.5 is used, and it is applied to its channel although the
    // first DUP hides the mapping.
    EXPECT_FLOAT_EQ(other.GetValue(), 0.5f) << "the second DUP still set its default";
    EXPECT_EQ(trace->CountTagged(L"debug: Bad node OTHER"), 1);
    // other is a local, so the room lets go of it before it leaves ui and is destroyed.
    room->Shutdown();
    ui.Remove(&other);
}

TEST_F(ControlRoomSetupTest, ADefaultIsHeardAtTheFirstTick)
{
    WithController();
    WriteMapping(R"(<IF CLASS="Dravon Stager"><ITEM ID="FXA_CC_1" DEFAULT="0.25"><CHANNEL ID="midi:0:0:cc:16"/></ITEM></IF>
)");
    ASSERT_TRUE(room->Setup());
    Channel* fx = room->FindChannel(L"FXA_CC_1");
    ASSERT_NE(fx, nullptr);
    // Setup has stored 0.25 as a marked change but not announced it, so a watcher attached only
    // now still hears it.
    Watch watch(fx);
    Tick();
    EXPECT_EQ(watch.values, (std::vector<float>{0.25f}));
    EXPECT_FLOAT_EQ(room->FindVariable(MakeFourCC("FXA1"))->GetValue(), 0.25f);
}

TEST_F(ControlRoomSetupTest, AMissingOrDamagedFileMapsNothing)
{
    // No file has been written yet. Setup fails and makes no variables, but Update still runs and
    // keeps the time.
    ASSERT_FALSE(room->Setup());
    EXPECT_EQ(trace->CountTagged(L"debug: Could not load mapping file"), 1);
    EXPECT_EQ(room->FindVariable(MakeFourCC("MXAB")), nullptr);
    room->Update(2.5);
    EXPECT_EQ(room->GetLastTickTime(), 2.5);

    // Well-formed, but with the wrong root element: Setup returns true and the trace line tells
    // what happened.
    std::ofstream(folder / "mappings.xml") << "<Other/>";
    EXPECT_TRUE(room->Setup());
    EXPECT_EQ(trace->CountTagged(L"debug: could not find master node"), 1);
}

TEST_F(ControlRoomSetupTest, AControllerWithoutItsClassFallsBackAndSendsNothing)
{
    WithController();
    WriteMapping(R"(<IF CLASS="NoInterface"><ITEM ID="BLEND_UI"><CHANNEL ID="ui:0:ID_SLIDER"/></ITEM></IF>
)");
    // With no block for the controller that was found, the room takes NoInterface, and gets
    // neither stager nor feedback.
    ASSERT_TRUE(room->Setup());
    EXPECT_EQ(room->GetFeedback(), nullptr);
    EXPECT_EQ(room->GetStager(), nullptr);
    EXPECT_EQ(room->FindChannel(L"BLEND_UI"), &slider);
    room->Shutdown();
    EXPECT_TRUE(loop->SentTo("Stager").empty());
    EXPECT_EQ(loop->CountOpenInputs(), 0);
}

TEST_F(ControlRoomSetupTest, StartTickAndShutdownWithTheController)
{
    WithController();
    WriteMapping(R"(<IF CLASS="Dravon Stager">
  <ITEM ID="FULL_A" TYPE="MULTI" DEFAULT="0"><CHANNEL ID="midi:0:0:note:1"/><CHANNEL ID="ui:0:ID_FULLA"/></ITEM>
  <ITEM ID="FULL_B" TYPE="MULTI" DEFAULT="0"><CHANNEL ID="midi:0:0:note:2"/></ITEM>
  <ITEM ID="BLEND_CC" TYPE="MULTI"><CHANNEL ID="midi:0:0:cc:7"/></ITEM>
  <ITEM ID="BLEND_UI" TYPE="MULTI"><CHANNEL ID="ui:0:ID_SLIDER"/></ITEM>
  <ITEM ID="MIX_AB" TYPE="MULTI"><CHANNEL ID="midi:0:0:cc:8"/></ITEM>
  <ITEM ID="FXM_MIX" TYPE="MULTI"><CHANNEL ID="midi:0:0:cc:22"/></ITEM>
</IF>
)");
    UIControlChannel fullButton;
    fullButton.SetName(L"ID_FULLA");
    ui.Append(&fullButton);
    ASSERT_TRUE(room->Setup());
    EXPECT_EQ(trace->CountTagged(L"log: Opened midi interface:Stager"), 1);
    EXPECT_EQ(trace->CountTagged(L"log: Using output device Stager"), 1);
    ASSERT_NE(room->GetFeedback(), nullptr);
    ASSERT_NE(room->GetStager(), nullptr);
    // Lets the controller's reply arrive; the firmware version is checked only after that.
    loop->Drain();
    EXPECT_FLOAT_EQ(room->GetStager()->GetFirmwareVersion(), 12.34f);
    auto sent = Payloads("Stager");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (Bytes{0x60, 0x00, 0x04, 0x01, 0x01, 0x01, 0x00}));

    Tick(); // the defaults are heard
    Tick(); // and shown
    loop->ClearSent();
    loop->Feed("Stager", {0xB0, 22, 127}); // FXM_MIX to 1.0
    loop->Drain();
    Tick();
    Tick();
    // A feedback refresh is three messages here; the third carries its text after three leading
    // bytes.
    sent = Payloads("Stager");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(std::string(sent[2].begin() + 3, sent[2].end()), "MastrMix");

    loop->ClearSent();
    loop->Feed("Stager", {0x90, 1, 127}); // FULL_A held
    loop->Drain();
    Tick();
    Tick();
    ASSERT_EQ(Payloads("Stager").size(), 3u);
    EXPECT_EQ(Payloads("Stager")[0][6], 0x02) << "FULL_A lights L4 bit 1";
    EXPECT_FLOAT_EQ(fullButton.GetValue(), 1.0f) << "the MULTI adapter echoes to its other members";

    loop->ClearSent();
    // One tick is enough here, because no channel change has to be announced first.
    room->RequestFeedback();
    Tick();
    EXPECT_EQ(Payloads("Stager").size(), 3u);

    loop->ClearSent();
    // Shutdown sends one last message and then leaves no port open. The list was emptied just
    // before so that it holds only that message.
    room->Shutdown();
    EXPECT_EQ(Payloads("Stager"), (std::vector<Bytes>{{0x03, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(loop->CountOpenInputs(), 0);
    EXPECT_EQ(loop->CountOpenOutputs(), 0);
    EXPECT_EQ(room->FindChannel(L"FULL_A"), nullptr);
    EXPECT_EQ(room->FindVariable(MakeFourCC("MXAB")), nullptr);
    ui.Remove(&fullButton);
}

TEST_F(ControlRoomSetupTest, TheShippedMappingFileLoadsCleanlyForBothClasses)
{
    // Points the alias from the temporary folder to the repository's own res; TearDown still
    // removes the temporary one.
    Path::SetAlias(L"res", (std::filesystem::current_path() / "res").wstring());
    ASSERT_TRUE(std::filesystem::exists("res/mappings.xml")) << "run from the repository root";
    WithController();
    ASSERT_TRUE(room->Setup());
    EXPECT_EQ(trace->CountTagged(L"log: Found mapping for Dravon Stager"), 1);
    EXPECT_NE(room->GetFeedback(), nullptr);
    for (const wchar_t* name : {L"BLEND_CC", L"FULL_A", L"FULL_B", L"AUTOFADE_SPEED", L"FADER_START", L"JOG_A",
                                L"JOG_B", L"SPEED_A", L"SPEED_B", L"FXM_SELECT", L"BPM_TAP", L"MASTER_FX",
                                L"INSTA_BLACK", L"ID_DECKB_CELL9", L"BLEND_UI"})
        EXPECT_NE(room->FindChannel(name), nullptr) << name;
    // The second class is loaded in the same run, so the error check below covers both.
    EXPECT_TRUE(room->LoadMapping(L"NoInterface"));
    EXPECT_EQ(ErrorLines(), std::vector<std::wstring>{});
}

} // namespace
