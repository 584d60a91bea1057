// The plug-in thread: every call into the Flash plug-in library runs on one
// thread of its own, which takes FlashCommand records from other threads one
// at a time and runs them on their players.
//
// A sender takes the plug-in lock, so that one sender at a time uses the
// messenger, stores its command, posts the pending semaphore and waits on the
// done semaphore; the quit command is posted without waiting. A command sent
// on the plug-in thread itself (the variable commands of an instantiation)
// runs at once. When the thread could not start, or has ended, a command
// is not run and keeps its false result, so no sender waits forever.
//
// The threader is a singleton made by the first command. Its destructor asks
// what still needs the thread to let go of it (the boot movie), posts quit
// and waits for the thread to end in 10 ms steps for up to 2 s; a thread that
// does not end by then is left running with its messenger and its quit
// record, both kept alive, and a log line says so.
#pragma once

#include "core/Singleton.h"
#include "core/system/SysThread.h"

#include <atomic>
#include <functional>
#include <semaphore>
#include <thread>

class FlashCommand;

class OSXFlashThreadMessenger : public SysThread {
public:
    OSXFlashThreadMessenger();

    // Runs the command on the plug-in thread; returns once it has run, or
    // at once for quit.
    void Send(FlashCommand& command);
    // Runs one command on its player by code; exceptions are caught and the
    // command keeps its result.
    void Execute(FlashCommand& command);
    bool IsPluginThread() const { return m_threadId.load() == std::this_thread::get_id(); }

protected:
    bool Run() override;

private:
    // Written by the plug-in lock's holder before it posts pending, read by
    // the plug-in thread after it took pending.
    FlashCommand* m_pending = nullptr;
    // Not the toolkit's: the thread may still wait on them while the
    // process exits, after the toolkit has shut down.
    std::counting_semaphore<> m_pendingSemaphore{0};
    std::counting_semaphore<> m_doneSemaphore{0};
    bool m_quit = false;  // plug-in thread only
    std::atomic<std::thread::id> m_threadId{};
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
