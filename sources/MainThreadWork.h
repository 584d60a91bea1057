// Work that other threads hand to the user-interface thread, and the way the
// players' waits keep that thread serving it.
//
// The Flash ActiveX player and the QuickTime marshal run their calls on the
// user-interface thread only; each sets its hook here when it is built. The
// application's ProcessMainThreadWork runs RunSourcesMainThreadWork. Code
// that waits on the user-interface thread for a worker which may itself be
// waiting for that thread waits in 10 ms steps and serves the application's
// pending work between them (WaitServingMainThread); otherwise both wait
// forever.
#pragma once

// Pending work of one client; true when it ran a call.
using MainThreadWork = bool (*)();

// Hooks may be set, or cleared with null, from any thread.
void SetFlashMainThreadWork(MainThreadWork work);
void SetQuickTimeMainThreadWork(MainThreadWork work);

// False at once off the user-interface thread. On it: the Flash hook's work,
// then the QuickTime hook's; returns what the Flash hook returned (false
// without one).
bool RunSourcesMainThreadWork();

bool IsUserInterfaceThread();

// The installed application's ProcessMainThreadWork; nothing without one.
void ServeMainThreadWork();

constexpr int kMainThreadWaitStepMs = 10;

// Runs attempt(timeoutMs) until it returns true. On the user-interface thread
// each attempt waits at most kMainThreadWaitStepMs and the application's
// pending work runs after every failed one; elsewhere attempt gets -1 (wait
// without limit).
template <class Attempt> void WaitServingMainThread(Attempt attempt)
{
    if (!IsUserInterfaceThread()) {
        while (!attempt(-1)) {
        }
        return;
    }
    while (!attempt(kMainThreadWaitStepMs))
        ServeMainThreadWork();
}

// Sleeps one wait step; on the user-interface thread the application's
// pending work runs after it.
void SleepServingMainThread();
