// A gate that holds the threads passing it while it is closed, for tests of
// who waits for whom.
#pragma once

#include <condition_variable>
#include <mutex>

// Holds the threads that pass it while it is closed.
class Gate {
public:
    explicit Gate(bool open = true) : m_open(open) {}
    void Pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void Close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Returns once a thread has reached the gate. A closed gate still holds
    // it; a gate that something else opened meanwhile may have let it by, so
    // waiting for a thread to be held there could wait forever.
    void WaitUntilReached()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_arrived > 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open;
    int m_arrived = 0;
};
