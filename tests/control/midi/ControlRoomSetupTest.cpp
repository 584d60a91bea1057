/*
 * Checks what the control room makes of its mapping file: which names resolve to channels, which
 * variables move, what is logged and what goes out to a MIDI controller. A test puts a
 * mappings.xml behind the "res" alias, or points that alias at the repository's own res folder,
 * calls Setup and looks names up again with FindChannel and FindVariable. Input then comes from
 * on-screen channels, fed MIDI bytes or key events and is carried on by Tick, so values are
 * compared after a tick. The fixtures stack: temporary folder and slider first, then the shipped
 * mapping with its on-screen controls, then the keyboard. Controls, and a controller where one is
 * wanted, have to be in place before Setup.
 */
#include "control/midi/DravonFeedback.h"
#include "control/KeyboardService.h"
#include "control/midi/DravonStager.h"
#include "control/midi/MidiInterfaceFinder.h"
#include "control/MultiChannelAdapter.h"
#include "core/files/Path.h"
#include "core/files/VexWxResourcesService.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FakeControllerSource.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipWriter.h"

#include "tests/control/midi/ControllerFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <wx/event.h>

#include <filesystem>
#include <functional>
#include <fstream>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Answers what the test says it found.
class FakeFinder : public MidiInterfaceFinder {
public:
    // Success depends on the input alone; the output is passed on as it is, null included. Both
    // start as null, so a test that never calls WithController runs as if no controller were
    // connected.
    bool Find(MidiDevice** in, MidiOutDevice** out) override
    {
        *in = input;
        *out = output;
        return input != nullptr;
    }
    MidiDevice* input = nullptr;
    MidiOutDevice* output = nullptr;
};

// Base of the fixtures below. It holds the temporary folder, the fake finder and an on-screen
// source with one slider, which mapping files address as "ui:0:ID_SLIDER".
class ControlRoomSetupTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // From here on the mapping file is looked for in the test's own folder. ShippedMappingTest
        // sets the same alias again after this, and the later call is the one that counts.
        Path::SetAlias(L"res", folder.wstring());
        resources = VexWxResourcesService::Install();
        // The pointer is kept after the hand-over, because WithController fills in the devices
        // later, on the finder that is already installed.
        MidiInterfaceFinder::Install(finder);
        slider.SetName(L"ID_SLIDER");
        ui.Append(&slider);
    }
    void TearDown() override
    {
        // The source was given a plain pointer to the slider, and the slider, declared after it,
        // is destroyed before it. Taking it out here keeps the source from holding a dead channel.
        ui.Remove(&slider);
        MidiInterfaceFinder::Uninstall();
        ControllerTest::TearDown();
        VexResourcesService::Uninstall();
    }
    // Wraps complete IF elements in the root element the reader looks for. Under another root the
    // file still loads but maps nothing, as the "<Other/>" case below shows.
    static std::string MappingText(const std::string& classes)
    {
        return "<?xml version=\"1.0\" ?>\n<Pavo_MAPPING>\n" + classes + "</Pavo_MAPPING>\n";
    }
    // Replaces an earlier file of that name. The stream is a temporary that closes at the end of
    // the statement, so the whole text is on disk before Setup reads it.
    void WriteMapping(const std::string& classes) { std::ofstream(folder / "mappings.xml") << MappingText(classes); }
    // Has to run before Setup, which asks the finder for the interface. Inside, the service is
    // installed before the devices are picked, since both come out of that service's own lists.
    void WithController()
    {
        loop->AddController("Stager", Reply());
        MidiService::Install(new W32MidiService);
        finder->input = Device(MidiService::Get()->GetInputDevices(), L"Stager");
        finder->output = Device(MidiService::Get()->GetOutputDevices(), L"Stager");
    }
    // Moves the clock by 30 ms and gives both updates the same time, the room first and the
    // controller service second. A change that the service delivers in one tick can therefore show
    // in the room's feedback no sooner than the next, which is why tests that count feedback
    // messages tick twice.
    void Tick()
    {
        clock->milliseconds += 30;
        const double now = TimeService::GetInstance()->GetTime();
        room->Update(now);
        ControllerService::Get()->Update(now);
    }
    // Collects the traced lines that hold one of the known complaint fragments. The search is
    // case-sensitive, hence both "could not" and "Could not". It looks at all the trace holds, so
    // a test that sets up repeatedly must clear the trace in between.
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

    TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in the order of
    // declaration.
    const std::filesystem::path folder{dir.Path()};
    VexWxResourcesService* resources = nullptr;
    FakeFinder* finder = new FakeFinder;
    UIControllerSource ui;
    UIControlChannel slider;
};

// Both classes map the same slider under different names, so the name that resolves tells which
// class was read. The crossfader variable "MXAB" exists without a controller too.
TEST_F(ControlRoomSetupTest, WithoutAControllerOnlyNoInterfaceIsRead)
{
    WriteMapping(R"(<IF CLASS="Dravon Stager"><ITEM ID="BLEND_CC"><CHANNEL ID="ui:0:ID_SLIDER"/></ITEM></IF>
<IF CLASS="NoInterface"><ITEM ID="BLEND_UI"><CHANNEL ID="ui:0:ID_SLIDER"/></ITEM></IF>
)");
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
    // One item for each way of going wrong. A plain item without a channel that resolves leaves
    // its name unmapped, while a MULTI item gets its adapter even with no members. A MULTI without
    // an ID is skipped, the ID attribute is found behind another attribute, a plain item keeps its
    // first channel, and the first of two items with the same ID keeps the name.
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
    // The second DUP gives no DEFAULT, so its channel gets 0.5; the 0.3 belongs to the first DUP
    // and its slider.
    EXPECT_FLOAT_EQ(other.GetValue(), 0.5f) << "the second DUP still set its default";
    EXPECT_EQ(trace->CountTagged(L"debug: Bad node OTHER"), 1);
    // This channel is a local and dies before the fixture's TearDown runs, so the room has to let
    // go of it first, and then the source.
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
    // Watching starts after Setup and before the first tick. The single 0.25 heard shows that the
    // default is delivered by the tick; had Setup sent it out, the watch would have missed it.
    Watch watch(fx);
    Tick();
    EXPECT_EQ(watch.values, (std::vector<float>{0.25f}));
    EXPECT_FLOAT_EQ(room->FindVariable(MakeFourCC("FXA1"))->GetValue(), 0.25f);
}

TEST_F(ControlRoomSetupTest, DefaultsThatAreNoNumberOrOutOfRangeAreLoggedAndKeptInRange)
{
    struct Case {
        const char* text;
        float value;
        const wchar_t* line; // null: none
    };
    // The row number becomes the item's name, so "nan" in row 2 is logged as D2, and moving a row
    // means changing its text. Text that gives no finite number falls back to 0.5, whereas a
    // finite one is clamped: 1e300 to 1 and -2 to 0. The bounds 0 and 1 are themselves accepted.
    const Case cases[] = {
        {"0", 0.0f, nullptr},
        {"1", 1.0f, nullptr},
        {"nan", 0.5f, L"Mapping item D2: DEFAULT \"nan\" is not a number, 0.500000 is used"},
        {"inf", 0.5f, L"Mapping item D3: DEFAULT \"inf\" is not a number, 0.500000 is used"},
        {"1e300", 1.0f, L"Mapping item D4: DEFAULT \"1e300\" is outside 0 to 1 and is clamped"},
        {"-2", 0.0f, L"Mapping item D5: DEFAULT \"-2\" is outside 0 to 1 and is clamped"},
    };
    // Builds one item and one on-screen channel per row under matching names, D0 with ID_D0 and so
    // on. The channels are appended before Setup so that the addresses resolve while the file is
    // read.
    std::string items;
    std::vector<std::unique_ptr<UIControlChannel>> channels;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string n = std::to_string(i);
        items += "<ITEM ID=\"D" + n + "\" DEFAULT=\"" + cases[i].text + "\"><CHANNEL ID=\"ui:0:ID_D" + n +
                 "\"/></ITEM>";
        channels.push_back(std::make_unique<UIControlChannel>());
        channels.back()->SetName(L"ID_D" + std::to_wstring(i));
        ui.Append(channels.back().get());
    }
    WriteMapping("<IF CLASS=\"NoInterface\">" + items + "</IF>\n");
    ASSERT_TRUE(room->Setup());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_FLOAT_EQ(channels[i]->GetValue(), cases[i].value);
        if (cases[i].line) {
            EXPECT_EQ(trace->CountTagged(std::wstring(L"log: ") + cases[i].line), 1);
        }
    }
    room->Shutdown();
    for (const auto& channel : channels)
        ui.Remove(channel.get());
}

// An absent file differs from a damaged one: Setup fails and the built-in mapping does not step
// in.
TEST_F(ControlRoomSetupTest, AMissingFileOrOneWithoutTheRootMapsNothing)
{
    ASSERT_FALSE(room->Setup());
    const std::wstring missing = L"The mapping file " + (folder / "mappings.xml").wstring() +
                                 L" cannot be read (the file does not exist): nothing is mapped, and no key, fader or "
                                 L"controller plays.";
    EXPECT_EQ(trace->CountTagged(L"log: Error: " + missing), 1);
    EXPECT_EQ(room->GetMappingProblem(), missing) << "the window shows it";
    EXPECT_EQ(room->FindVariable(MakeFourCC("MXAB")), nullptr);
    // A room whose set-up failed can still be ticked and keeps the time it was given.
    room->Update(2.5);
    EXPECT_EQ(room->GetLastTickTime(), 2.5);

    // What stands in the file's place is named.
    const std::filesystem::path file = folder / "mappings.xml";
    // Each row puts something other than a regular file under the mapping's name and gives the
    // expected result of Setup and the end of the message. Opening a named pipe for reading
    // normally blocks until a writer comes, so a reader that merely opened it would hang here. The
    // symbolic link points to its own name and never reaches a file.
    const struct {
        std::function<void()> make;
        bool mapped;
        std::wstring said;
    } others[] = {
        {[&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, false,
         L" cannot be read (it is not a regular file (a device or a named pipe)): nothing is mapped, and no key, "
         L"fader or controller plays."},
        {[&] { std::filesystem::create_symlink("mappings.xml", file); }, false,
         L" cannot be read (it is a symbolic link that loops): nothing is mapped, and no key, fader or controller "
         L"plays."},
        // A folder is read as a damaged file is, and the built-in mapping plays.
        {[&] { std::filesystem::create_directory(file); }, true,
         L" is damaged (it is a folder, not a file). The program plays on its built-in mapping."},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(wxString(other.said).utf8_string());
        other.make();
        // Clearing first makes the count of one below belong to this row alone.
        trace->Clear();
        EXPECT_EQ(room->Setup(), other.mapped);
        EXPECT_EQ(room->GetMappingProblem(), L"The mapping file " + file.wstring() + other.said);
        EXPECT_EQ(trace->CountTagged(L"log: Error: " + room->GetMappingProblem()), 1);
        room->Shutdown();
        // Frees the name for the next row. The call removes the link itself, not a target, and it
        // removes a folder as long as that is empty.
        std::filesystem::remove(file);
    }

    // Well-formed XML with a foreign root is no failure: Setup succeeds with a debug line, and the
    // problem text left by the rows above is emptied again.
    std::ofstream(folder / "mappings.xml") << "<Other/>";
    EXPECT_TRUE(room->Setup());
    EXPECT_EQ(trace->CountTagged(L"debug: could not find master node"), 1);
    EXPECT_EQ(room->GetMappingProblem(), L"");
}

TEST_F(ControlRoomSetupTest, AControllerWithoutItsClassFallsBackAndSendsNothing)
{
    WithController();
    WriteMapping(R"(<IF CLASS="NoInterface"><ITEM ID="BLEND_UI"><CHANNEL ID="ui:0:ID_SLIDER"/></ITEM></IF>
)");
    ASSERT_TRUE(room->Setup());
    EXPECT_EQ(room->GetFeedback(), nullptr);
    EXPECT_EQ(room->GetStager(), nullptr);
    EXPECT_EQ(room->FindChannel(L"BLEND_UI"), &slider);
    // The checks follow Shutdown because a room with feedback sends a last message there. Without
    // a class for the controller even that one must not go out, and no input may stay open.
    room->Shutdown();
    EXPECT_TRUE(loop->SentTo("Stager").empty());
    EXPECT_EQ(loop->CountOpenInputs(), 0);
}

// Follows one controller through its whole run: opening the ports, the first messages, feedback
// after a knob and a button, feedback on request, and the last message with everything closed.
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
    // The controller's reply has to be let in before the firmware version can be read from it.
    loop->Drain();
    EXPECT_FLOAT_EQ(room->GetStager()->GetFirmwareVersion(), 12.34f);
    auto sent = Payloads("Stager");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (Bytes{0x60, 0x00, 0x04, 0x01, 0x01, 0x01, 0x00}));

    // These two ticks use up the feedback that the defaults cause. It is then cleared, so that the
    // counts below hold nothing but the answer to the message fed.
    Tick(); // the defaults are heard
    Tick(); // and shown
    loop->ClearSent();
    // A control change for controller 22 on the first MIDI channel; 127 is the top of the range,
    // 127 / 127 = 1.0.
    loop->Feed("Stager", {0xB0, 22, 127}); // FXM_MIX to 1.0
    loop->Drain();
    Tick();
    Tick();
    sent = Payloads("Stager");
    ASSERT_EQ(sent.size(), 3u);
    // The text begins after three leading bytes and fills the rest of the payload.
    EXPECT_EQ(std::string(sent[2].begin() + 3, sent[2].end()), "MastrMix");

    loop->ClearSent();
    // A note-on for note 1, the address FULL_A lists first. The on-screen button is the other
    // member of the same MULTI item and has to follow it.
    loop->Feed("Stager", {0x90, 1, 127}); // FULL_A held
    loop->Drain();
    Tick();
    Tick();
    ASSERT_EQ(Payloads("Stager").size(), 3u);
    // Bit 1 counted from 0 is 1 << 1 = 0x02.
    EXPECT_EQ(Payloads("Stager")[0][6], 0x02) << "FULL_A lights L4 bit 1";
    EXPECT_FLOAT_EQ(fullButton.GetValue(), 1.0f) << "the MULTI adapter echoes to its other members";

    loop->ClearSent();
    // Nothing has changed since the last feedback, so the three payloads come from the request
    // alone, and a single tick is enough for them.
    room->RequestFeedback();
    Tick();
    EXPECT_EQ(Payloads("Stager").size(), 3u);

    loop->ClearSent();
    // With the sent messages cleared just before, the one payload compared is what Shutdown itself
    // sends, its eight data bytes all zero. Afterwards the ports are closed, and neither channels
    // nor variables can be found.
    room->Shutdown();
    EXPECT_EQ(Payloads("Stager"), (std::vector<Bytes>{{0x03, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(loop->CountOpenInputs(), 0);
    EXPECT_EQ(loop->CountOpenOutputs(), 0);
    EXPECT_EQ(room->FindChannel(L"FULL_A"), nullptr);
    EXPECT_EQ(room->FindVariable(MakeFourCC("MXAB")), nullptr);
    ui.Remove(&fullButton);
}

// Three files compete under one name: the archive's entry, one in the aliased folder and one in
// the working folder. The two loose ones map DECOY, so a wrong choice shows by name.
TEST_F(ControlRoomSetupTest, TheArchivedMappingWinsOverFilesOfTheSameName)
{
    const std::string archived =
        MappingText(R"(<IF CLASS="NoInterface"><ITEM ID="FROM_ARCHIVE"><CHANNEL ID="ui:0:ID_SLIDER"/></ITEM></IF>
)");
    const std::string decoy =
        MappingText(R"(<IF CLASS="NoInterface"><ITEM ID="DECOY"><CHANNEL ID="ui:0:ID_SLIDER"/></ITEM></IF>
)");
    WriteZip((folder / "resources.dat").string(), {{"mappings.xml", {archived.begin(), archived.end()}}});
    resources->AddArchive(Path((folder / "resources.dat").wstring()));
    std::ofstream(folder / "mappings.xml") << decoy;
    // The working folder holds a decoy too, under the name the archive entry resolves to.
    const std::filesystem::path work = folder / "work";
    std::filesystem::create_directories(work);
    std::ofstream(work / "mappings.xml") << decoy;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(work);
    // The result is stored and asserted only after the old working folder is back. A failing
    // ASSERT leaves the test at once, and the process would stay in the temporary folder, where
    // later tests that need the repository root could not find res/mappings.xml.
    const bool set = room->Setup();
    std::filesystem::current_path(previous);

    ASSERT_TRUE(set);
    EXPECT_EQ(room->FindChannel(L"FROM_ARCHIVE"), &slider);
    EXPECT_EQ(room->FindChannel(L"DECOY"), nullptr);
}

TEST_F(ControlRoomSetupTest, AddressesOfASourceThatComesLaterJoinTheirItemsWhenItRegisters)
{
    // Two addresses belong to a source that does not exist yet, one in a plain item and one in a
    // MULTI item. The third names an existing source that has no such channel.
    WriteMapping(R"(<IF CLASS="NoInterface">
  <ITEM ID="LEVEL" DEFAULT="0"><CHANNEL ID="audio:0:bass"/></ITEM>
  <ITEM ID="PULSE" TYPE="MULTI" DEFAULT="0"><CHANNEL ID="audio:0:basspulse"/><CHANNEL ID="ui:0:ID_SLIDER"/></ITEM>
  <ITEM ID="REFUSED"><CHANNEL ID="ui:0:ID_NOWHERE"/></ITEM>
</IF>
)");
    ASSERT_TRUE(room->Setup());
    // Both names are mapped from the start, so that whoever looks them up at
    // start-up keeps what it found.
    Channel* level = room->FindChannel(L"LEVEL");
    auto* pulse = dynamic_cast<MultiChannelAdapter*>(room->FindChannel(L"PULSE"));
    ASSERT_NE(level, nullptr);
    ASSERT_NE(pulse, nullptr);
    EXPECT_EQ(pulse->GetCount(), 1) << "the slider is there already";
    EXPECT_EQ(room->FindChannel(L"REFUSED"), nullptr) << "its source is there and refuses the name";
    // The two audio addresses wait. "ui:0:ID_NOWHERE" does not count, as its source was there to
    // be asked.
    EXPECT_EQ(room->CountWaitingAddresses(), 2);
    Watch heard(level);

    // The second round uses a new source while level and pulse stay the pointers found after
    // Setup, so the items must survive the loss of a source and take on the next.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            // Lives until the end of the inner block. Its destruction is the event that the checks
            // behind the block are about.
            FakeControllerSource audio(L"audio", L"AudioControllerSource");
            Tick();
            EXPECT_EQ(room->CountWaitingAddresses(), 0);
            EXPECT_EQ(pulse->GetCount(), 2);
            // Queued values reach the channels in the tick that follows, not at this call.
            audio.Queue(audio.GetChannel(L"bass"), 0.75f);
            audio.Queue(audio.GetChannel(L"basspulse"), 0.25f);
            Tick();
            EXPECT_FLOAT_EQ(level->GetValue(), 0.75f);
            EXPECT_FLOAT_EQ(pulse->GetValue(), 0.25f);
            EXPECT_FLOAT_EQ(slider.GetValue(), 0.25f) << "the group's other members follow";
        }
        // The source took its channels with it: the items wait for the next one.
        EXPECT_EQ(room->CountWaitingAddresses(), 2);
        EXPECT_EQ(pulse->GetCount(), 1);
        Tick();
    }
    // One value per round, the second although it equals the first. Neither the default of 0 nor
    // the joining and leaving of the source is heard.
    EXPECT_EQ(heard.values, (std::vector<float>{0.75f, 0.75f}));
}

// The names the mix looks up in the control room, with the mapping file's
// say over them. "MIX_AB" is not among them: the set-up binds it to the
// crossfader's own group whatever the file says.
const wchar_t* const kLookedUpNames[] = {
    L"FXA_CC_1", L"FXA_CC_2", L"FXB_CC_1", L"FXB_CC_2", L"FXM_CC_1", L"FXM_CC_2", L"FXM_MIX", L"FXF_CC_1",
    L"FXF_CC_2", L"SPEED_A", L"SPEED_B", L"SCRATCH_A", L"SCRATCH_B", L"JOG_A", L"JOG_B", L"MIX_ABG",
    L"FULL_A", L"FULL_B", L"BLEND_CC", L"AUTOFADE_SPEED", L"FADER_START", L"BLEND_UI",
    L"LATCH_A", L"LATCH_B", L"AUTOMATION_A", L"AUTOMATION_B", L"SYNCHRO_A", L"SYNCHRO_B", L"INSTA_BLACK",
    L"MASTER_FX", L"BPM_TAP", L"FADER_MODE", L"BANK_A", L"BANK_B", L"ID_DECKA_ENTER", L"ID_DECKB_ENTER",
    L"FXM_SELECT", L"ID_DECKA_CELL1", L"ID_DECKA_CELL2", L"ID_DECKA_CELL3", L"ID_DECKA_CELL4", L"ID_DECKA_CELL5",
    L"ID_DECKA_CELL6", L"ID_DECKA_CELL7", L"ID_DECKA_CELL8", L"ID_DECKA_CELL9", L"ID_DECKB_CELL1",
    L"ID_DECKB_CELL2", L"ID_DECKB_CELL3", L"ID_DECKB_CELL4", L"ID_DECKB_CELL5", L"ID_DECKB_CELL6",
    L"ID_DECKB_CELL7", L"ID_DECKB_CELL8", L"ID_DECKB_CELL9",
};

// The main window's skinned controls besides the crossfader slider, as it
// appends them to the on-screen source before the set-up.
class OnScreenControls {
public:
    // Creates the controls and appends them to the source by plain pointer. It owns them itself,
    // so the destructor must take them out of the source before they are freed, and the source
    // must outlive this object.
    explicit OnScreenControls(UIControllerSource& source) : m_source(source)
    {
        for (const wchar_t* name : {L"ID_DECKA_FX1", L"ID_DECKA_FX2", L"ID_DECKB_FX1", L"ID_DECKB_FX2",
                                    L"ID_MASTER_FX1", L"ID_MASTER_FX2", L"ID_MASTER_MIX", L"ID_BRIGHTNESS_SLIDER",
                                    L"ID_CONTRAST_SLIDER", L"ID_DECKA_MOVIESPEED", L"ID_DECKB_MOVIESPEED",
                                    L"ID_DECKA_LATCH", L"ID_DECKB_LATCH", L"ID_DECKA_AUTO", L"ID_DECKB_AUTO",
                                    L"ID_DECKA_SYNC", L"ID_DECKB_SYNC", L"ID_MASTER_FX_ON"}) {
            m_controls.push_back(std::make_unique<UIControlChannel>());
            m_controls.back()->SetName(name);
            m_source.Append(m_controls.back().get());
        }
    }
    ~OnScreenControls()
    {
        for (auto& control : m_controls)
            m_source.Remove(control.get());
    }
    // Asks the source rather than the list here, so it also finds channels that were appended
    // elsewhere, such as the slider.
    Channel* Get(const std::wstring& name) { return m_source.GetChannel(name); }

private:
    UIControllerSource& m_source;
    std::vector<std::unique_ptr<UIControlChannel>> m_controls;
};

// Runs the repository's own res/mappings.xml in place of a hand-written file, with the on-screen
// controls it refers to already in the source.
class ShippedMappingTest : public ControlRoomSetupTest {
protected:
    void SetUp() override
    {
        ControlRoomSetupTest::SetUp();
        // The path is relative, so the result depends on the folder the tests are started in. The
        // alias below is made absolute and no longer does.
        ASSERT_TRUE(std::filesystem::exists("res/mappings.xml")) << "run from the repository root";
        Path::SetAlias(L"res", (std::filesystem::current_path() / "res").wstring());
    }
    // Every looked-up name resolves, and the file reads without complaint.
    void ExpectEveryNameResolves()
    {
        for (const wchar_t* name : kLookedUpNames)
            EXPECT_NE(room->FindChannel(name), nullptr) << name;
        // The cast is needed to see which channel the variable is bound to. It must be the
        // crossfader's own adapter, whatever the file maps.
        auto* mix = dynamic_cast<ControlVariable*>(room->FindVariable(MakeFourCC("MXAB")));
        ASSERT_NE(mix, nullptr);
        EXPECT_EQ(mix->GetChannel(), room->GetCrossfaderAdapter());
        // Comparing with an empty list, rather than testing for emptiness, prints the offending
        // lines when it fails.
        EXPECT_EQ(ErrorLines(), std::vector<std::wstring>{});
    }
    // Turning the on-screen knob of deck A's first effect parameter moves its
    // variable up and back down.
    void ExpectTheOnScreenKnobDrives()
    {
        // The two values differ clearly, so the second check fails if the variable stays where the
        // first turn left it.
        for (float value : {0.8f, 0.2f}) {
            controls.Get(L"ID_DECKA_FX1")->SetValue(value, true);
            Tick();
            EXPECT_FLOAT_EQ(Var("FXA1"), value);
        }
        controls.Get(L"ID_DECKB_MOVIESPEED")->SetValue(0.3f, true);
        Tick();
        EXPECT_FLOAT_EQ(Var("SPDB"), 0.3f);
    }
    // The array type accepts just four characters and their terminator, the length of a variable's
    // code. The variable must exist, since the pointer is used as it is returned.
    float Var(const char (&id)[5]) { return room->FindVariable(MakeFourCC(id))->GetValue(); }

    // Built with the fixture object and so before SetUp, which puts the controls into the source
    // well ahead of Setup. As a member of the derived class it is destroyed before the source in
    // the base.
    OnScreenControls controls{ui};
};

TEST_F(ShippedMappingTest, WithoutTheControllerTheOnScreenControlsDriveTheMix)
{
    ASSERT_TRUE(room->Setup());
    EXPECT_EQ(trace->CountTagged(L"log: Found mapping for NoInterface"), 1);
    ExpectEveryNameResolves();
    Tick();
    ExpectTheOnScreenKnobDrives();
    controls.Get(L"ID_DECKA_LATCH")->SetValue(1.0f, true);
    Tick();
    EXPECT_FLOAT_EQ(room->FindChannel(L"LATCH_A")->GetValue(), 1.0f);
}

// The controller's class has to serve both hands: the on-screen knob drives the variable as it
// does without a controller, and the hardware knob moves the variable together with the on-screen
// one.
TEST_F(ShippedMappingTest, WithTheControllerBothItsKnobsAndTheOnScreenOnesDriveTheMix)
{
    WithController();
    ASSERT_TRUE(room->Setup());
    EXPECT_EQ(trace->CountTagged(L"log: Found mapping for Dravon Stager"), 1);
    EXPECT_NE(room->GetFeedback(), nullptr);
    ExpectEveryNameResolves();
    loop->Drain();
    Tick();
    ExpectTheOnScreenKnobDrives();

    // The controller's knob moves the variable and the on-screen knob with it.
    for (std::uint8_t value : {std::uint8_t(127), std::uint8_t(0)}) {
        // Both ends of the range: 127 gives 1.0 and 0 gives 0.0, each expected in the variable and
        // in the on-screen knob.
        loop->Feed("Stager", {0xB0, 16, value});
        loop->Drain();
        Tick();
        EXPECT_FLOAT_EQ(Var("FXA1"), value / 127.0f);
        EXPECT_FLOAT_EQ(controls.Get(L"ID_DECKA_FX1")->GetValue(), value / 127.0f);
    }
}

// Turns the encoder 30 messages back, 30 forward and 30 forward again. The target has to pass
// through zero and go on, with no stop at either side.
TEST_F(ShippedMappingTest, TheJogsTurnBothWaysWithoutEnd)
{
    WithController();
    ASSERT_TRUE(room->Setup());
    loop->Drain();
    Tick();
    // The encoder's first message only gives the jog its reference.
    loop->Feed("Stager", {0xB0, 12, 127});
    loop->Drain();
    Tick();
    JogVariable* jog = room->GetJogA();
    ASSERT_EQ(jog->GetTarget(), 0.0f);
    // What one message adds to the target, derived from the class's own resolution so that the
    // test follows a change of that constant.
    const float step = 16.0f / (JogVariable::kJogResolution / 2 - 1);
    // The targets add up from row to row: 30 back gives -30 steps, 30 forward returns to 0, and 30
    // more give +30. In seven bits 127 stands for 127 - 128 = -1.
    const struct {
        std::uint8_t message; // two's complement: 127 is one step back
        float target;
    } turns[] = {{127, -30 * step}, {1, 0.0f}, {1, 30 * step}};
    for (const auto& turn : turns) {
        for (int i = 0; i < 30; ++i) {
            loop->Feed("Stager", {0xB0, 12, turn.message});
            loop->Drain();
            Tick();
        }
        EXPECT_NEAR(jog->GetTarget(), turn.target, 1e-3f) << int(turn.message);
    }
    // Just the sign is checked: the last row ended on the positive side, and the variable need not
    // equal the target here.
    EXPECT_GT(Var("JOGA"), 0.0f);
}

// Builds an event without a window. Printable ASCII, 32 to 126, also gets its character, so 'B'
// carries 66 in both fields; function and number pad keys have larger codes and leave the
// character unset.
wxKeyEvent KeyEvent(wxEventType type, int code)
{
    wxKeyEvent event(type);
    event.m_keyCode = code;
    if (code >= 32 && code < 127)
        event.m_uniChar = static_cast<wxChar>(code);
    return event;
}

// Adds the keyboard, a singleton that would otherwise carry over from one test to the next. A test
// decides by its first GetInstance whether the keyboard exists before or after the mapping is
// read.
class ShippedKeysTest : public ShippedMappingTest {
protected:
    void SetUp() override
    {
        DeleteSingleton<KeyboardService>();
        ShippedMappingTest::SetUp();
    }
    void TearDown() override
    {
        // The keyboard goes last, so it is still there while the base fixtures are taken down.
        ShippedMappingTest::TearDown();
        DeleteSingleton<KeyboardService>();
    }
    // Ticks after the event, so the mapped channel can be compared right after the call. It
    // creates the keyboard if there is none yet.
    void Key(int code, bool down)
    {
        KeyboardService* keys = KeyboardService::GetInstance();
        if (down)
            keys->OnKeyDown(KeyEvent(wxEVT_KEY_DOWN, code));
        else
            keys->OnKeyUp(KeyEvent(wxEVT_KEY_UP, code));
        Tick();
    }
    // Held keys play while held; the switches flip at each press, as the
    // controller's buttons of the same names do.
    void ExpectEveryKeyDrivesItsName()
    {
        // A held key reads 1 on the press and 0 on the release. A switch such as 'M' reads 1 on
        // the press, still 1 on the release and 0 after a second press. Each row ends at 0, so the
        // helper can run again on the same room.
        const struct {
            int code;
            const wchar_t* name;
            bool toggles;
        } keys[] = {
            {'1', L"ID_DECKA_CELL1", false},   {'9', L"ID_DECKA_CELL9", false},
            {WXK_NUMPAD1, L"ID_DECKB_CELL1", false}, {WXK_NUMPAD9, L"ID_DECKB_CELL9", false},
            {'B', L"INSTA_BLACK", false},     {'T', L"BPM_TAP", false},
            {WXK_F1, L"FULL_A", false},       {WXK_F5, L"SCRATCH_A", false},
            {'M', L"MASTER_FX", true},        {WXK_F3, L"FADER_START", true},
            {WXK_F7, L"LATCH_A", true},       {WXK_F12, L"SYNCHRO_B", true},
        };
        for (const auto& key : keys) {
            SCOPED_TRACE(testing::Message() << key.code);
            Channel* mapped = room->FindChannel(key.name);
            ASSERT_NE(mapped, nullptr);
            Key(key.code, true);
            EXPECT_FLOAT_EQ(mapped->GetValue(), 1.0f);
            Key(key.code, false);
            EXPECT_FLOAT_EQ(mapped->GetValue(), key.toggles ? 1.0f : 0.0f);
            if (key.toggles) {
                Key(key.code, true);
                Key(key.code, false);
                EXPECT_FLOAT_EQ(mapped->GetValue(), 0.0f);
            }
        }
    }
};

TEST_F(ShippedKeysTest, TheKeyboardMadeBeforeTheMappingPlaysFromTheFirstPress)
{
    KeyboardService::GetInstance();
    ASSERT_TRUE(room->Setup());
    ExpectEveryNameResolves();
    EXPECT_EQ(room->CountWaitingAddresses(), 0);
    ExpectEveryKeyDrivesItsName();
    // A switch grouped with an on-screen toggle moves the toggle, and flips
    // from where a click on the toggle left it.
    Channel* masterFx = room->FindChannel(L"MASTER_FX");
    // The helper left the switch at 0, so this press brings it and the on-screen toggle to 1.
    Key('M', true);
    Key('M', false);
    EXPECT_FLOAT_EQ(controls.Get(L"ID_MASTER_FX_ON")->GetValue(), 1.0f);
    controls.Get(L"ID_MASTER_FX_ON")->SetValue(0.0f, true);
    Tick();
    EXPECT_FLOAT_EQ(masterFx->GetValue(), 0.0f);
    // The click set the group to 0 although the key's last press had set 1. Going to 1 here shows
    // that the key flips the group's present value; flipping its own last one would give 0.
    Key('M', true);
    EXPECT_FLOAT_EQ(masterFx->GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(controls.Get(L"ID_MASTER_FX_ON")->GetValue(), 1.0f);
}

TEST_F(ShippedKeysTest, AKeyboardMadeAfterTheMappingJoinsAtTheNextTick)
{
    ASSERT_TRUE(room->Setup());
    // The keyboard's source does not exist yet, so its addresses wait; the tick after its creation
    // resolves them all.
    EXPECT_GT(room->CountWaitingAddresses(), 0);
    KeyboardService::GetInstance();
    Tick();
    EXPECT_EQ(room->CountWaitingAddresses(), 0);
    ExpectEveryKeyDrivesItsName();
}

// A damaged file in the run folder is named with what is wrong with it, and
// the program plays on the mapping it ships: keys play cells, the on-screen
// knobs and the crossfader move the mix.
TEST_F(ShippedKeysTest, ADamagedMappingFileIsNamedAndTheBuiltInMappingPlays)
{
    std::ifstream shipped("res/mappings.xml", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    // The fixed seed gives the same bytes at each run, so a failure can be repeated. The top byte
    // is taken because the low bits of such a generator repeat after short periods.
    std::string noise(3000, '\0');
    std::uint32_t seed = 84;
    for (char& byte : noise) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    // The first case breaks off in the middle of well-formed XML, the second has no structure at
    // all. The bytes are kept as std::string, so zeros among them are written like the rest.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"half of the shipped file", whole.substr(0, whole.size() / 2)}, {"random bytes", noise}};
    KeyboardService::GetInstance();
    const std::wstring file = (folder / "mappings.xml").wstring();
    // SetUp pointed the alias at the repository's res folder; this turns it back to the temporary
    // one, so the damaged copy is read and the shipped file stays untouched.
    Path::SetAlias(L"res", folder.wstring());
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        std::ofstream(folder / "mappings.xml", std::ios::binary) << damaged.bytes;
        ASSERT_TRUE(room->Setup());
        const std::wstring problem = room->GetMappingProblem();
        // A result of 0 from rfind with start 0 means that the text begins with this prefix. The
        // parser's own words follow it and are not compared, as they differ between the two cases.
        EXPECT_EQ(problem.rfind(L"The mapping file " + file + L" is damaged (", 0), 0u) << wxString(problem);
        EXPECT_EQ(problem.find(L"()"), std::wstring::npos) << "the parse error is given";
        const std::wstring consequence = L"). The program plays on its built-in mapping.";
        EXPECT_EQ(problem.compare(problem.size() - consequence.size(), consequence.size(), consequence), 0)
            << wxString(problem);
        EXPECT_EQ(trace->CountTagged(L"log: Error: " + problem), 1);
        ExpectEveryNameResolves();
        ExpectEveryKeyDrivesItsName();
        Tick();
        ExpectTheOnScreenKnobDrives();
        for (float value : {0.9f, 0.1f}) {
            slider.SetValue(value, true);
            Tick();
            EXPECT_FLOAT_EQ(Var("MXAB"), value) << "the crossfader moves the mix";
        }
        // The next case sets up the same room again, and its count of one error line needs an
        // empty trace.
        room->Shutdown();
        trace->Clear();
    }
}

TEST_F(ShippedKeysTest, TheControllerClassTakesNoKeys)
{
    KeyboardService::GetInstance();
    WithController();
    ASSERT_TRUE(room->Setup());
    EXPECT_EQ(room->CountWaitingAddresses(), 0);
    Channel* black = room->FindChannel(L"INSTA_BLACK");
    ASSERT_NE(black, nullptr);
    loop->Drain();
    Tick();
    // The same key sets INSTA_BLACK to 1 under the mapping without a controller; here it must
    // leave the channel at 0.
    Key('B', true);
    EXPECT_FLOAT_EQ(black->GetValue(), 0.0f);
    Key('B', false);
    // The button's note does move the channel. This shows that the 0 above came from the key not
    // being mapped and not from a channel that nothing can reach.
    loop->Feed("Stager", {0x90, 38, 127});
    loop->Drain();
    Tick();
    EXPECT_FLOAT_EQ(black->GetValue(), 1.0f);
}

} // namespace
