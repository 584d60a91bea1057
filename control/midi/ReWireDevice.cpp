/*
 * Carries MIDI from a ReWire mixer application into the MidiDevice queue. Start opens the library,
 * loads the device, connects a port and sends the start code; flags record what is held, and
 * EndLink releases it. There is no driver thread here: Update polls the port on the tick,
 * ParseMidi queues the events, and the base Update applies them in the same tick. Stop sends the
 * end code and keeps polling until the host answers or time runs out.
 */
#include "control/midi/ReWireDevice.h"

#include "core/system/TimeService.h"
#include "platform/midi/MidiStreamParser.h"
#include "core/Trace.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr const char* kDeviceName = "Morivel";
constexpr const char* kSignature = "MRVL";
constexpr std::int32_t kCodeMidi = 0;
constexpr std::int32_t kCodeStart = 3;
constexpr std::int32_t kCodeEnd = 4;
constexpr std::int32_t kCodeHostEnded = 6;
constexpr std::int32_t kCodeHostQuit = 255;

// Least significant byte first, whatever the machine's own order: 06 00 00 00 reads as 6. The
// shifts are unsigned so that a high top byte does not overflow a signed integer.
std::int32_t ReadInt(const std::uint8_t* bytes)
{
    return std::int32_t(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
                        std::uint32_t(bytes[3]) << 24);
}

} // namespace

ReWireDevice::ReWireDevice()
    : MidiDevice(L"ReWire"), m_stopWait([] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); })
{
}

ReWireDevice::~ReWireDevice()
{
    // The host must not keep a device or port of a link nobody stopped.
    if (m_linkRunning || m_portConnected || m_deviceLoaded || m_libraryOpen)
        EndLink();
}

// Returns false for a library this object already holds open, so a true result means the caller
// has just opened it and must see to its closing.
bool ReWireDevice::OpenLibrary()
{
    if (m_libraryOpen)
        return false;
    const int result = rewire::RWPOpenImp();
    switch (result) {
    case rewire::kOk:
        TraceDebug(L"ReWire opened successfully");
        m_libraryOpen = true;
        return true;
    case rewire::kLibraryTooOld:
        TraceLog(L"Error opening ReWire: ReWire DLL version is too old (%d)", result);
        return false;
    case rewire::kLibraryNotLoadable:
        TraceLog(L"Error opening ReWire: Unable to load ReWire dll (%d)", result);
        return false;
    default:
        TraceLog(L"Error opening ReWire: %d", result);
        return false;
    }
}

bool ReWireDevice::CloseLibrary()
{
    if (!m_libraryOpen)
        return false;
    const int result = rewire::RWPCloseImp();
    if (result != rewire::kOk) {
        TraceLog(L"Error closing ReWire: %d", result);
        return false;
    }
    // After a failed close the flag stays set, so a later EndLink tries again.
    m_libraryOpen = false;
    return true;
}

bool ReWireDevice::IsMixerRunning()
{
    // A library that was open before stays open, so a check during a running link does not cut it.
    // One opened here is closed again even when the query fails, which lets a later Start open it.
    const bool openedHere = !m_libraryOpen;
    if (openedHere && !OpenLibrary())
        return false;
    bool running = false;
    const int result = rewire::RWIsReWireMixerAppRunningImp(&running);
    if (openedHere)
        CloseLibrary();
    if (result != rewire::kOk) {
        TraceLog(L"Error checking is a ReWire mixer application is running: %d", result);
        return false;
    }
    return running;
}

// Uses the same byte order as ReadInt: the start code 3 goes out as 03 00 00 00.
int ReWireDevice::SendCode(std::int32_t code)
{
    const std::uint8_t message[4] = {std::uint8_t(code), std::uint8_t(code >> 8), std::uint8_t(code >> 16),
                                     std::uint8_t(code >> 24)};
    return rewire::RWPComSendImp(m_port, 0, sizeof message, message);
}

// Each step sets its flag once it has succeeded, so EndLink can undo just the steps reached when a
// later one fails. On a link already started, OpenLibrary refuses and this returns false without
// touching it.
bool ReWireDevice::Start()
{
    if (!OpenLibrary())
        return false;
    bool running = false;
    int result = rewire::RWIsReWireMixerAppRunningImp(&running);
    if (result != rewire::kOk) {
        TraceLog(L"Error checking if an application is running: %d", result);
        EndLink();
        return false;
    }
    if (!running) {
        EndLink();
        return false;
    }
    result = rewire::RWPLoadDeviceImp(kDeviceName);
    if (result != rewire::kOk) {
        TraceLog(L"Error loading ReWire device: %d", result);
        EndLink();
        return false;
    }
    m_deviceLoaded = true;
    result = rewire::RWPComConnectImp(kSignature, &m_port);
    if (result != rewire::kOk) {
        TraceLog(L"Error connecting the ReWire port: %d", result);
        m_port = 0;
        EndLink();
        return false;
    }
    m_portConnected = true;
    result = SendCode(kCodeStart);
    if (result != rewire::kOk) {
        TraceLog(L"Error starting the ReWire link: %d", result);
        EndLink();
        return false;
    }
    m_linkRunning = true;
    SetStarted(true);
    return true;
}

// Undoes Start in reverse order. It may be called at any stage, or twice, since the flags skip
// what is not held.
void ReWireDevice::EndLink()
{
    m_linkRunning = false;
    if (m_portConnected) {
        rewire::RWPComDisconnectImp(m_port);
        m_port = 0;
        m_portConnected = false;
    }
    if (m_deviceLoaded) {
        rewire::RWPUnloadDeviceImp(kDeviceName);
        m_deviceLoaded = false;
    }
    if (m_libraryOpen)
        CloseLibrary();
}

void ReWireDevice::Poll()
{
    if (!m_linkRunning || !m_port)
        return;
    if (rewire::RWPComCheckConnectionImp(m_port) != rewire::kPortConnected) {
        TraceLog(L"Error: ReWire port not connected any more. Mixer application quitted unexpectedly");
        // A lost port is forgotten before EndLink, which then skips the disconnect but still
        // unloads the device and closes the library.
        m_port = 0;
        m_portConnected = false;
        EndLink();
        return;
    }
    for (;;) {
        std::size_t size = sizeof m_message;
        if (rewire::RWPComReadImp(m_port, 0, &size, m_message) != rewire::kOk)
            return;
        size = std::min(size, sizeof m_message);
        if (size < 4)
            return; // an empty read ends the reading like no message at all
        const std::int32_t code = ReadInt(m_message);
        if (code == kCodeHostEnded || code == kCodeHostQuit) {
            EndLink();
            return;
        }
        if (code != kCodeMidi || size < 8)
            continue;
        // The count field is the host's word; the bytes actually read bound it.
        const std::int32_t count = ReadInt(m_message + 4);
        // The code and the count take 8 bytes. A message of 14 bytes thus holds 6 MIDI bytes: a
        // count of 100 is cut to 6, and a negative one becomes 0.
        const std::size_t available = size - 8;
        ParseMidi(m_message + 8, count < 0 ? 0 : std::min(std::size_t(count), available));
    }
}

// Splits the data into queued events: 90 3C 64 C0 05 gives a note-on and a program change whose
// data2 is 0.
void ReWireDevice::ParseMidi(const std::uint8_t* bytes, std::size_t length)
{
    std::size_t at = 0;
    while (at < length) {
        const std::uint8_t status = bytes[at];
        // System messages and stray data bytes are skipped: no running status here.
        if (status < 0x80 || status >= 0xF0) {
            ++at;
            continue;
        }
        const std::size_t size = 1 + static_cast<std::size_t>(midi::MidiStreamParser::DataBytes(status));
        if (at + size > length)
            return; // the message runs past the end of the data
        PushEvent(new MidiEvent{status, bytes[at + 1], std::uint8_t(size == 3 ? bytes[at + 2] : 0)});
        at += size;
    }
}

void ReWireDevice::Update(double time)
{
    Poll();
    MidiDevice::Update(time);
}

void ReWireDevice::Stop()
{
    if (m_linkRunning) {
        const int result = SendCode(kCodeEnd);
        if (result != rewire::kOk)
            TraceLog(L"Error trying to stop ReWire: %d", result);
    }
    TimeService* clock = TimeService::GetInstance();
    const double start = clock->GetTime();
    // The host answers the end by ending the link itself.
    while (m_linkRunning && clock->GetTime() - start < kStopTimeout) {
        // No tick runs while this loop blocks, so it must poll itself: Poll clears m_linkRunning
        // when the host's answer or a lost port is seen. MIDI read meanwhile waits in the queue
        // for the next Update.
        Poll();
        if (m_linkRunning)
            m_stopWait();
    }
    if (m_linkRunning)
        EndLink();
    SetStarted(false);
}
