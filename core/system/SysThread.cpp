#include "core/system/SysThread.h"

#include "core/Trace.h"

SysThread::~SysThread()
{
    if (m_thread.joinable())
        m_thread.detach();
}

bool SysThread::Start()
{
    return StartWith(false);
}

bool SysThread::StartJoinable()
{
    return StartWith(true);
}

void SysThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool SysThread::StartWith(bool joinable)
{
    // The previous run has finished (the contract of Start); its thread ends now.
    Join();
    m_finished.store(false);
    m_stopRequested.store(false);
    SysThreadExecuter* runner = SysThreadExecuter::Get();
    if (runner && (joinable ? runner->ExecuteJoinable(this, m_thread) : runner->Execute(this)))
        return true;
    TraceDebug(L"Could not start thread %08X", static_cast<const void*>(this));
    m_finished.store(true);
    return false;
}

bool SysThread::ThreadMain()
{
    const void* self = this;
    TraceDebug(L"Starting thread %08X", self);
    bool result = false;
    try {
        result = Run();
    } catch (...) {
        TraceDebug(L"Exception in thread %08X, bailing out", self);
        result = false;
    }
    TraceDebug(L"Quitting thread %08X", self);
    // The owner may delete this object as soon as it sees the flag.
    m_finished.store(true);
    return result;
}
