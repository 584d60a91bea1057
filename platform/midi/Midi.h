// MIDI ports as the devices of the control layer use them: port lists, input
// with short messages and system-exclusive buffers handed back through a
// listener, output of short and long messages.
//
// Contract:
//   - Port names are UTF-8 and unique within their direction; a port is opened
//     by the capabilities record the list gave for it.
//   - Every operation answers a Result. A null or already closed handle
//     answers kInvalidHandle and does nothing else.
//   - Input: nothing reaches the listener before StartInput or after
//     StopInput, ResetInput or CloseInput has returned; those three wait while
//     a listener call runs on another thread. Listener calls come on the back
//     end's thread, one at a time per port. A listener may queue buffers again
//     from inside OnLongData, but must not stop or close its own port there.
//   - System-exclusive input fills the buffer at the head of the queue from F0
//     to F7; a message that does not fit, or that a status byte cuts short, is
//     handed back through OnLongError with the bytes kept so far. Bytes of a
//     message that starts while no buffer is queued are dropped.
//   - Long output is synchronous: SendLongMessage returns once the bytes are
//     with the back end, so the caller may reuse them at once.
//   - Opening, closing and sending run on the caller's thread (the
//     user-interface thread in the system); the back end must not be replaced
//     while a port is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace midi {

// The numbers callers know from the port drivers they were written against.
enum Result : int {
    kOk = 0,
    kError = 1,
    kBadPort = 2,
    kAllocated = 4,
    kInvalidHandle = 5,
    kNoMemory = 7,
    kInvalidParam = 11,
    kUnprepared = 64,
    kStillPlaying = 65,
};

// Text of a result for diagnostics ("invalid handle", ...).
const char* ResultText(Result result);

struct PortCaps {
    std::string name;      // UTF-8, unique among the ports of the same direction
    int productId = 0;     // 0 where the back end knows none
    int manufacturerId = 0;
    std::string address;   // the back end's own address of the port
};

// A caller's buffer for a long message. For input, length is the capacity and
// recorded the bytes filled; for output, length is the message's size. The
// platform owns flags between Prepare and Unprepare.
struct LongBuffer {
    std::uint8_t* data = nullptr;
    std::size_t length = 0;
    std::size_t recorded = 0;
    unsigned flags = 0;
    void* user = nullptr;
};

constexpr unsigned kBufferPrepared = 1;
constexpr unsigned kBufferQueued = 2;
constexpr unsigned kBufferDone = 4;

class InputListener {
public:
    virtual ~InputListener() = default;
    // A short message: status in the lowest byte, data 1 in the second, data 2
    // in the third (0 for shorter messages).
    virtual void OnData(std::uint32_t message) = 0;
    // A queued buffer comes back holding one complete system-exclusive message.
    virtual void OnLongData(LongBuffer* buffer) = 0;
    // A queued buffer comes back holding the start of a damaged or overlong one.
    virtual void OnLongError(LongBuffer* buffer) = 0;
    // Bytes that form no message (a data byte without status, a message cut
    // short by the next status), packed like OnData.
    virtual void OnError(std::uint32_t partial) = 0;
};

class InputPort;
class OutputPort;

std::vector<PortCaps> ListInputs();
std::vector<PortCaps> ListOutputs();

Result OpenInput(const PortCaps& port, InputListener* listener, InputPort** handle);
Result StartInput(InputPort* handle);
Result StopInput(InputPort* handle);
// Stops input and hands every queued buffer back unfilled (flags done, not queued).
Result ResetInput(InputPort* handle);
// kStillPlaying while buffers are queued. Not from inside a listener call.
Result CloseInput(InputPort* handle);
Result PrepareInputBuffer(InputPort* handle, LongBuffer* buffer);
Result AddInputBuffer(InputPort* handle, LongBuffer* buffer);
// kStillPlaying while the buffer is queued.
Result UnprepareInputBuffer(InputPort* handle, LongBuffer* buffer);

Result OpenOutput(const PortCaps& port, OutputPort** handle);
Result CloseOutput(OutputPort* handle);
// Packed like InputListener::OnData; the status decides how many bytes go out.
Result SendShortMessage(OutputPort* handle, std::uint32_t message);
Result PrepareOutputBuffer(OutputPort* handle, LongBuffer* buffer);
Result SendLongMessage(OutputPort* handle, LongBuffer* buffer);
Result UnprepareOutputBuffer(OutputPort* handle, LongBuffer* buffer);

} // namespace midi
