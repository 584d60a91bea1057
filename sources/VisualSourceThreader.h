// The worker thread of a threaded movie player: it runs one command at a
// time (start, stop, advance the clock, show a frame, apply a speed) on the
// player, handed over through a single command slot.
//
// Two semaphores guard the slot. A sender takes the ready semaphore, which
// makes it the slot's owner once the previous command has run, stores the
// command and posts the go semaphore; the worker runs it and posts ready
// again. So at most one command is in flight and commands run in the order
// in which their senders obtained the slot. Senders on the user-interface
// thread wait in 10 ms steps and serve the application's pending work
// between them (sources/MainThreadWork.h).
//
// The player creates the worker on its first Acquire, starts it with
// SysThread::Start and, on its last Release, sends command 2 (waited for,
// within the stop's limit), waits for HasFinished and only then deletes it
// (VisualSource.h). A worker that misses the limit is abandoned: it ends on
// its own once its command returns and touches the player no more.
#pragma once

#include "core/system/SysThread.h"
#include "sources/ThreaderSemaphore.h"

#include <atomic>
#include <cstdint>

class MoviePlayer;

enum ThreaderCommand : std::int32_t {
    ThreaderNone = 0,
    ThreaderStart = 1,        // Start
    ThreaderStopAndEnd = 2,   // Stop, then the worker leaves its loop
    ThreaderAdvance = 3,      // Advance(argument)
    ThreaderShowFrameAt = 4,  // ShowFrameAt(argument)
    ThreaderApplySpeed = 5,   // ApplySpeed(argument as float)
};

class VisualSourceThreader : public SysThread {
public:
    // The player is not owned; the ready semaphore starts at one.
    explicit VisualSourceThreader(MoviePlayer* player);

    MoviePlayer* GetPlayer() const { return m_player; }

    // Hands one command to the worker. With wait, returns once it has run;
    // command 2 also releases the worker's last wait, so the thread ends.
    void Send(ThreaderCommand code, double argument, bool wait);

    // Makes the caller the slot's owner without storing a command: the
    // worker is idle until GiveBackSlot. For work that must not run beside
    // any worker command.
    void TakeSlot();
    void GiveBackSlot();

    // Command 2 and the end of the loop, waited for until limitMs of the
    // system clock have passed since begin; false when the limit ran out
    // (the worker is then abandoned).
    bool StopWithin(std::uint32_t begin, std::uint32_t limitMs);
    // Gives the worker up: it runs no further command and its thread ends
    // once the command under way, if any, has returned.
    void Abandon();

protected:
    bool Run() override;

private:
    MoviePlayer* m_player;
    // Written by the slot's owner before it posts go, read by the worker
    // after it took go: the semaphores order every access.
    ThreaderCommand m_code = ThreaderNone;
    double m_argument = 0;
    ThreaderSemaphore m_go;
    ThreaderSemaphore m_ready;
    std::atomic<bool> m_abandoned{false};
};
