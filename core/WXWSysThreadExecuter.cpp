#include "core/WXWSysThreadExecuter.h"

#include "platform/win32/Process.h"

#include <new>

wxThread::ExitCode WXSysThread::Entry()
{
    win32::InitializeCom();
    m_body->ThreadMain();
    return nullptr;
}

bool WXWSysThreadExecuter::Execute(SysThread* thread)
{
    if (!thread)
        return false;
    WXSysThread* system = new (std::nothrow) WXSysThread(thread);
    if (!system)
        return false;
    // A detached thread that never ran does not delete itself.
    if (system->Run() != wxTHREAD_NO_ERROR) {
        delete system;
        return false;
    }
    return true;
}
