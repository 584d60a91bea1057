// The plug-in thread: every call into the Flash plug-in library runs on one
// thread of its own, which takes FlashCommand records from other threads one
// at a time through a call slot (sources/CallSlot.h) and runs them on their
// players.
//
// A sender waits for its turn (the slot's sender lock, the plug-in lock) and
// for the plug-in thread to run its command, with the slot's one time limit:
// a command the thread has not taken by then is withdrawn and keeps its
// false result. A command sent on the plug-in thread itself (the variable
// commands of an instantiation) runs at once. When the thread could not
// start, or has ended, a command is not run and keeps its false result, so
// no sender waits forever.
//
// The threader is a singleton made by the first command. Its destructor asks
// what still needs the thread to let go of it (the boot movie), sends quit
// and waits for the thread to end in 10 ms steps for up to 2 s; a thread that
// does not end by then is left running with its messenger, kept alive, and a
// log line says so.
#pragma once

#include "core/Singleton.h"
#include "core/system/SysThread.h"
#include "sources/CallSlot.h"

#include <functional>

class FlashCommand;

class OSXFlashThreadMessenger : public SysThread {
public:
    OSXFlashThreadMessenger();

    // Runs the command on the plug-in thread; returns once it has run or
    // was withdrawn, or at once when the thread has ended.
    void Send(FlashCommand& command);
    // Runs one command on its player by code; exceptions are caught and the
    // command keeps its result.
    void Execute(FlashCommand& command);
    bool IsPluginThread() const { return m_slot.IsServingThread(); }
    // The senders' time limit in milliseconds (kCallSlotLimitMs); tests
    // shorten it.
    void SetTimeLimit(int milliseconds) { m_slot.SetTimeLimit(milliseconds); }

protected:
    bool Run() override;

private:
    OwnThreadSlot m_slot;
    bool m_quit = false;  // plug-in thread only
};

class OSXFlashThreader : public T_Singleton<OSXFlashThreader> {
public:
    ~OSXFlashThreader() override;

    OSXFlashThreadMessenger& GetMessenger() { return *m_messenger; }

    // What must let go of the plug-in thread before it ends; runs first
    // thing in the destructor, on the destroying thread. Null clears it.
    static void SetBeforeQuit(std::function<void()> beforeQuit);

    static constexpr int kQuitWaitStepMs = 10;
    static constexpr int kQuitWaitSteps = 200;

private:
    friend class T_Singleton<OSXFlashThreader>;
    // Starts the plug-in thread.
    OSXFlashThreader();

    OSXFlashThreadMessenger* m_messenger;  // owned unless the thread outlives the wait
};
