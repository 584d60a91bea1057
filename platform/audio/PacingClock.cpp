/*
 * Keeps time for the simulated devices, on the steady clock or on one that a caller moves by hand.
 * A device waits in WaitUntil for its deadline; to stop it, its flag is set first and Wake called
 * after, since a sleeping waiter does not notice the flag by itself. StepClock counts the waiters
 * whose deadline still lies ahead, and Advance returns when that count reaches the attached
 * devices.
 */
#include "platform/audio/PacingClock.h"

#include <chrono>

namespace platform_audio {

namespace {

MonotonicPacingClock g_monotonic;
std::atomic<PacingClock*> g_installed{nullptr};

} // namespace

PacingClock& GetPacingClock()
{
    PacingClock* clock = g_installed.load();
    return clock ? *clock : g_monotonic;
}

void InstallPacingClock(PacingClock* clock) { g_installed.store(clock); }

std::int64_t MonotonicPacingClock::Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool MonotonicPacingClock::WaitUntil(std::int64_t deadline, const std::atomic<bool>& stop)
{
    const std::chrono::steady_clock::time_point until{std::chrono::nanoseconds(deadline)};
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait_until(lock, until, [&] { return stop.load(); });
    return !stop.load();
}

void MonotonicPacingClock::Wake()
{
    // Taking the lock orders the wake after a waiter's check of its flag.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.notify_all();
}

std::int64_t StepClock::Now()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

bool StepClock::WaitUntil(std::int64_t deadline, const std::atomic<bool>& stop)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    std::uint64_t countedIn = 0; // the epoch in which this waiter counted itself idle
    for (;;) {
        if (stop.load()) {
            // Leaving takes back the count made in this epoch; one from an earlier epoch was
            // already cleared by Advance.
            if (countedIn == m_epoch)
                --m_idle;
            m_changed.notify_all();
            return false;
        }
        if (m_now >= deadline)
            return true;
        // Counts once per epoch, however often the wait wakes early.
        if (countedIn != m_epoch) {
            countedIn = m_epoch;
            ++m_idle;
            m_changed.notify_all();
        }
        m_changed.wait(lock);
    }
}

void StepClock::Wake()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.notify_all();
}

void StepClock::Attach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_attached;
}

void StepClock::Detach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_attached;
    m_changed.notify_all();
}

void StepClock::Advance(std::int64_t nanoseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_now += nanoseconds;
    ++m_epoch; // every waiter must look at the new time before it counts as idle again
    m_idle = 0;
    m_changed.notify_all();
    // With deadlines every 10 and now moved from 0 to 25, a device returns for 10 and 20 and
    // counts as idle at 30. With none attached this returns at once.
    m_changed.wait(lock, [&] { return m_idle >= m_attached; });
}

} // namespace platform_audio
