/*
 * Checks which devices W32MidiService offers for the ports and the ReWire state it finds. Each
 * test sets up the ports and, if wanted, a scripted ReWire host, then installs a service and
 * compares the device names in order. Ports come in the order they were added, with ReWire ahead
 * of them while a mixer runs.
 */
#include "control/midi/MidiService.h"
#include "control/midi/ReWireDevice.h"

#include "tests/control/midi/MidiFixture.h"
#include "platform/rewire/ScriptedHost.h"

#include <gtest/gtest.h>

namespace {

template <class T> std::vector<std::wstring> Names(I_Iterator<T>* it)
{
    IteratorPtr<T> walk(it);
    std::vector<std::wstring> names;
    for (; !walk->IsDone(); walk->Next())
        names.push_back(walk->Current()->GetName());
    return names;
}

class MidiServiceTest : public MidiTest {
protected:
    void SetUp() override
    {
        MidiTest::SetUp();
        loop->AddInput("Keys", 3, 65);
        // A controller has both an input and an output, so Stager appears in both lists.
        loop->AddController("Stager", {});
        loop->AddOutput("Synth");
    }
    void TearDown() override
    {
        // The service and its devices go first; the base TearDown then removes the back end and
        // expects no open port.
        MidiService::Uninstall();
        rewire::InstallLibrary(nullptr);
        MidiTest::TearDown();
    }
};

TEST_F(MidiServiceTest, OneDevicePerPortWithoutReWire)
{
    MidiService::Install(new W32MidiService);
    EXPECT_EQ(Names(MidiService::Get()->GetInputDevices()), (std::vector<std::wstring>{L"Keys", L"Stager"}));
    EXPECT_EQ(Names(MidiService::Get()->GetOutputDevices()), (std::vector<std::wstring>{L"Stager", L"Synth"}));
    EXPECT_EQ(trace->CountTagged(L"log: Error opening ReWire: Unable to load ReWire dll (9)"), 1);
    EXPECT_EQ(trace->CountTagged(L"debug: Found device Keys with pid=3 / mid=65"), 1);
    EXPECT_EQ(trace->CountTagged(L"debug: Found device Stager with pid=0 / mid=0"), 1);
}

TEST_F(MidiServiceTest, RunningMixerMakesReWireTheFirstInput)
{
    rewire::ScriptedHost host;
    rewire::InstallLibrary(&host);
    MidiService::Install(new W32MidiService);
    EXPECT_EQ(Names(MidiService::Get()->GetInputDevices()),
              (std::vector<std::wstring>{L"ReWire", L"Keys", L"Stager"}));
    EXPECT_FALSE(host.libraryOpen) << "the question closed the library it opened";
    // The host changes before a second service replaces the first, and the new list has no ReWire
    // entry in front.
    host.mixerRunning = false;
    MidiService::Install(new W32MidiService);
    EXPECT_EQ(Names(MidiService::Get()->GetInputDevices()).front(), L"Keys");
}

TEST_F(MidiServiceTest, NoPortsNoDevices)
{
    // Replaces the back end filled by SetUp before the service looks for ports, so it finds none.
    ASSERT_TRUE(midi::InstallBackend(std::make_unique<midi::LoopbackBackend>()));
    MidiService::Install(new W32MidiService);
    EXPECT_TRUE(Names(MidiService::Get()->GetInputDevices()).empty());
    EXPECT_TRUE(Names(MidiService::Get()->GetOutputDevices()).empty());
}

} // namespace
