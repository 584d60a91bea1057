// Runs Flash commands on the user-interface thread, where the Flash control
// lives, for players driven from any thread (their workers, the render
// thread, the project-loading thread).
//
// A sender off that thread takes the Flash lock, so that one sender at a time
// uses the slot, stores its command, posts the pending semaphore, wakes the
// user-interface thread (ApplicationBase::PostWakeUp) and waits on the done
// semaphore. The user-interface thread runs the command in RunPending, which
// the application's ProcessMainThreadWork reaches through the sources'
// main-thread work; code that waits on that thread for a worker serves it
// between 10 ms steps, so a worker waiting here is never stranded. A command
// sent on the user-interface thread runs at once, without the lock: the
// variable commands that an open issues must not wait for the open.
//
// Lock order: the Flash lock, then whatever the command takes (a player's
// frame lock). The Flash lock is never held on the user-interface thread.
#pragma once

#include "core/Singleton.h"

#include <wx/thread.h>

class FlashCommand;

class FlashCommandSlot {
public:
    FlashCommandSlot();

    // Runs the command on the user-interface thread and returns once it has
    // run; the quit command is posted without waiting.
    void Send(FlashCommand& command);
    // User-interface thread: runs the pending command, if any; true when one ran.
    bool RunPending();
    // Runs one command on its player by code; any exception is caught and the
    // command keeps its result.
    static void Execute(FlashCommand& command);

private:
    // Written by the lock's holder before it posts pending, read by the
    // user-interface thread after it took pending.
    FlashCommand* m_pending = nullptr;
    wxSemaphore m_pendingSemaphore;
    wxSemaphore m_doneSemaphore;
};

class W32FlashThreader : public T_Singleton<W32FlashThreader> {
public:
    // Clears the main-thread work it installed.
    ~W32FlashThreader() override;

    FlashCommandSlot& GetCommandSlot() { return m_slot; }

private:
    friend class T_Singleton<W32FlashThreader>;
    // Installs RunPending as the sources' Flash main-thread work.
    W32FlashThreader();

    FlashCommandSlot m_slot;
};
