/*
 * Two atomic hooks hold work for the user-interface thread, and RunSourcesMainThreadWork calls
 * them there. A polling loop gets pending work done through SleepServingMainThread, which hands
 * over to the application; a slot's wake-up goes to that same application.
 */
#include "sources/MainThreadWork.h"

#include "core/ApplicationBase.h"

#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <thread>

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
    // A single load serves both the test and the call, so a hook cleared by another thread in
    // between is not called as null.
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

void MainThreadSlot::WakeServingThread()
{
    if (ApplicationBase* application = ApplicationBase::Get())
        application->PostWakeUp();
}
