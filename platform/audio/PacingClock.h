// The clock that paces the simulated capture devices. Live runs use the
// monotonic clock; tests install a StepClock and move time themselves, so a
// simulated device captures exactly as many buffers as the test lets pass.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <climits>
#include <mutex>

namespace platform_audio {

class PacingClock {
public:
    virtual ~PacingClock() = default;
    // Nanoseconds on this clock's own scale.
    virtual std::int64_t Now() = 0;
    // Blocks until Now() >= deadline (true) or until stop is set and Wake is
    // called (false).
    virtual bool WaitUntil(std::int64_t deadline, const std::atomic<bool>& stop) = 0;
    // Wakes every waiter so that it looks at its stop flag again.
    virtual void Wake() = 0;
    // How far a device may fall behind and still deliver the missed buffers
    // at once; further behind, it skips to now.
    virtual std::int64_t MaxCatchUp() { return 250000000; }
    // A device that paces itself registers while it runs, so that a step clock
    // knows whom to wait for.
    virtual void Attach() {}
    virtual void Detach() {}
};

// The installed clock; the monotonic clock unless a test installed another
// (not owned). Install before a device starts, uninstall after it stopped.
PacingClock& GetPacingClock();
void InstallPacingClock(PacingClock* clock);

// The monotonic clock, with an interruptible wait.
class MonotonicPacingClock : public PacingClock {
public:
    std::int64_t Now() override;
    bool WaitUntil(std::int64_t deadline, const std::atomic<bool>& stop) override;
    void Wake() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

// A clock that moves only when told. Advance returns once every attached
// device has caught up, that is waits again for a time after the new now (or
// has detached), so everything due up to the new time has been delivered.
class StepClock : public PacingClock {
public:
    std::int64_t Now() override;
    bool WaitUntil(std::int64_t deadline, const std::atomic<bool>& stop) override;
    void Wake() override;
    void Attach() override;
    void Detach() override;
    // A test's step is delivered whole, however long.
    std::int64_t MaxCatchUp() override { return INT64_MAX; }

    void Advance(std::int64_t nanoseconds);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::int64_t m_now = 0;
    int m_attached = 0;
    std::uint64_t m_epoch = 1; // advances with every Advance
    int m_idle = 0;            // attached devices that wait for a time after m_now
};

} // namespace platform_audio
