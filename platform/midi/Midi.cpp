// The front of platform/midi: the back end in use, the table of live handles
// (so that a stale or null handle is answered, not followed) and the output
// side, which needs no state beyond its back end.
#include "platform/midi/Midi.h"

#include "platform/midi/AlsaBackend.h"
#include "platform/midi/InputPort.h"
#include "platform/midi/LoopbackBackend.h"
#include "platform/midi/MidiStreamParser.h"

#include <mutex>
#include <set>

namespace midi {

// What an output handle points to. It owns the back end's side, so deleting the handle closes that
// side as well.
class OutputPort {
public:
    explicit OutputPort(std::unique_ptr<BackendOutput> output) : m_output(std::move(output)) {}
    BackendOutput& Get() { return *m_output; }

private:
    std::unique_ptr<BackendOutput> m_output;
};

namespace {

// The port lists' lock: a port's own mutex is taken only once it is let go,
// and it is never held during a listener call or a back end's send.
std::mutex g_mutex;
// Null until first needed or installed; BackendLocked fills it in.
std::unique_ptr<Backend> g_backend;
// These sets own nothing: the open calls insert a handle, and the close calls erase and delete it.
std::set<InputPort*> g_inputs;
std::set<OutputPort*> g_outputs;

// The caller holds g_mutex. Installing a null back end therefore brings the default back on the
// next use.
Backend& BackendLocked()
{
    if (!g_backend)
        g_backend = CreateBackend("alsa");
    return *g_backend;
}

// Compares the address only, so a closed handle is not followed. The lock is let go before the
// caller goes on, because Stop and Close can wait for a listener call that itself needs g_mutex,
// for instance to send.
bool IsLive(InputPort* handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return handle && g_inputs.count(handle) != 0;
}

bool IsLive(OutputPort* handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return handle && g_outputs.count(handle) != 0;
}

} // namespace

const char* ResultText(Result result)
{
    switch (result) {
    case kOk: return "no error";
    case kError: return "error";
    case kBadPort: return "bad port";
    case kAllocated: return "port in use";
    case kInvalidHandle: return "invalid handle";
    case kNoMemory: return "no mem";
    case kInvalidParam: return "invalid param";
    case kUnprepared: return "buffer not prepared";
    case kStillPlaying: return "buffer still in use";
    }
    // Reached by numbers outside the enumeration, such as 3; the switch has no default.
    return "unknown error";
}

std::unique_ptr<Backend> CreateBackend(const std::string& name)
{
    if (name == "alsa")
        return std::make_unique<AlsaBackend>();
    if (name == "loopback")
        return std::make_unique<LoopbackBackend>();
    // An unknown name gives null, which the caller has to test for.
    return nullptr;
}

bool InstallBackend(std::unique_ptr<Backend> backend)
{
    std::unique_ptr<Backend> old;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Open handles hold sides made by the present back end, which may refer back to it, so it
        // must outlive them. On refusal the back end passed in is destroyed.
        if (!g_inputs.empty() || !g_outputs.empty())
            return false;
        old = std::move(g_backend);
        g_backend = std::move(backend);
    }
    return true; // the old back end goes outside the lock: it may join a thread
}

// The reference outlives the lock and stays good only until InstallBackend puts another back end
// in place.
Backend& CurrentBackend()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return BackendLocked();
}

std::vector<PortCaps> ListInputs()
{
    return CurrentBackend().ListInputs();
}

std::vector<PortCaps> ListOutputs()
{
    return CurrentBackend().ListOutputs();
}

Result OpenInput(const PortCaps& port, InputListener* listener, InputPort** handle)
{
    if (!handle || !listener)
        return kInvalidParam;
    *handle = nullptr;
    // Made before the back end opens, because it is the sink the back end is given. Bytes that
    // arrive before StartInput are parsed but reach no listener.
    auto input = std::make_unique<InputPort>(listener);
    std::unique_ptr<BackendInput> side;
    const Result result = CurrentBackend().OpenInput(port, input.get(), &side);
    // The new port is freed on this return and the caller's handle stays null.
    if (result != kOk)
        return result;
    input->Attach(std::move(side));
    std::lock_guard<std::mutex> lock(g_mutex);
    *handle = input.release();
    g_inputs.insert(*handle);
    return kOk;
}

Result StartInput(InputPort* handle)
{
    return IsLive(handle) ? handle->Start() : kInvalidHandle;
}

Result StopInput(InputPort* handle)
{
    return IsLive(handle) ? handle->Stop() : kInvalidHandle;
}

Result ResetInput(InputPort* handle)
{
    return IsLive(handle) ? handle->Reset() : kInvalidHandle;
}

Result CloseInput(InputPort* handle)
{
    if (!IsLive(handle))
        return kInvalidHandle;
    const Result result = handle->Close();
    // With buffers still queued the handle stays live, so the caller can reset the input and close
    // again.
    if (result != kOk)
        return result;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Erased before the delete, so the set does not hold the address of a freed port.
        g_inputs.erase(handle);
    }
    delete handle;
    return kOk;
}

Result PrepareInputBuffer(InputPort* handle, LongBuffer* buffer)
{
    return IsLive(handle) ? handle->Prepare(buffer) : kInvalidHandle;
}

Result AddInputBuffer(InputPort* handle, LongBuffer* buffer)
{
    return IsLive(handle) ? handle->Add(buffer) : kInvalidHandle;
}

Result UnprepareInputBuffer(InputPort* handle, LongBuffer* buffer)
{
    return IsLive(handle) ? handle->Unprepare(buffer) : kInvalidHandle;
}

Result OpenOutput(const PortCaps& port, OutputPort** handle)
{
    if (!handle)
        return kInvalidParam;
    *handle = nullptr;
    std::unique_ptr<BackendOutput> side;
    const Result result = CurrentBackend().OpenOutput(port, &side);
    if (result != kOk)
        return result;
    std::lock_guard<std::mutex> lock(g_mutex);
    *handle = new OutputPort(std::move(side));
    g_outputs.insert(*handle);
    return kOk;
}

Result CloseOutput(OutputPort* handle)
{
    if (!IsLive(handle))
        return kInvalidHandle;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Out of the set first, then deleted with the lock released, since the back end's side
        // ends in that delete.
        g_outputs.erase(handle);
    }
    delete handle;
    return kOk;
}

Result SendShortMessage(OutputPort* handle, std::uint32_t message)
{
    if (!IsLive(handle))
        return kInvalidHandle;
    const std::uint8_t status = message & 0xFF;
    if (!(status & 0x80) || status == 0xF0 || status == 0xF7)
        return kInvalidParam; // a short message starts with a status byte and is no system-exclusive part
    // The message 0x403C90 gives 90 3C 40. The mask keeps data bytes below 0x80, so none can pass
    // for a status byte.
    const std::uint8_t bytes[3] = {status, std::uint8_t((message >> 8) & 0x7F), std::uint8_t((message >> 16) & 0x7F)};
    return handle->Get().Send(bytes, 1 + MidiStreamParser::DataBytes(status));
}

Result PrepareOutputBuffer(OutputPort* handle, LongBuffer* buffer)
{
    if (!IsLive(handle))
        return kInvalidHandle;
    if (!buffer || !buffer->data || buffer->length == 0)
        return kInvalidParam;
    // The back end may refuse the size; the flags are then left as they were, and a buffer not yet
    // prepared cannot be sent.
    const Result result = handle->Get().Reserve(buffer->length);
    if (result != kOk)
        return result;
    buffer->flags = kBufferPrepared;
    return kOk;
}

Result SendLongMessage(OutputPort* handle, LongBuffer* buffer)
{
    if (!IsLive(handle))
        return kInvalidHandle;
    if (!buffer || !buffer->data)
        return kInvalidParam;
    if (!(buffer->flags & kBufferPrepared))
        return kUnprepared;
    const Result result = handle->Get().Send(buffer->data, buffer->length);
    // Set on failure too, since the call is synchronous and the buffer is the caller's again
    // either way. The prepared bit stays, so flags go from 1 to 5 and the buffer can be sent
    // again.
    buffer->flags |= kBufferDone;
    return result;
}

Result UnprepareOutputBuffer(OutputPort* handle, LongBuffer* buffer)
{
    if (!IsLive(handle))
        return kInvalidHandle;
    if (!buffer)
        return kInvalidParam;
    // Needs no queue test as on the input side, because no output buffer is held after
    // SendLongMessage returns. Repeating the call changes nothing.
    buffer->flags &= ~kBufferPrepared;
    return kOk;
}

} // namespace midi
