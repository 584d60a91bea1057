#include "sources/MainThreadWork.h"

#include "core/ApplicationBase.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace {

std::atomic<MainThreadWork> g_flashWork{nullptr};
std::atomic<MainThreadWork> g_quickTimeWork{nullptr};

} // namespace

void SetFlashMainThreadWork(MainThreadWork work)
{
    g_flashWork.store(work);
}

void SetQuickTimeMainThreadWork(MainThreadWork work)
{
    g_quickTimeWork.store(work);
}

bool RunSourcesMainThreadWork()
{
    if (!IsUserInterfaceThread())
        return false;
    bool result = false;
    if (MainThreadWork flash = g_flashWork.load())
        result = flash();
    if (MainThreadWork quickTime = g_quickTimeWork.load())
        quickTime();
    return result;
}

bool IsUserInterfaceThread()
{
    return wxIsMainThread();
}

void ServeMainThreadWork()
{
    if (ApplicationBase* application = ApplicationBase::Get())
        application->ProcessMainThreadWork();
}

void SleepServingMainThread(MainThreadSleep sleep)
{
    if (sleep)
        sleep(kMainThreadWaitStepMs);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(kMainThreadWaitStepMs));
    if (IsUserInterfaceThread())
        ServeMainThreadWork();
}

MainThreadSlot::MainThreadSlot() : m_pendingSemaphore(0, 0), m_doneSemaphore(0, 0) {}

bool MainThreadSlot::Run(Call call, void* context)
{
    if (IsUserInterfaceThread()) {
        call(context);
        return true;
    }
    std::lock_guard<std::mutex> sender(m_senderLock);
    {
        std::lock_guard<std::mutex> pending(m_pendingLock);
        m_pendingCall = call;
        m_pendingContext = context;
    }
    m_pendingSemaphore.Post();
    if (ApplicationBase* application = ApplicationBase::Get())
        application->PostWakeUp();
    const int limit = m_timeLimitMs.load();
    if (m_doneSemaphore.WaitTimeout(unsigned(limit > 0 ? limit : 0)) == wxSEMA_NO_ERROR)
        return true;
    std::function<void()> observer;
    {
        std::lock_guard<std::mutex> lock(m_observerLock);
        observer = m_timeOutObserver;
    }
    if (observer)
        observer();
    bool withdrawn = false;
    {
        std::lock_guard<std::mutex> pending(m_pendingLock);
        if (m_pendingContext == context && m_pendingCall == call) {
            m_pendingCall = nullptr;
            m_pendingContext = nullptr;
            withdrawn = true;
        }
    }
    if (withdrawn) {
        // Takes back this call's post unless the user-interface thread took
        // it already and will find nothing pending.
        m_pendingSemaphore.TryWait();
        return false;
    }
    // Taken just now: the call runs on and must not outlive its context.
    m_doneSemaphore.Wait();
    return true;
}

bool MainThreadSlot::RunPending()
{
    if (!IsUserInterfaceThread() || m_pendingSemaphore.TryWait() != wxSEMA_NO_ERROR)
        return false;
    Call call = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> pending(m_pendingLock);
        call = m_pendingCall;
        context = m_pendingContext;
        m_pendingCall = nullptr;
        m_pendingContext = nullptr;
    }
    if (!call)
        return false;
    call(context);
    m_doneSemaphore.Post();
    return true;
}

void MainThreadSlot::SetTimeOutObserver(std::function<void()> observer)
{
    std::lock_guard<std::mutex> lock(m_observerLock);
    m_timeOutObserver = std::move(observer);
}
