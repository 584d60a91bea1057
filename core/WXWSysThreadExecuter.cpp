/*
 * Runs each SysThread on its own detached thread, through a heap-allocated WXSysThread that owns
 * itself once started.
 */
#include "core/WXWSysThreadExecuter.h"

#include "platform/win32/Process.h"

#include <new>
#include <system_error>
#include <thread>

bool WXSysThread::Run()
{
    try {
        std::thread([this] {
            Entry();
            delete this;
        }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void WXSysThread::Entry()
{
    win32::InitializeCom();
    m_body->ThreadMain();
}

bool WXWSysThreadExecuter::Execute(SysThread* thread)
{
    if (!thread)
        return false;
    WXSysThread* system = new (std::nothrow) WXSysThread(thread);
    if (!system)
        return false;
    // After a successful Run the wrapper may already be deleted, so only the failure path may
    // touch it.
    if (!system->Run()) {
        delete system;
        return false;
    }
    return true;
}
