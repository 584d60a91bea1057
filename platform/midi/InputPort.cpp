/*
 * Sorts a back end's raw bytes into listener calls and filled buffers. Receive feeds the parser
 * under the port's mutex, the parser calls back into the private methods here, and Deliver lets go
 * of the mutex around each listener call. Buffers move through Prepare, Add and Unprepare, with
 * their flags and the queue guarded by the same mutex.
 */
#include "platform/midi/InputPort.h"

#include <algorithm>

namespace midi {

InputPort::InputPort(InputListener* listener) : m_listener(listener) {}

InputPort::~InputPort()
{
    // Members are destroyed in reverse order of declaration, so the mutex and the parser would go
    // before m_input; ending it here keeps them alive while Receive may still run.
    m_input.reset();
}

Result InputPort::Start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_started = true;
    return kOk;
}

void InputPort::StopLocked(std::unique_lock<std::mutex>& lock)
{
    // Cleared before the wait so that Deliver turns away further calls meanwhile. A half-filled
    // buffer stays queued and is refilled from its start after a restart.
    m_started = false;
    m_filling = nullptr;
    // A listener may stop its own port from its call; it must not wait for itself.
    m_idle.wait(lock, [this] { return m_inCall == 0 || m_callThread == std::this_thread::get_id(); });
}

Result InputPort::Stop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    StopLocked(lock);
    return kOk;
}

Result InputPort::Reset()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    StopLocked(lock);
    for (LongBuffer* buffer : m_queue) {
        buffer->flags = (buffer->flags & ~kBufferQueued) | kBufferDone;
        buffer->recorded = 0;
    }
    m_queue.clear();
    return kOk;
}

Result InputPort::Close()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_queue.empty())
            return kStillPlaying;
        StopLocked(lock);
    }
    // Done without the mutex: the back end may wait here for a Receive in progress, which needs
    // that mutex to finish.
    m_input.reset();
    return kOk;
}

Result InputPort::Prepare(LongBuffer* buffer)
{
    if (!buffer || !buffer->data || buffer->length == 0)
        return kInvalidParam;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (buffer->flags & kBufferQueued)
        return kStillPlaying;
    buffer->flags = kBufferPrepared;
    return kOk;
}

Result InputPort::Add(LongBuffer* buffer)
{
    if (!buffer || !buffer->data || buffer->length == 0)
        return kInvalidParam;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!(buffer->flags & kBufferPrepared))
        return kUnprepared;
    if (buffer->flags & kBufferQueued)
        return kStillPlaying;
    // Drops the done bit, so a returned buffer can be added again without Prepare: flags are 1,
    // then 3 here, 5 when handed back, and 3 again.
    buffer->flags = kBufferPrepared | kBufferQueued;
    buffer->recorded = 0;
    m_queue.push_back(buffer);
    return kOk;
}

Result InputPort::Unprepare(LongBuffer* buffer)
{
    if (!buffer)
        return kInvalidParam;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (buffer->flags & kBufferQueued)
        return kStillPlaying;
    buffer->flags &= ~kBufferPrepared;
    return kOk;
}

void InputPort::Receive(const std::uint8_t* bytes, std::size_t length)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_receiving = &lock;
    for (std::size_t i = 0; i < length; ++i)
        m_parser.Feed(bytes[i], *this);
    m_receiving = nullptr;
}

template <class F> void InputPort::Deliver(F&& call)
{
    if (!m_started)
        return;
    // Counted before the mutex is released, so a Stop on another thread sees the call and waits
    // for it.
    ++m_inCall;
    m_callThread = std::this_thread::get_id();
    m_receiving->unlock();
    call();
    m_receiving->lock();
    --m_inCall;
    m_idle.notify_all();
}

void InputPort::ShortMessage(std::uint32_t message)
{
    Deliver([&] { m_listener->OnData(message); });
}

void InputPort::Damaged(std::uint32_t partial)
{
    Deliver([&] { m_listener->OnError(partial); });
}

void InputPort::SysExBegin()
{
    // The buffer stays in the queue while it fills, so Close and Unprepare answer kStillPlaying
    // meanwhile.
    m_filling = (m_started && !m_queue.empty()) ? m_queue.front() : nullptr;
    m_overflow = false;
    if (m_filling)
        m_filling->recorded = 0;
}

void InputPort::SysExByte(std::uint8_t byte)
{
    if (!m_filling)
        return;
    if (m_filling->recorded < m_filling->length)
        m_filling->data[m_filling->recorded++] = byte;
    else
        m_overflow = true; // the rest of the message is dropped; the buffer comes back as an error
}

void InputPort::SysExEnd(bool complete)
{
    LongBuffer* buffer = m_filling;
    m_filling = nullptr;
    if (!buffer)
        return;
    const auto it = std::find(m_queue.begin(), m_queue.end(), buffer);
    if (it == m_queue.end())
        return;
    m_queue.erase(it);
    // Off the queue and unmarked before the listener runs, because it may Add the same buffer
    // again from that call.
    buffer->flags = (buffer->flags & ~kBufferQueued) | kBufferDone;
    if (complete && !m_overflow)
        Deliver([&] { m_listener->OnLongData(buffer); });
    else
        Deliver([&] { m_listener->OnLongError(buffer); });
}

} // namespace midi
