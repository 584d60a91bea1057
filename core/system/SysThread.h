// A thread body and the installable runner that starts it on a new thread.
//
// The owner creates a SysThread subclass, calls Start, and later RequestStop;
// the body's Run polls IsStopRequested and returns. The owner polls
// HasFinished and deletes the object once it is true: from that moment the
// runner no longer touches it. An exception that escapes Run ends the thread
// in order (a debug trace line, the finished flag set).
//
// Start clears both flags before the thread exists, so a stop requested right
// after Start, before the body runs, is honoured. Start may be called again
// once HasFinished is true (and after StartJoinable, Join has returned), never
// while the body still runs.
#pragma once

#include "core/Singleton.h"

#include <atomic>
#include <thread>

class SysThread {
public:
    SysThread() = default;
    SysThread(const SysThread&) = delete;
    SysThread& operator=(const SysThread&) = delete;
    // A thread never joined is let go, as Start's threads are.
    virtual ~SysThread();

    // Hands the body to the installed runner, which returns at once. False when
    // no thread could be created (or no runner is installed): the finished flag
    // is then already set, so a waiting owner is released.
    bool Start();
    // As Start, but the runner keeps the system thread for Join instead of
    // letting it end on its own, for an owner that must know the thread has
    // wholly gone (its thread-local clean-up, such as a GPU driver's, done)
    // before it tears down what that clean-up touches.
    bool StartJoinable();
    // Once HasFinished is true: waits until the system thread has ended.
    // Nothing after Start, or when there is no thread to wait for.
    void Join();
    // Asks the body to stop; returns at once without waiting.
    void RequestStop() { m_stopRequested.store(true); }
    bool IsStopRequested() const { return m_stopRequested.load(); }
    // True once Run has returned (or thrown), or the start failed.
    bool HasFinished() const { return m_finished.load(); }

    // What the runner's new thread executes: traces the start, runs the body
    // with every exception caught and traced, traces the end, and sets the
    // finished flag as its very last access to this object. Returns Run's
    // result, false after an exception.
    bool ThreadMain();

protected:
    // The body; runs on the new thread.
    virtual bool Run() = 0;

private:
    bool StartWith(bool joinable);

    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread; // from StartJoinable, until Join
};

class SysThreadExecuter : public T_Installable<SysThreadExecuter> {
public:
    // Runs thread->ThreadMain() on a new thread and returns at once; false when
    // the thread could not be created. Any thread; each call starts one thread.
    // The SysThread is not owned and must outlive its run.
    virtual bool Execute(SysThread* thread) = 0;
    // As Execute, but the new thread is stored in joinable, not detached; the
    // caller joins it. Runners that cannot hand out their threads refuse.
    virtual bool ExecuteJoinable(SysThread*, std::thread&) { return false; }
};
