/*
 * Passes a wake-up between threads through a locked flag, so a signal sent before the wait begins
 * is not lost.
 */
#include "sources/dshow/DirectShowMovieCallback.h"

int DirectShowMovieCallback::SampleCB()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_signalled = true;
    }
    m_set.notify_one();
    return 1;
}

bool DirectShowMovieCallback::Wait()
{
    std::unique_lock<std::mutex> lock(m_lock);
    const bool signalled = m_set.wait_until(lock, m_deadline, [this] { return m_signalled; });
    m_signalled = false;
    return signalled;
}
