// The counting semaphore of a movie player's worker (VisualSourceThreader).
//
// Built on the standard library's mutex and condition variable rather than
// wxSemaphore: wxWidgets is not built with the thread sanitizer, and its
// semaphore's own mutex, taken on one thread while the worker makes another,
// was reported as a race inside the toolkit. Here every step is visible.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class ThreaderSemaphore {
public:
    void Post()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_count;
        }
        m_posted.notify_one();
    }

    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_posted.wait(lock, [this] { return m_count > 0; });
        --m_count;
    }

    // False when nothing was posted within timeoutMs.
    bool WaitFor(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_count > 0; }))
            return false;
        --m_count;
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    int m_count = 0;
};
