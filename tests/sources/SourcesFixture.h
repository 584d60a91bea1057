// What the sources tests share: a fake program clock, a recording trace and
// the services players use (memory, blitter, thread runner, strings and
// files). The visual source service is made fresh for every test.
#pragma once

#include "core/pixels/BlitterService.h"
#include "core/Memory.h"
#include "core/text/StringService.h"
#include "core/files/SysFileSystem.h"
#include "core/system/SysThread.h"
#include "core/Trace.h"
#include "core/pixels/W32BlitterService.h"
#include "core/files/WXWSysFileSystem.h"
#include "core/system/WXWSysThreadExecuter.h"
#include "sources/VisualSourceService.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/ScopedTrace.h"

#include <gtest/gtest.h>

#include <memory>

struct SourcesFixture : ::testing::Test {
    void SetUp() override
    {
        DeleteSingleton<VisualSourceService>();
        clock = std::make_unique<ScopedFakeSysTime>(5000);
        Memory::Install(new WXWMemory);
        BlitterService::Install(new W32BlitterService);
        SysThreadExecuter::Install(new WXWSysThreadExecuter);
        StringService::Install(new W32StringService);
        SysFileSystem::Install(new WXWSysFileSystem);
    }
    void TearDown() override
    {
        DeleteSingleton<VisualSourceService>();
        SysFileSystem::Uninstall();
        StringService::Uninstall();
        SysThreadExecuter::Uninstall();
        BlitterService::Uninstall();
        Memory::Uninstall();
        clock.reset();
    }
    std::unique_ptr<ScopedFakeSysTime> clock;
    ScopedTrace<> trace;
};
