/*
 * Checks the one call that installs the process-wide platform services and the one that takes them
 * out again. Both tests begin with an empty registry, install with a wxLogStderr, look at the
 * services through their static accessors and shut down. The services are global state, so what
 * one test leaves installed is there for the next. The shutdown keeps the string service, and each
 * test therefore uninstalls that one itself as its last step.
 */
#include "engine/PlatformServices.h"

#include "control/ControllerService.h"
#include "core/pixels/BlitterService.h"
#include "core/Memory.h"
#include "core/files/Path.h"
#include "core/text/StringService.h"
#include "core/files/SysFileSystem.h"
#include "core/system/SysThread.h"
#include "core/system/SysTime.h"
#include "core/Trace.h"
#include "core/files/VexResourcesService.h"
#include "core/files/VexWxResourcesService.h"
#include "core/system/W32System.h"
#include "gpu/DisplayProperties.h"
#include "gpu/GPULevelService.h"
#include "gpu/display/MonitorService.h"
#include "sources/quicktime/QuicktimeSystem.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <filesystem>

namespace {

// Starts every test from an empty registry, so that "first" means first of
// this installation.
struct PlatformServicesTest : ::testing::Test {
    void SetUp() override { SingletonRegistry::DeleteAll(); }
};

} // namespace

TEST_F(PlatformServicesTest, InstallsEveryServiceWithTheControllerServiceFirst)
{
    W32System* system = InstallPlatformServices(new wxLogStderr);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(System::Get(), system);
    EXPECT_NE(Trace::Get(), nullptr);
    EXPECT_NE(StringService::Get(), nullptr);
    EXPECT_NE(SysThreadExecuter::Get(), nullptr);
    EXPECT_NE(Memory::Get(), nullptr);
    EXPECT_NE(SysFileSystem::Get(), nullptr);
    EXPECT_NE(SysTime::Get(), nullptr);
    EXPECT_NE(QuicktimeSystem::Get(), nullptr);
    EXPECT_NE(MonitorService::Get(), nullptr);
    // The monitor service is in place after the installation but lists no monitors yet.
    EXPECT_EQ(MonitorService::Get()->GetCount(), 0);
    EXPECT_NE(WindowAdapterLocator::Get(), nullptr);
    EXPECT_NE(WindowDisplayPropertiesSource::Get(), nullptr);
    EXPECT_NE(BlitterService::Get(), nullptr);
    EXPECT_TRUE(wxLog::IsEnabled());

    SingletonRegistry& registry = SingletonRegistry::GetInstance();
    ASSERT_GT(registry.GetCount(), 0);
    // PeekInstance only looks, so the comparison cannot create the controller service it is
    // checking for. The cast gives both sides the registry's base type.
    EXPECT_EQ(registry.GetFirst(), static_cast<I_AutoFree*>(ControllerService::PeekInstance()));

    // "bin" is the folder this test program runs from.
    const std::wstring* bin = Path::FindAlias(L"bin");
    ASSERT_NE(bin, nullptr);
    // Resolving the /proc link gives the program's real location on Linux, whatever the working
    // directory is.
    EXPECT_EQ(std::filesystem::path(*bin), std::filesystem::canonical("/proc/self/exe").parent_path());

    ShutdownPlatformServices();
    StringService::Uninstall();
}

TEST_F(PlatformServicesTest, ShutdownLeavesOnlyTheStringService)
{
    InstallPlatformServices(new wxLogStderr);
    // What the application's initialisation adds: a resources service and
    // singletons of its own, which the shutdown must delete too.
    VexWxResourcesService::Install();
    // GetInstance creates the singleton here, so the null PeekInstance after the shutdown shows a
    // deletion and not a service that was never made.
    GPULevelService::GetInstance();

    ShutdownPlatformServices();

    EXPECT_EQ(SingletonRegistry::GetInstance().GetCount(), 0);
    EXPECT_EQ(ControllerService::PeekInstance(), nullptr);
    EXPECT_EQ(GPULevelService::PeekInstance(), nullptr);
    EXPECT_EQ(VexResourcesService::Get(), nullptr);
    EXPECT_EQ(MonitorService::Get(), nullptr);
    EXPECT_EQ(WindowAdapterLocator::Get(), nullptr);
    EXPECT_EQ(WindowDisplayPropertiesSource::Get(), nullptr);
    EXPECT_EQ(BlitterService::Get(), nullptr);
    EXPECT_EQ(QuicktimeSystem::Get(), nullptr);
    EXPECT_EQ(SysThreadExecuter::Get(), nullptr);
    EXPECT_EQ(Trace::Get(), nullptr);
    EXPECT_EQ(SysTime::Get(), nullptr);
    EXPECT_EQ(SysFileSystem::Get(), nullptr);
    EXPECT_EQ(Memory::Get(), nullptr);
    EXPECT_EQ(System::Get(), nullptr);
    // The one service expected to outlive the shutdown.
    EXPECT_NE(StringService::Get(), nullptr);

    // Logging after shutdown writes nothing and reports so.
    EXPECT_EQ(TraceLog(L"after shutdown %d", 1), 0);
    EXPECT_EQ(TraceDebug(L"after shutdown %d", 2), 0);
    StringService::Uninstall();
}
