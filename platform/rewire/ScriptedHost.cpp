/*
 * Plays the host from public settings and a first-in, first-out message queue. The calls build on
 * each other: a device loads only while the library is open, and a port connects only while a
 * device is loaded. Undoing one step leaves the others' flags alone, so a skipped step stays
 * visible in the records.
 */
#include "platform/rewire/ScriptedHost.h"

#include <algorithm>
#include <cstring>

namespace rewire {

namespace {

void PutInt(std::vector<std::uint8_t>& to, std::int32_t value)
{
    // Unsigned, so the shifts are plain bit moves for negative values too: -1 becomes four FF
    // bytes.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        to.push_back(std::uint8_t(bits >> (8 * i))); // little-endian, as the port carries it
}

} // namespace

void ScriptedHost::QueueMidi(const std::vector<std::uint8_t>& bytes)
{
    QueueMidiCounted(bytes, std::int32_t(bytes.size()));
}

void ScriptedHost::QueueMidiCounted(const std::vector<std::uint8_t>& bytes, std::int32_t count)
{
    // Code 0, the count, then the bytes: three bytes make a message of 4 + 4 + 3 = 11.
    std::vector<std::uint8_t> message;
    PutInt(message, 0);
    PutInt(message, count);
    for (std::uint8_t b : bytes)
        message.push_back(b);
    m_messages.push_back(std::move(message));
}

void ScriptedHost::QueueCode(std::int32_t code)
{
    std::vector<std::uint8_t> message;
    PutInt(message, code);
    m_messages.push_back(std::move(message));
}

void ScriptedHost::QueueRaw(const std::vector<std::uint8_t>& message)
{
    m_messages.push_back(message);
}

int ScriptedHost::Open()
{
    ++opens;
    if (openResult == kOk)
        libraryOpen = true;
    return openResult;
}

int ScriptedHost::Close()
{
    ++closes;
    if (closeResult == kOk)
        libraryOpen = false;
    return closeResult;
}

int ScriptedHost::IsMixerAppRunning(bool* running)
{
    if (!libraryOpen)
        return kNotOpen;
    if (mixerQueryResult == kOk && running)
        *running = mixerRunning;
    return mixerQueryResult;
}

int ScriptedHost::LoadDevice(const char* name)
{
    if (!libraryOpen)
        return kNotOpen;
    if (loadResult == kOk) {
        deviceLoaded = true;
        loadedName = name ? name : "";
    }
    return loadResult;
}

int ScriptedHost::UnloadDevice(const char* name)
{
    // A null name counts as the empty one, here as in LoadDevice, so the two still match.
    if (!deviceLoaded || loadedName != (name ? name : ""))
        return kNotOpen;
    deviceLoaded = false;
    return kOk;
}

int ScriptedHost::ComConnect(const char* sig, PortHandle* handle)
{
    if (!deviceLoaded)
        return kNotOpen;
    if (connectResult != kOk)
        return connectResult;
    signature.assign(sig ? sig : "", sig ? std::min<std::size_t>(4, std::strlen(sig)) : 0);
    portConnected = true;
    *handle = kHandle;
    return kOk;
}

int ScriptedHost::ComCheckConnection(PortHandle handle)
{
    // kOk means not connected here. Vanish changes only this answer; portConnected stays set until
    // ComDisconnect.
    return (portConnected && handle == kHandle && !m_vanished) ? kPortConnected : kOk;
}

int ScriptedHost::ComDisconnect(PortHandle handle)
{
    if (!portConnected || handle != kHandle)
        return kNotOpen;
    portConnected = false;
    return kOk;
}

int ScriptedHost::ComSend(PortHandle handle, int channel, std::size_t size, const void* message)
{
    if (!portConnected || handle != kHandle || channel != 0 || size < 4)
        return kNotOpen;
    if (sendResult != kOk)
        return sendResult;
    std::int32_t code = 0;
    // Copied rather than cast, because the caller's buffer may have any alignment.
    std::memcpy(&code, message, 4);
    sentCodes.push_back(code);
    // The answer joins the back of the queue, so messages already waiting are read before it.
    if (code == 4 && stopAnswer != 0)
        QueueCode(stopAnswer);
    return kOk;
}

int ScriptedHost::ComRead(PortHandle handle, int channel, std::size_t* size, void* buffer)
{
    ++reads;
    if (!portConnected || handle != kHandle || channel != 0 || m_messages.empty()) {
        *size = 0;
        return kNothingToRead;
    }
    // The message leaves the queue whole even when it is cut: reading 11 bytes with a capacity of
    // 8 drops the last 3.
    const std::vector<std::uint8_t> message = std::move(m_messages.front());
    m_messages.pop_front();
    *size = std::min(*size, message.size());
    std::memcpy(buffer, message.data(), *size);
    return kOk;
}

} // namespace rewire
