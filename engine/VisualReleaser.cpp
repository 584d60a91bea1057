/*
 * Splits the end of a visual's release between the calling thread and one worker thread. Release
 * queues the second half, Run finishes entries from the front outside the lock, and Drain waits
 * for an empty queue and an idle worker. Queue, flags and thread start share one mutex.
 */
#include "engine/VisualReleaser.h"

#include "core/Trace.h"
#include "engine/VisualHolds.h"
#include "sources/MainThreadWork.h"
#include "sources/VisualSource.h"

#include <system_error>

VisualReleaser::~VisualReleaser()
{
    Drain();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void VisualReleaser::Release(VisualSource* visual)
{
    if (!visual)
        return;
    // Held before the first half, so that the visual outlives the second.
    auto hold = std::make_unique<VisualHold>(visual);
    if (!visual->BeginRelease())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!StartThread()) {
        // FinishRelease may wait for a movie's worker, so the mutex is given up first.
        lock.unlock();
        visual->FinishRelease();
        return;
    }
    m_pending.push_back({visual, std::move(hold)});
    lock.unlock();
    m_changed.notify_all();
}

void VisualReleaser::Drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    WaitServingMainThread(m_changed, lock, [this] { return m_pending.empty() && !m_busy; });
}

bool VisualReleaser::StartThread()
{
    if (m_thread.joinable())
        return true;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        TraceLog(L"No thread for the visuals' releases: they end on the render thread");
        return false;
    }
    return true;
}

void VisualReleaser::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_ending || !m_pending.empty(); });
        // Ending alone does not stop the loop: entries still queued are finished first.
        if (m_pending.empty())
            return;
        Pending pending = std::move(m_pending.front());
        m_pending.pop_front();
        // Set under the lock that covered the pop, so Drain cannot see an empty queue and an idle
        // thread while this release is still running.
        m_busy = true;
        lock.unlock();
        pending.visual->FinishRelease();
        pending.hold.reset();
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}
