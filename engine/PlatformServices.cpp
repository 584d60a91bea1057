/*
 * Sets up the services shared by the whole process and takes them down at exit. Installation puts
 * a new object into each service's slot, and shutdown empties the slots once the singletons are
 * gone. The two orders are not mirror images: trace goes up before QuickTime, monitors and blitter
 * but also comes down after them.
 */
#include "engine/PlatformServices.h"

#include "control/ControllerService.h"
#include "core/Memory.h"
#include "core/files/Path.h"
#include "core/Singleton.h"
#include "core/text/StringService.h"
#include "core/system/SysTime.h"
#include "core/files/VexResourcesService.h"
#include "core/pixels/W32BlitterService.h"
#include "core/system/W32System.h"
#include "core/W32Trace.h"
#include "core/files/WXWSysFileSystem.h"
#include "core/system/WXWSysThreadExecuter.h"
#include "gpu/display/MonitorService.h"
#include "platform/win32/Process.h"
#include "sources/quicktime/QuicktimeSystem.h"

#include <wx/image.h>
#include <wx/log.h>

#include <new>

W32System* InstallPlatformServices(wxLog* logTarget)
{
    W32System* system = new (std::nothrow) W32System;
    System::Install(system);
    win32::InitializeCom();
    wxInitAllImageHandlers();
    // SetActiveTarget returns the previous target, which then belongs to the caller; deleting it
    // avoids a leak, and a null one is harmless.
    delete wxLog::SetActiveTarget(logTarget);
    wxLog::EnableLogging(true);
    // Created before any other singleton, so that the registry deletes it
    // last: every later singleton may still reach the controllers' channels.
    ControllerService::GetInstance();
    Trace::Install(new (std::nothrow) W32Trace);
    StringService::Install(new (std::nothrow) W32StringService);
    SysThreadExecuter::Install(new (std::nothrow) WXWSysThreadExecuter);
    Memory::Install(new (std::nothrow) WXWMemory);
    SysFileSystem::Install(new (std::nothrow) WXWSysFileSystem);
    SysTime::Install(new (std::nothrow) WXWSysTime);
    QuicktimeSystem::Install(new (std::nothrow) W32QuicktimeSystem);
    InstallW32MonitorService();
    BlitterService::Install(new (std::nothrow) W32BlitterService);
    Path::SetAlias(L"bin", W32System::ExecutableFolder(W32System::GetExecutablePath()));
    return system;
}

void ShutdownPlatformServices()
{
    // Comes first, while the services are still installed, so that the singletons' destructors can
    // still trace, reach files or use the system.
    SingletonRegistry::DeleteAll();
    VexResourcesService::Uninstall();
    UninstallMonitorService();
    BlitterService::Uninstall();
    QuicktimeSystem::Uninstall();
    SysThreadExecuter::Uninstall();
    Trace::Uninstall();
    SysTime::Uninstall();
    SysFileSystem::Uninstall();
    Memory::Uninstall();
    System::Uninstall();
    win32::UninitializeCom();
}
