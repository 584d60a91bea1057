/*
 * Plays the driver's part with a list of named ports and one delivery thread, their shared state
 * guarded by m_mutex. Feed, or an identity request passing through OutputCall, queues a parcel;
 * Run takes parcels in order, looks up the input open under that name and calls its sink with the
 * mutex released. m_delivering marks the input being served, and Drain and Detach both wait on it,
 * so an input is not destroyed in the middle of a delivery.
 */
#include "platform/midi/LoopbackBackend.h"

#include <algorithm>

namespace midi {

class LoopbackBackend::Input : public BackendInput {
public:
    Input(LoopbackBackend& backend, std::string name, ByteSink* sink)
        : m_backend(backend), m_name(std::move(name)), m_sink(sink)
    {
    }
    // Blocks until a delivery to this input has ended, so the owner may destroy the sink
    // afterwards.
    ~Input() override { m_backend.Detach(this); }
    const std::string& Name() const { return m_name; }
    ByteSink* Sink() const { return m_sink; }

private:
    LoopbackBackend& m_backend;
    std::string m_name;
    ByteSink* m_sink;
};

// Keeps the port's name and serial instead of a pointer, because RemovePort may erase the port
// while this handle is still open.
class LoopbackBackend::Output : public BackendOutput {
public:
    Output(LoopbackBackend& backend, std::string name, int serial)
        : m_backend(backend), m_name(std::move(name)), m_serial(serial)
    {
    }
    ~Output() override
    {
        std::lock_guard<std::mutex> lock(m_backend.m_mutex);
        --m_backend.m_openOutputs;
    }
    Result Reserve(std::size_t length) override
    {
        return m_backend.OutputCall(m_name, m_serial, nullptr, length, false);
    }
    Result Send(const std::uint8_t* bytes, std::size_t length) override
    {
        return m_backend.OutputCall(m_name, m_serial, bytes, length, true);
    }

private:
    LoopbackBackend& m_backend;
    std::string m_name;
    int m_serial;
};

// m_thread is declared last in the class, so the mutex, conditions and queues that Run uses exist
// before the thread starts.
LoopbackBackend::LoopbackBackend() : m_thread([this] { Run(); }) {}

LoopbackBackend::~LoopbackBackend()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, so Run cannot miss it between testing its condition and going to
        // sleep. Parcels still queued are dropped.
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

std::vector<std::uint8_t> LoopbackBackend::IdentityReply(const std::uint8_t maker[3], std::uint8_t family,
                                                         const std::uint8_t firmware[4])
{
    // Offsets 9, 10 and 15 to 35 keep this zero fill. The array parameters are plain pointers, so
    // the caller must supply at least three and four bytes.
    std::vector<std::uint8_t> reply(37, 0);
    reply[0] = 0xF0;
    reply[1] = 0x7E;
    reply[2] = 0x7F;
    reply[3] = 0x06;
    reply[4] = 0x02;
    std::copy(maker, maker + 3, reply.begin() + 5);
    reply[8] = family;
    std::copy(firmware, firmware + 4, reply.begin() + 11);
    reply[36] = 0xF7;
    return reply;
}

// The caller holds m_mutex, and the pointer is good only until it is released, since RemovePort
// may then erase the port. Null means no such name.
LoopbackBackend::Port* LoopbackBackend::FindLocked(const std::string& name)
{
    for (Port& port : m_ports)
        if (port.name == name)
            return &port;
    return nullptr;
}

std::vector<PortCaps> LoopbackBackend::List(bool inputs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<PortCaps> list;
    for (const Port& port : m_ports) {
        if (inputs ? !port.hasInput : !port.hasOutput)
            continue;
        PortCaps caps;
        caps.name = port.name;
        caps.productId = port.productId;
        caps.manufacturerId = port.manufacturerId;
        caps.address = "loopback:" + port.name;
        list.push_back(caps);
    }
    return list;
}

std::vector<PortCaps> LoopbackBackend::ListInputs()
{
    return List(true);
}

std::vector<PortCaps> LoopbackBackend::ListOutputs()
{
    return List(false);
}

Result LoopbackBackend::OpenInput(const PortCaps& caps, ByteSink* sink, std::unique_ptr<BackendInput>* input)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Port* port = FindLocked(caps.name);
    if (!port || !port->hasInput)
        return kBadPort;
    if (port->refusal != kOk)
        return port->refusal;
    // One open input per name, since the map holds a single receiver for each; outputs have no
    // such limit.
    if (m_openInputs.count(caps.name))
        return kAllocated;
    auto opened = std::make_unique<Input>(*this, caps.name, sink);
    // The map only refers to the input; the caller owns it, and its destructor takes the entry out
    // through Detach.
    m_openInputs[caps.name] = opened.get();
    *input = std::move(opened);
    return kOk;
}

Result LoopbackBackend::OpenOutput(const PortCaps& caps, std::unique_ptr<BackendOutput>* output)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Port* port = FindLocked(caps.name);
    if (!port || !port->hasOutput)
        return kBadPort;
    if (port->refusal != kOk)
        return port->refusal;
    ++m_openOutputs;
    *output = std::make_unique<Output>(*this, caps.name, port->serial);
    return kOk;
}

LoopbackBackend::Port& LoopbackBackend::NewPortLocked(const std::string& name, int productId, int manufacturerId)
{
    Port& port = m_ports.emplace_back();
    port.name = name;
    // Serials only count up, so a port removed and added again gets a new one: a handle opened on
    // serial 1 does not match the later port with serial 2.
    port.serial = ++m_serials;
    port.productId = productId;
    port.manufacturerId = manufacturerId;
    return port;
}

void LoopbackBackend::AddInput(const std::string& name, int productId, int manufacturerId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Port* port = FindLocked(name);
    // A port that already exists only gains the direction and keeps its first ids: AddInput with
    // product 5, then AddOutput with product 9, leaves 5.
    if (!port)
        port = &NewPortLocked(name, productId, manufacturerId);
    port->hasInput = true;
}

void LoopbackBackend::AddOutput(const std::string& name, int productId, int manufacturerId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Port* port = FindLocked(name);
    if (!port)
        port = &NewPortLocked(name, productId, manufacturerId);
    port->hasOutput = true;
}

void LoopbackBackend::AddController(const std::string& name, std::vector<std::uint8_t> identityReply)
{
    AddInput(name);
    AddOutput(name);
    // Taken only now, because AddInput and AddOutput each lock the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    FindLocked(name)->reply = std::move(identityReply);
}

void LoopbackBackend::RemovePort(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ports.erase(std::remove_if(m_ports.begin(), m_ports.end(), [&](const Port& p) { return p.name == name; }),
                  m_ports.end());
    // The open input stays open for its owner, but nothing reaches it now.
    m_openInputs.erase(name);
}

void LoopbackBackend::RefuseOpen(const std::string& name, Result code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An unknown name is ignored. The refusal is stored in the port, so it goes when the port is
    // removed, and handles already open are not affected.
    if (Port* port = FindLocked(name))
        port->refusal = code;
}

void LoopbackBackend::FailOutputCall(int n, Result code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Fires once: with n = 2 the next call counts down to 1 and goes on, the second reaches 0 and
    // fails, and later calls pass. Zero or less turns it off.
    m_failCountdown = n;
    m_failCode = code;
}

void LoopbackBackend::SetBurstSize(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_burst = bytes;
}

int LoopbackBackend::CountOpenInputs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_openInputs.size());
}

int LoopbackBackend::CountOpenOutputs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openOutputs;
}

std::vector<std::vector<std::uint8_t>> LoopbackBackend::SentTo(const std::string& output) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Port& port : m_ports)
        if (port.name == output)
            return port.sent;
    return {};
}

void LoopbackBackend::ClearSent()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Port& port : m_ports)
        port.sent.clear();
}

Result LoopbackBackend::OutputCall(const std::string& name, int serial, const std::uint8_t* bytes,
                                   std::size_t length, bool send)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counted before the port is looked up, so calls to an unplugged port use up the count too.
    if (m_failCountdown > 0 && --m_failCountdown == 0)
        return m_failCode;
    Port* port = FindLocked(name);
    if (!port || port->serial != serial)
        return kError; // unplugged while open
    if (!send)
        return kOk;
    port->sent.emplace_back(bytes, bytes + length);
    // The length test comes first and guards the indexed reads. Byte 2 is left out, so a request
    // with any value there matches.
    const bool identityRequest = length == 6 && bytes[0] == 0xF0 && bytes[1] == 0x7E && bytes[3] == 0x06 &&
                                 bytes[4] == 0x01 && bytes[5] == 0xF7;
    // Only queued here, so Send returns without running the sink; FeedLocked is used because
    // m_mutex is already held.
    if (identityRequest && !port->reply.empty())
        FeedLocked(name, port->reply);
    return kOk;
}

void LoopbackBackend::Feed(const std::string& input, std::vector<std::uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    FeedLocked(input, std::move(bytes));
}

void LoopbackBackend::FeedLocked(const std::string& input, std::vector<std::uint8_t> bytes)
{
    m_parcels.push_back(Parcel{input, std::move(bytes)});
    m_wake.notify_all();
}

void LoopbackBackend::Drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // An empty queue is not enough, since Run takes a parcel off before delivering it. Calling
    // this from a sink would wait for itself.
    m_idle.wait(lock, [this] { return m_parcels.empty() && !m_delivering; });
}

void LoopbackBackend::Detach(Input* input)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [&] { return m_delivering != input; });
    const auto it = m_openInputs.find(input->Name());
    // After RemovePort and a fresh open, the name may belong to a newer input, whose entry must
    // stay.
    if (it != m_openInputs.end() && it->second == input)
        m_openInputs.erase(it);
}

void LoopbackBackend::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_parcels.empty(); });
        if (m_quit)
            return;
        Parcel parcel = std::move(m_parcels.front());
        m_parcels.pop_front();
        // Looked up at delivery, not when fed, so an input opened in between still gets the bytes.
        const auto it = m_openInputs.find(parcel.input);
        Input* input = it == m_openInputs.end() ? nullptr : it->second;
        if (input) { // bytes for a port nobody opened are lost, as on a cable to nobody
            m_delivering = input;
            // Ten bytes with a burst of 4 go out as 4, 4 and 2. With no burst size set, an empty
            // parcel gives a step of 0, but the loop then never starts.
            const std::size_t burst = m_burst ? m_burst : parcel.bytes.size();
            // Released so that the sink may send or feed from its call; m_delivering keeps the
            // input alive meanwhile.
            lock.unlock();
            for (std::size_t at = 0; at < parcel.bytes.size(); at += burst)
                input->Sink()->Receive(parcel.bytes.data() + at, std::min(burst, parcel.bytes.size() - at));
            lock.lock();
            m_delivering = nullptr;
        }
        // Also signalled when the bytes were lost, because Drain waits for the queue to empty
        // either way.
        m_idle.notify_all();
    }
}

} // namespace midi
