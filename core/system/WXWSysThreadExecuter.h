// The thread runner: each Execute starts one detached system thread (or, for
// ExecuteJoinable, one the caller joins), held by a WXSysThread that sets up
// COM for the thread, runs the SysThread's ThreadMain and deletes itself when
// that returns.
//
// The system thread is a std::thread, not a wxThread: wxWidgets' clean-up at
// exit touches every detached wxThread it knows of, and one that is still
// ending then (its body done, its own exit not yet) crashes the process.
// Nothing of wxWidgets knows of these threads.
#pragma once

#include "core/system/SysThread.h"

#include <thread>

class WXSysThread {
public:
    explicit WXSysThread(SysThread* body) : m_body(body) {}
    WXSysThread(const WXSysThread&) = delete;
    WXSysThread& operator=(const WXSysThread&) = delete;

    // Starts the system thread with the default stack size. True: the object
    // now belongs to that thread and deletes itself when it ends. False: no
    // thread was created and the caller still owns the object. With joinable,
    // the thread is stored there rather than detached.
    bool Run(std::thread* joinable = nullptr);

private:
    void Entry();

    SysThread* m_body; // not owned; not touched after its ThreadMain returns
};

class WXWSysThreadExecuter : public SysThreadExecuter {
public:
    // False when the system thread cannot be created.
    bool Execute(SysThread* thread) override;
    bool ExecuteJoinable(SysThread* thread, std::thread& joinable) override;

private:
    static bool Launch(SysThread* thread, std::thread* joinable);
};
