/*
 * Runs the rewire calls first with no library installed, then against a scripted host.
 * InstallLibrary sets the one library that the calls go through, so each test installs its own
 * choice before the first call. The second test follows a session in order: open, load the device,
 * connect, exchange messages, lose the host.
 */
#include "platform/rewire/ReWire.h"
#include "platform/rewire/ScriptedHost.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ReWire, WithoutLibraryNothingLoads)
{
    rewire::InstallLibrary(nullptr);
    EXPECT_EQ(rewire::RWPOpenImp(), rewire::kLibraryNotLoadable);
    bool running = true;
    EXPECT_NE(rewire::RWIsReWireMixerAppRunningImp(&running), rewire::kOk);
    EXPECT_FALSE(running);
    // Starts at 7 so that the failed connect can be seen to reset it to 0.
    rewire::PortHandle handle = 7;
    EXPECT_NE(rewire::RWPComConnectImp("MRVL", &handle), rewire::kOk);
    EXPECT_EQ(handle, 0u);
    std::size_t size = 16;
    std::uint8_t buffer[16];
    EXPECT_NE(rewire::RWPComReadImp(0, 0, &size, buffer), rewire::kOk);
    EXPECT_EQ(size, 0u);
}

TEST(ReWire, ScriptedHostCutsMessagesToTheBuffer)
{
    rewire::ScriptedHost host;
    rewire::InstallLibrary(&host);
    ASSERT_EQ(rewire::RWPOpenImp(), rewire::kOk);
    ASSERT_EQ(rewire::RWPLoadDeviceImp("Morivel"), rewire::kOk);
    rewire::PortHandle handle = 0;
    ASSERT_EQ(rewire::RWPComConnectImp("MRVL", &handle), rewire::kOk);
    EXPECT_EQ(rewire::RWPComCheckConnectionImp(handle), rewire::kPortConnected);
    host.QueueMidi({0x90, 0x3C, 0x7F, 0xB0});
    std::uint8_t buffer[10];
    std::size_t size = sizeof buffer;
    ASSERT_EQ(rewire::RWPComReadImp(handle, 0, &size, buffer), rewire::kOk);
    EXPECT_EQ(size, 10u);
    std::int32_t count = 0;
    // The count fills bytes 4 to 7, leaving two of the ten, yet it reports all 4 queued bytes.
    std::memcpy(&count, buffer + 4, 4);
    EXPECT_EQ(count, 4);
    const std::int32_t stop = 4;
    EXPECT_EQ(rewire::RWPComSendImp(handle, 0, 4, &stop), rewire::kOk);
    size = sizeof buffer;
    ASSERT_EQ(rewire::RWPComReadImp(handle, 0, &size, buffer), rewire::kOk) << "the host answers the end";
    std::int32_t code = 0;
    std::memcpy(&code, buffer, 4);
    EXPECT_EQ(code, 6);
    host.Vanish();
    EXPECT_NE(rewire::RWPComCheckConnectionImp(handle), rewire::kPortConnected);
    // The host is a local object, so its pointer is withdrawn before it is destroyed.
    rewire::InstallLibrary(nullptr);
}

} // namespace
