// Where a deck lets go of the visual it played without waiting for it: the
// last release of a movie with a worker ends that worker here, on a thread
// of the releaser's own, so the frame of a cell switch does not wait for the
// outgoing movie's decode under way and its stop.
//
// Release runs the first half of the visual's release on the caller's
// thread (its texture is deleted there, the render thread's) and hands the
// second half over when there is one (VisualSource::BeginRelease). Handed
// releases finish one at a time in the order they came; until its release
// has finished a visual stays held (VisualHolds), so the library does not
// delete it, and in use, so opening, closing or starting it again waits for
// the end. Drain returns once every release handed over so far has
// finished: the engine's stop drains, so a project's close and the program's
// exit come after all of them. Each release is bounded by the worker's stop
// limit (sources/VisualSource.h), and so is a drain.
//
// Threads. Release and Drain on any thread; a wait on the user-interface
// thread serves its pending work (sources/MainThreadWork.h), which a
// player's stop may wait for. The thread starts at the first hand-over; the
// destructor drains and joins it.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class VisualHold;
class VisualSource;

class VisualReleaser {
public:
    VisualReleaser() = default;
    ~VisualReleaser();
    VisualReleaser(const VisualReleaser&) = delete;
    VisualReleaser& operator=(const VisualReleaser&) = delete;

    // One user less of the visual (nothing for null); the end of a last
    // release that would wait for a worker runs on the releaser's thread,
    // or here when that thread cannot be started.
    void Release(VisualSource* visual);
    void Drain();

private:
    struct Pending {
        VisualSource* visual;
        std::unique_ptr<VisualHold> hold;
    };
    void Run();
    bool StartThread();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Pending> m_pending;
    bool m_busy = false;    // a release taken off the queue is under way
    bool m_ending = false;  // the destructor asks the thread to leave
    std::thread m_thread;
};
