/*
 * Runs each SysThread body on its own std::thread by way of a heap-allocated WXSysThread. Launch
 * owns that object until Run succeeds; from then on the new thread deletes it.
 */
#include "core/system/WXWSysThreadExecuter.h"

#include "platform/win32/Process.h"

#include <new>
#include <system_error>
#include <thread>
#include <utility>

bool WXSysThread::Run(std::thread* joinable)
{
    try {
        // The new thread may delete this object before the lines below run, so they use only the
        // local and the parameter, no member.
        std::thread thread([this] {
            Entry();
            delete this;
        });
        if (joinable)
            *joinable = std::move(thread);
        else
            thread.detach();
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
    return Launch(thread, nullptr);
}

bool WXWSysThreadExecuter::ExecuteJoinable(SysThread* thread, std::thread& joinable)
{
    return Launch(thread, &joinable);
}

bool WXWSysThreadExecuter::Launch(SysThread* thread, std::thread* joinable)
{
    if (!thread)
        return false;
    WXSysThread* system = new (std::nothrow) WXSysThread(thread);
    if (!system)
        return false;
    if (!system->Run(joinable)) {
        delete system;
        return false;
    }
    return true;
}
