/*
 * Drives the feedback and set-up code of a controller against a loopback port and compares the
 * exact bytes that come out. A test maps channels in the room, appends them to the feedback and
 * initialises it, then changes a value and calls Update, which sends LEDs, value display and text
 * in that order. What the displays show also depends on the fake engine's playing cells and the
 * fake model's bank and effect names, so tests set those before the move. The last test uses the
 * stager instead, on devices it opens itself, and follows the identity reply from input port to
 * firmware number.
 */
#include "control/midi/DravonFeedback.h"
#include "control/midi/DravonStager.h"

#include "tests/control/midi/ControllerFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class DravonFeedbackTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // The controller joins the loopback before the service is installed, so that both lookups
        // below can find it by name.
        loop->AddController("Stager", Reply());
        MidiService::Install(new W32MidiService);
        input = Device(MidiService::Get()->GetInputDevices(), L"Stager");
        output = Device(MidiService::Get()->GetOutputDevices(), L"Stager");
        ASSERT_TRUE(input && output);
    }
    void TearDown() override
    {
        // Off comes before the base tear-down, while the channels, the room and the MIDI service
        // still exist. The null check covers tests that never made a feedback or already deleted
        // it.
        if (feedback) {
            feedback->Off();
            delete feedback;
        }
        ControllerTest::TearDown();
    }
    // Maps each name to a channel of its own and starts the feedback over them.
    void Start(std::initializer_list<const wchar_t*> names)
    {
        for (const wchar_t* name : names) {
            channels.push_back(std::make_unique<Channel>(name));
            room->AddMapping(name, channels.back().get());
        }
        // Channels are appended before Init. The sent list is cleared afterwards, so a test counts
        // from zero whatever Init sent.
        feedback = new DravonFeedback(output);
        for (auto& c : channels)
            feedback->Append(c.get());
        ASSERT_TRUE(feedback->Init());
        loop->ClearSent();
    }
    // Gives null for a name that was not passed to Start; Move dereferences the result, so it
    // needs a mapped name.
    Channel* Named(const std::wstring& name)
    {
        for (auto& c : channels)
            if (c->GetName() == name)
                return c.get();
        return nullptr;
    }
    void Move(const wchar_t* name, float value)
    {
        Named(name)->SetValue(value, true);
        // Notify tells the watchers and Update then sends, so the messages are in the loopback
        // when Move returns.
        Named(name)->Notify();
        feedback->Update(0.0);
    }
    // Skips the three bytes before the data. The third is the count of data bytes: 0x08 for LEDs
    // and text, 0x40 for the 64 bytes of the value display.
    Bytes Leds(const Bytes& message) { return Bytes(message.begin() + 3, message.end()); }
    std::string Text(const Bytes& message) { return std::string(message.begin() + 3, message.end()); }

    MidiDevice* input = nullptr;
    MidiOutDevice* output = nullptr;
    // Owned by the fixture: a test that deletes it must set it to null, or TearDown would delete
    // it again.
    DravonFeedback* feedback = nullptr;
    // Owns the channels that the room and the feedback hold by plain pointer; as a member it is
    // destroyed only after TearDown has finished with both.
    std::vector<std::unique_ptr<Channel>> channels;
};

TEST_F(DravonFeedbackTest, AChangeSendsLedsValueAndTextInThatOrder)
{
    Start({L"LATCH_A", L"FXF_CC_2"});
    model->shown[0][3] = FakeCell(4);
    engine->playing[0] = FakeCell(4);
    // Set without a Move of its own, yet it shows up in the LED message, because that message is
    // built from the current state of all controls and not just the one that moved.
    Named(L"LATCH_A")->SetValue(1.0f, false);
    Move(L"FXF_CC_2", 1.0f);

    const auto sent = Payloads("Stager");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (Bytes{0x03, 0x00, 0x08, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08}));
    Bytes value(67, 0);
    value[0] = 0x02;
    value[2] = 0x40;
    value[49] = value[57] = 0x01;
    value[62] = 0x0A, value[63] = 0x17, value[64] = 0x0A, value[65] = 0x17; // 99
    EXPECT_EQ(sent[1], value);
    EXPECT_EQ(sent[2], (Bytes{0x01, 0x00, 0x08, 'C', 'o', 'n', 't', 'r', 'a', 's', 't'}));
    EXPECT_FALSE(feedback->IsDirty());
    feedback->Update(0.0);
    EXPECT_EQ(Payloads("Stager").size(), 3u) << "nothing changed since";
}

TEST_F(DravonFeedbackTest, LedBitsFollowChannelsAboveHalfAndTheShownBank)
{
    Start({L"FULL_A", L"FULL_B", L"SCRATCH_A", L"SCRATCH_B", L"LATCH_B", L"AUTOMATION_A", L"SYNCHRO_B",
           L"INSTA_BLACK", L"MASTER_FX", L"BPM_TAP"});
    // With every control off and nothing playing, the last byte still carries 0x08.
    EXPECT_EQ(Leds(feedback->BuildLedMessage()), (Bytes{0, 0, 0, 0, 0, 0, 0, 0x08}));

    // The threshold is strict: 0.5 stays dark and 0.51 lights.
    Named(L"FULL_A")->SetValue(0.5f, false);
    Named(L"BPM_TAP")->SetValue(0.51f, false);
    Named(L"INSTA_BLACK")->SetValue(1.0f, false);
    Named(L"AUTOMATION_A")->SetValue(1.0f, false);
    Named(L"SYNCHRO_B")->SetValue(1.0f, false);
    Named(L"SCRATCH_B")->SetValue(1.0f, false);
    // Deck A plays a cell of a bank it does not show; deck B plays its cell 9, then cell 1.
    engine->playing[0] = FakeCell(20);
    // Slots count from zero, so index 8 is the ninth cell. Going from cell 9 to cell 1 clears 0x08
    // in LED byte 6 and raises byte 4 from 0x04 to 0x0C; the other bytes stay as they were.
    model->shown[1][8] = FakeCell(9);
    model->shown[1][0] = FakeCell(1);
    engine->playing[1] = FakeCell(9);
    EXPECT_EQ(Leds(feedback->BuildLedMessage()), (Bytes{0x02, 0, 0, 0x08, 0x04, 0, 0x08, 0x0D}));
    engine->playing[1] = FakeCell(1);
    EXPECT_EQ(Leds(feedback->BuildLedMessage()), (Bytes{0x02, 0, 0, 0x08, 0x0C, 0, 0, 0x0D}));
}

TEST_F(DravonFeedbackTest, TheValueDisplayShowsTheValueTimes99Clamped)
{
    const struct {
        float value;
        int number;
    } cases[] = {{1.0f, 99}, {0.5f, 49}, {0.0f, 0}, {0.999f, 98}, {1.7f, 99}, {-0.3f, 0}, {40.0f, 99}};
    // The product is cut, not rounded: 0.5 gives 49.5 and shows 49, 0.999 gives 98.9 and shows 98.
    for (const auto& c : cases)
        EXPECT_EQ(DravonFeedback::DisplayNumber(c.value), c.number) << c.value;

    Start({L"FXM_MIX"});
    Move(L"FXM_MIX", 0.5f);
    // Digits go out units first, two bytes each: 49 is 0A 17 for the 9, then 0A 06 for the 4. The
    // sent list is not cleared between the moves, so the second value message is at index 4.
    const Bytes value = Payloads("Stager")[1];
    EXPECT_EQ(Bytes(value.begin() + 62, value.end()), (Bytes{0x0A, 0x17, 0x0A, 0x06, 0x00})) << "9 then 4";
    Move(L"FXM_MIX", 5.0f); // a source beyond the range cannot index past the segment table
    const Bytes clamped = Payloads("Stager")[4];
    EXPECT_EQ(Bytes(clamped.begin() + 62, clamped.end()), (Bytes{0x0A, 0x17, 0x0A, 0x17, 0x00}));
}

TEST_F(DravonFeedbackTest, DisplayTextsByControl)
{
    // Texts are always eight characters: shorter names are padded with spaces, an exact eight such
    // as Segments stays whole, and longer ones are cut to seven and a stop. CC_1 and CC_2 of a
    // deck pick parameters 0 and 1 of the effect on its playing cell.
    Start({L"FXA_CC_1", L"FXA_CC_2", L"FXB_CC_2", L"FXM_CC_1", L"FXM_SELECT", L"FXF_CC_1", L"FXM_MIX", L"SPEED_A"});
    engine->playing[0] = FakeCell(2);
    engine->playing[1] = FakeCell(3);
    model->cellEffects[FakeCell(3)] = {L"Hue", L"Twist"};
    model->cellEffects[FakeCell(2)] = {L"N\u00e9gatif", L"\u65e5\u672c"};
    model->masterName = L"Kaleidoscope";
    model->masterParameters[0] = L"Segments";
    const struct {
        const wchar_t* control;
        const char* text;
    } cases[] = {
        {L"FXA_CC_1", "N?gatif "},   // a system-exclusive byte never reaches 80
        {L"FXA_CC_2", "??      "},
        {L"FXB_CC_2", "Twist   "},
        {L"FXM_CC_1", "Segments"},
        {L"FXM_SELECT", "Kaleido."}, // twelve characters: seven and a stop
        {L"FXF_CC_1", "Brightn."},
        {L"FXM_MIX", "MastrMix"},
        {L"SPEED_A", "        "},
    };
    // Grows with each move, so a control moved twice gets a new value: FXA_CC_1 gets about 0.2 in
    // the table and about 1.0 afterwards.
    float value = 0.1f;
    for (const auto& c : cases) {
        loop->ClearSent();
        Move(c.control, value += 0.1f);
        const auto sent = Payloads("Stager");
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(Text(sent[2]), c.text) << c.text;
    }
    // No text: the value display is blank too.
    const Bytes blank = Payloads("Stager")[1];
    EXPECT_EQ(Bytes(blank.begin() + 62, blank.end()), Bytes(5, 0));

    // Cell 4 has no entry in cellEffects, so the fake returns null for its names and dashes
    // appear.
    engine->playing[0] = FakeCell(4); // a cell without an effect
    loop->ClearSent();
    Move(L"FXA_CC_1", value += 0.1f);
    EXPECT_EQ(Text(Payloads("Stager")[2]), "  --    ");

    // No playing cell gives the same dashes as a cell without effect, while a missing master
    // effect gives plain spaces.
    engine->playing[0] = nullptr;
    model->masterName = nullptr;
    for (const auto& c : {std::pair{L"FXA_CC_2", "  --    "}, {L"FXM_SELECT", "        "}}) {
        loop->ClearSent();
        Move(c.first, value += 0.1f);
        EXPECT_EQ(Text(Payloads("Stager")[2]), c.second);
    }
}

TEST_F(DravonFeedbackTest, ARequestedRefreshSendsLedsBlankValueAndSpaces)
{
    Start({L"FULL_A"});
    // No control has moved, so there is no value or name to show.
    feedback->SetDirty();
    feedback->Update(0.0);
    const auto sent = Payloads("Stager");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(Bytes(sent[1].begin() + 62, sent[1].end()), Bytes(5, 0));
    EXPECT_EQ(Text(sent[2]), "        ");
}

TEST_F(DravonFeedbackTest, OffDetachesSendsAllOffAndCloses)
{
    Start({L"LATCH_A"});
    Named(L"LATCH_A")->SetValue(1.0f, false);
    feedback->Off();
    // LATCH_A is still on, yet all eight bytes are zero, even the 0x08 that an idle LED message
    // keeps.
    EXPECT_EQ(Payloads("Stager"), (std::vector<Bytes>{{0x03, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(loop->CountOpenOutputs(), 0);
    Move(L"LATCH_A", 0.0f);
    EXPECT_FALSE(feedback->IsDirty()) << "no longer watching";
    delete feedback;
    feedback = nullptr;
}

TEST_F(DravonFeedbackTest, AnOutputThatDoesNotOpenFailsInit)
{
    loop->RefuseOpen("Stager", midi::kAllocated);
    // Built by hand, since Start asserts that Init succeeds. Off must be harmless after a failed
    // Init and send nothing.
    feedback = new DravonFeedback(output);
    EXPECT_FALSE(feedback->Init());
    EXPECT_EQ(trace->CountTagged(L"log: Failed to open output device Stager"), 1);
    feedback->Off();
    EXPECT_TRUE(loop->SentTo("Stager").empty());
    delete feedback;
    feedback = nullptr;
}

TEST_F(DravonFeedbackTest, TheStagerReadsTheFirmwareAndSendsItsMessages)
{
    // The test opens and closes the devices itself, around the stager's lifetime.
    ASSERT_TRUE(input->Open() && input->Start());
    ASSERT_TRUE(output->Open());
    {
        DravonStager stager(input, output);
        EXPECT_EQ(stager.GetFirmwareVersion(), 0.0f);
        loop->Feed("Stager", Bytes(36, 0xF0)); // not a reply: too short
        loop->Drain();
        // Init sends the identity request, and the loopback controller answers with the reply
        // given in SetUp. Its firmware bytes 1, 2, 3, 4 read as the digits of 12.34.
        stager.Init();
        loop->Drain();
        EXPECT_FLOAT_EQ(stager.GetFirmwareVersion(), 12.34f);

        Bytes longer = Reply();
        // The extra byte goes before the closing F7, so the message is still well formed and only
        // its length is wrong.
        longer.insert(longer.end() - 1, 0x09);
        loop->Feed("Stager", longer);
        loop->Drain();
        EXPECT_FLOAT_EQ(stager.GetFirmwareVersion(), 12.34f) << "38 bytes are ignored";

        stager.SendParameter(0x33, false);
        stager.SendParameter(0x34, true);
        // The identity request lacks the controller's header, so Payloads returns it whole. The
        // flag of SendParameter selects the command: 0x7A for false, 0x7B for true.
        EXPECT_EQ(Payloads("Stager"), (std::vector<Bytes>{{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7},
                                                          {0x60, 0x00, 0x04, 0x01, 0x01, 0x01, 0x00},
                                                          {0x7A, 0x00, 0x01, 0x33},
                                                          {0x7B, 0x00, 0x01, 0x34}}));
    }
    // The stager took its receptor away: a late reply reaches nobody.
    loop->Feed("Stager", Reply());
    loop->Drain();
    input->Stop();
    input->Close();
    output->Close();
}

} // namespace
