// One open input: the back end's bytes go through the stream parser into
// short messages and the queue of system-exclusive buffers, and from there to
// the listener while the port is started. Shared by every back end.
//
// Lock order: the port's mutex is never held while the listener runs or while
// the back end input is destroyed.
#pragma once

#include "platform/midi/MidiBackend.h"
#include "platform/midi/MidiStreamParser.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace midi {

class InputPort : public ByteSink, private MidiStreamParser::Output {
public:
    explicit InputPort(InputListener* listener);
    ~InputPort() override;

    // Takes the back end's side once it is open.
    void Attach(std::unique_ptr<BackendInput> input) { m_input = std::move(input); }

    Result Start();
    Result Stop();
    Result Reset();
    // kStillPlaying while buffers are queued; otherwise stops and detaches the
    // back end, after which no byte arrives any more.
    Result Close();

    Result Prepare(LongBuffer* buffer);
    Result Add(LongBuffer* buffer);
    Result Unprepare(LongBuffer* buffer);

    void Receive(const std::uint8_t* bytes, std::size_t length) override;

private:
    void ShortMessage(std::uint32_t message) override;
    void SysExBegin() override;
    void SysExByte(std::uint8_t byte) override;
    void SysExEnd(bool complete) override;
    void Damaged(std::uint32_t partial) override;

    // Runs a listener call with the mutex released; only while started.
    template <class F> void Deliver(F&& call);
    void StopLocked(std::unique_lock<std::mutex>& lock);

    InputListener* m_listener;
    std::unique_ptr<BackendInput> m_input;
    MidiStreamParser m_parser; // back-end thread only

    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::unique_lock<std::mutex>* m_receiving = nullptr; // the lock Receive holds, for Deliver
    bool m_started = false;
    int m_inCall = 0;
    std::thread::id m_callThread;
    std::deque<LongBuffer*> m_queue;
    LongBuffer* m_filling = nullptr; // head of the queue while a message goes into it
    bool m_overflow = false;
};

} // namespace midi
