/*
 * Runs the interface finder against loopback ports. Find goes through the outputs of the installed
 * MidiService, sends each a request and waits for a matching reply on the inputs; the injected
 * wait delivers the loopback's pending data instead of sleeping. Ports must therefore be added
 * before the service is installed, and the service must be in place before Find.
 */
#include "control/midi/MidiInterfaceFinder.h"

#include "tests/control/midi/ControllerFixture.h"

namespace {

class MidiInterfaceFinderTest : public ControllerTest {
protected:
    // Waits by letting the loopback deliver what it has, and counts the time.
    W32MidiInterfaceFinder finder{[this](int ms) {
        waited += ms;
        loop->Drain();
    }};
    int waited = 0;
    // Deliberately invalid, never followed: a failing Find must overwrite both pointers with null,
    // which a null start value could not show.
    MidiDevice* input = reinterpret_cast<MidiDevice*>(1);
    MidiOutDevice* output = reinterpret_cast<MidiOutDevice*>(1);
};

TEST_F(MidiInterfaceFinderTest, TheControllerBehindTheSecondOfThreeOutputs)
{
    loop->AddInput("Keys");
    loop->AddOutput("Synth");
    loop->AddController("Stager", Reply());
    loop->AddOutput("Sampler");
    MidiService::Install(new W32MidiService);

    EXPECT_TRUE(finder.Find(&input, &output));
    EXPECT_EQ(input, Device(MidiService::Get()->GetInputDevices(), L"Stager"));
    EXPECT_EQ(output, Device(MidiService::Get()->GetOutputDevices(), L"Stager"));
    // Two outputs were asked, Synth and Stager, at 2000 ms each.
    EXPECT_EQ(waited, 4000);
    EXPECT_EQ(loop->SentTo("Synth").size(), 1u);
    EXPECT_TRUE(loop->SentTo("Sampler").empty()) << "the walk stopped at the controller";
    EXPECT_EQ(loop->CountOpenInputs(), 0);
    EXPECT_EQ(loop->CountOpenOutputs(), 0);
    // The receptors are gone: the input can be used again and hears nothing of the search.
    ASSERT_TRUE(input->Open() && input->Start());
    loop->Feed("Stager", Reply());
    loop->Drain();
    input->Stop();
    input->Close();
}

TEST_F(MidiInterfaceFinderTest, ForeignOrMisshapenRepliesAreIgnored)
{
    static constexpr std::uint8_t kOtherMaker[3] = {0x00, 0x20, 0x29};
    std::vector<std::uint8_t> shortReply = Reply();
    // Takes one byte out of the middle, so the reply is still framed but has 36 bytes instead of
    // 37.
    shortReply.erase(shortReply.begin() + 20);
    const struct {
        const char* what;
        std::vector<std::uint8_t> reply;
    } cases[] = {
        {"another maker", Reply(kOtherMaker)},
        {"another family", Reply(controller::kMaker, 0x21)},
        {"36 bytes", shortReply},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The service goes before the back end its devices were built on is replaced; each case
        // then starts with new ports.
        MidiService::Uninstall();
        auto backend = std::make_unique<midi::LoopbackBackend>();
        loop = backend.get();
        ASSERT_TRUE(midi::InstallBackend(std::move(backend)));
        loop->AddController("Other", c.reply);
        loop->AddOutput("Synth");
        MidiService::Install(new W32MidiService);
        waited = 0;
        EXPECT_FALSE(finder.Find(&input, &output));
        EXPECT_EQ(input, nullptr);
        EXPECT_EQ(output, nullptr);
        // No match means no early end: both outputs get their full 2000 ms.
        EXPECT_EQ(waited, 4000);
        EXPECT_EQ(loop->SentTo("Other").size(), 1u);
        MidiService::Uninstall();
    }
}

TEST_F(MidiInterfaceFinderTest, NoOutputsNoRequestNoWait)
{
    loop->AddInput("Keys");
    MidiService::Install(new W32MidiService);
    EXPECT_FALSE(finder.Find(&input, &output));
    EXPECT_EQ(input, nullptr);
    EXPECT_EQ(output, nullptr);
    // The wait belongs to an output, so without outputs there is none.
    EXPECT_EQ(waited, 0);
    EXPECT_EQ(loop->CountOpenInputs(), 0);
}

TEST_F(MidiInterfaceFinderTest, PortsThatDoNotOpenArePassedOver)
{
    loop->AddController("Stager", Reply());
    loop->RefuseOpen("Stager", midi::kAllocated);
    MidiService::Install(new W32MidiService);
    EXPECT_FALSE(finder.Find(&input, &output));
    EXPECT_EQ(waited, 2000) << "the wait runs for a port that failed to open too";
}

} // namespace
