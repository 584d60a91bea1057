#include "sources/VisualSourceThreader.h"

#include "core/system/SysTime.h"
#include "sources/MainThreadWork.h"
#include "sources/MoviePlayer.h"

namespace {

// Takes the semaphore, in steps on the user-interface thread.
void Take(ThreaderSemaphore& semaphore)
{
    WaitServingMainThread([&](int timeoutMs) {
        if (timeoutMs < 0) {
            semaphore.Wait();
            return true;
        }
        return semaphore.WaitFor(timeoutMs);
    });
}

// Takes the semaphore in steps until limitMs of the system clock have
// passed since begin; the user-interface thread serves its work between.
bool TakeWithin(ThreaderSemaphore& semaphore, std::uint32_t begin, std::uint32_t limitMs)
{
    return WaitServingMainThread([&](int timeoutMs) { return semaphore.WaitFor(timeoutMs); },
                                 [&] { return ReadSysMilliseconds() - begin >= limitMs; });
}

} // namespace

VisualSourceThreader::VisualSourceThreader(MoviePlayer* player) : m_player(player)
{
    m_ready.Post();
}

void VisualSourceThreader::TakeSlot()
{
    Take(m_ready);
}

void VisualSourceThreader::GiveBackSlot()
{
    m_ready.Post();
}

void VisualSourceThreader::Send(ThreaderCommand code, double argument, bool wait)
{
    TakeSlot();
    m_argument = argument;
    m_code = code;
    m_go.Post();
    if (wait) {
        // Completion: the worker posts ready once the command has run.
        Take(m_ready);
        m_ready.Post();
    }
    if (code == ThreaderStopAndEnd)
        m_go.Post();
}

bool VisualSourceThreader::StopWithin(std::uint32_t begin, std::uint32_t limitMs)
{
    if (!TakeWithin(m_ready, begin, limitMs)) {
        Abandon();
        return false;
    }
    m_argument = 0;
    m_code = ThreaderStopAndEnd;
    m_go.Post();
    const bool done = TakeWithin(m_ready, begin, limitMs);
    if (done)
        m_ready.Post();
    // The worker's last wait, whenever its stop returns.
    m_go.Post();
    return done;
}

void VisualSourceThreader::Abandon()
{
    m_abandoned.store(true);
    m_go.Post();
}

bool VisualSourceThreader::Run()
{
    for (;;) {
        m_go.Wait();
        // Given up by the player: it is no longer this thread's to touch.
        if (m_abandoned.load())
            return true;
        const ThreaderCommand code = m_code;
        const double argument = m_argument;
        switch (code) {
        case ThreaderStart: m_player->Start(); break;
        case ThreaderStopAndEnd: m_player->Stop(); break;
        case ThreaderAdvance: m_player->Advance(argument); break;
        case ThreaderShowFrameAt: m_player->ShowFrameAt(argument); break;
        case ThreaderApplySpeed: m_player->ApplySpeed(static_cast<float>(argument)); break;
        default: break;
        }
        m_code = ThreaderNone;
        m_ready.Post();
        if (code == ThreaderStopAndEnd)
            break;
    }
    // The sender of command 2 posts go once more after it saw completion.
    m_go.Wait();
    return true;
}
