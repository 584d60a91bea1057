// Runs Flash commands on the user-interface thread, where the Flash control
// lives, for players driven from any thread (their workers, the render
// thread, the project-loading thread).
//
// The commands go through a MainThreadSlot (sources/MainThreadWork.h), with
// its one time limit: a sender off that thread waits for its turn (the
// slot's sender lock, the Flash lock) and for the user-interface thread,
// which runs the command in RunPending, reached from the application's
// ProcessMainThreadWork through the sources' main-thread work; code that
// waits on that thread for a worker serves it between 10 ms steps, so a
// worker waiting here is never stranded. A command withdrawn at the time
// limit reports false. A command sent on the user-interface thread runs at
// once, without the lock: the variable commands that an open issues must
// not wait for the open.
//
// Lock order: the Flash lock, then whatever the command takes (a player's
// frame lock). The Flash lock is never held on the user-interface thread.
#pragma once

#include "core/Singleton.h"
#include "sources/MainThreadWork.h"

class FlashCommand;

class FlashCommandSlot {
public:
    // Runs the command on the user-interface thread and returns once it has
    // run or was withdrawn.
    void Send(FlashCommand& command);
    // User-interface thread: runs the pending command, if any; true when one ran.
    bool RunPending();
    // The senders' time limit in milliseconds (kCallSlotLimitMs);
    // tests shorten it.
    void SetTimeLimit(int milliseconds) { m_slot.SetTimeLimit(milliseconds); }
    // Runs one command on its player by code; any exception is caught and the
    // command keeps its result.
    static void Execute(FlashCommand& command);

private:
    MainThreadSlot m_slot;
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
