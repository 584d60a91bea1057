/*
 * Turns queued short MIDI messages into channel values. GetChannel parses a text spec and creates
 * the channel in a table slot on first request; slots nobody asked for stay null and their
 * messages change nothing. PushEvent fills a queue that Update drains on the tick: Apply sets the
 * omni slot and the slot of the message's own MIDI channel, then Flush notifies. System-exclusive
 * messages bypass the queue and go straight to the receptors under a separate lock.
 */
#include "control/midi/MidiDevice.h"

#include <cerrno>
#include <cmath>
#include <cwchar>

namespace {

// A number with automatic base (decimal, 0x hexadecimal, leading 0 octal);
// text that is no number reads as 0. False when it lies outside [0, max].
bool ParseNumber(const std::wstring& text, long max, int* value)
{
    // wcstol leaves errno alone on success, so a stale ERANGE from an earlier call would otherwise
    // reject a good number.
    errno = 0;
    const long parsed = std::wcstol(text.c_str(), nullptr, 0);
    if (errno == ERANGE || parsed < 0 || parsed > max)
        return false;
    *value = int(parsed);
    return true;
}

template <class F> void ForEachSlot(MidiChannel* omni, MidiChannel* own, F&& apply)
{
    if (omni)
        apply(omni);
    if (own)
        apply(own);
}

} // namespace

MidiDevice::MidiDevice(const std::wstring& name) : ControllerSource(L"midi", name)
{
    // A start of -1 lies more than 0.2 before a time of 0, so activity channels read 0 until a
    // message arrives.
    for (double& t : m_channelLastEvent)
        t = -1.0;
}

MidiDevice::~MidiDevice()
{
    LeaveService();
    auto free = [](MidiChannel*& channel) {
        delete channel;
        channel = nullptr;
    };
    free(m_omniActivity);
    free(m_omniPitchBend);
    free(m_omniChannelAftertouch);
    for (int n = 0; n < 128; ++n) {
        free(m_omniControl[n]);
        free(m_omniNote[n]);
        free(m_omniAftertouch[n]);
    }
    for (int c = 0; c < 16; ++c) {
        free(m_activity[c]);
        free(m_pitchBend[c]);
        free(m_channelAftertouch[c]);
        for (int n = 0; n < 128; ++n) {
            free(m_control[c][n]);
            free(m_note[c][n]);
            free(m_aftertouch[c][n]);
        }
    }
}

// Returns null for a missing colon, a MIDI channel outside 0-15, a number outside 0-127 or an
// unknown type. The same address gives the same channel again: "0:cc+:16" creates m_control[0][16]
// the first time and finds it the next.
Channel* MidiDevice::GetChannel(const std::wstring& spec)
{
    const std::size_t colon = spec.find(L':');
    if (colon == std::wstring::npos)
        return nullptr;
    const std::wstring channelText = spec.substr(0, colon);
    const bool omni = channelText == L"omni";
    int c = 0;
    if (!omni && !ParseNumber(channelText, 15, &c))
        return nullptr;

    const std::wstring rest = spec.substr(colon + 1);
    const std::size_t second = rest.find(L':');
    const std::wstring type = second == std::wstring::npos ? rest : rest.substr(0, second);
    // Without a second colon the type text itself is parsed as the number and reads as 0, so
    // "3:pb" and "omni:activity" pass the range check below.
    const std::wstring numberText = second == std::wstring::npos ? rest : rest.substr(second + 1);
    int n = 0;
    if (!ParseNumber(numberText, 127, &n))
        return nullptr;

    MidiChannel** slot = nullptr;
    if (type.compare(0, 2, L"cc") == 0) {
        slot = omni ? &m_omniControl[n] : &m_control[c][n];
        if (!*slot)
            *slot = new MidiChannel(spec);
        int mode = MidiChannel::kAbsolute;
        bool wrap = false;
        bool fine = false;
        switch (type.size() > 2 ? type[2] : L'\0') {
        case L'+': mode = MidiChannel::kRelativeTwosComplement; break;
        case L'*': mode = MidiChannel::kRelativeTwosComplement; wrap = true; break;
        case L'-': mode = MidiChannel::kRelative64Minus; break;
        case L'_': mode = MidiChannel::kRelativeSignOffset; break;
        case L'=': mode = MidiChannel::kRelativeOffset64; break;
        case L'|': mode = MidiChannel::k14Bit; fine = true; break;
        default: break;
        }
        if (type.size() > 3)
            wrap = true;
        // A later spec for the same controller changes the shared channel.
        (*slot)->SetControlMode(mode);
        (*slot)->SetWrap(wrap);
        (*slot)->Set14Bit(fine);
        return *slot;
    }
    bool toggle = false;
    if (type == L"note" || type == L"note+") {
        slot = omni ? &m_omniNote[n] : &m_note[c][n];
        toggle = type == L"note+";
    } else if (type == L"at") {
        slot = omni ? &m_omniAftertouch[n] : &m_aftertouch[c][n];
    } else if (type == L"pb") {
        slot = omni ? &m_omniPitchBend : &m_pitchBend[c];
    } else if (type == L"cat") {
        slot = omni ? &m_omniChannelAftertouch : &m_channelAftertouch[c];
    } else if (type == L"activity") {
        slot = omni ? &m_omniActivity : &m_activity[c];
    } else {
        return nullptr;
    }
    if (!*slot) {
        *slot = new MidiChannel(spec);
        (*slot)->SetToggle(toggle); // whichever of note and note+ comes first decides
    }
    return *slot;
}

void MidiDevice::PushEvent(MidiEvent* event)
{
    m_events.Push(event);
}

void MidiDevice::AddReceptor(MidiReceptor* receptor)
{
    std::lock_guard<std::recursive_mutex> lock(m_receptorLock);
    m_receptors.Append(receptor);
}

// Waits while a dispatch is running on the driver's thread, so W32IFReceptor can call this from
// its destructor.
void MidiDevice::RemoveReceptor(MidiReceptor* receptor)
{
    std::lock_guard<std::recursive_mutex> lock(m_receptorLock);
    m_receptors.Remove(receptor, false);
}

void MidiDevice::ClearReceptors()
{
    std::lock_guard<std::recursive_mutex> lock(m_receptorLock);
    m_receptors.Clear(false);
}

void MidiDevice::DispatchSysEx(const std::uint8_t* bytes, int length)
{
    std::lock_guard<std::recursive_mutex> lock(m_receptorLock);
    IteratorPtr<MidiReceptor> it(m_receptors.CreateIterator());
    for (; !it->IsDone(); it->Next())
        it->Current()->Receive(bytes, length);
}

void MidiDevice::Update(double time)
{
    // One event at a time under the queue's lock, so the driver keeps queueing meanwhile.
    while (MidiEvent* event = m_events.GetFirst()) {
        m_events.Remove(event, false);
        Apply(*event, time);
        IteratorPtr<MidiSniffer> it(m_sniffers.CreateIterator());
        for (; !it->IsDone(); it->Next())
            it->Current()->Receive(*event);
        delete event;
    }
    // Notifying after the queue is empty merges a burst: ten moves of one controller in a tick
    // give one notification with the last value. Activity follows because Apply has just refreshed
    // the event times.
    Flush();
    UpdateActivity(m_omniActivity, m_lastEvent, time);
    for (int c = 0; c < 16; ++c)
        UpdateActivity(m_activity[c], m_channelLastEvent[c], time);
}

void MidiDevice::Apply(const MidiEvent& event, double time)
{
    const int c = event.status & 0x0F;
    if (event.status != 0xF8) { // the timing clock is no activity
        m_lastEvent = time;
        m_channelLastEvent[c] = time;
    }
    // The masks keep table indexes within 0-127 even if a data byte has its high bit set.
    const int n = event.data1 & 0x7F;
    const int v = event.data2 & 0x7F;
    switch (event.status & 0xF0) {
    // A release leaves a toggle at its value. Notes call Notify at once instead of waiting for
    // Flush, so a press and a release queued in one tick are both announced.
    case 0x80:
        ForEachSlot(m_omniNote[n], m_note[c][n], [](MidiChannel* ch) {
            if (!ch->GetToggle())
                ch->SetValue(0.0f, true);
            ch->Notify();
        });
        break;
    case 0x90:
        ForEachSlot(m_omniNote[n], m_note[c][n], [v](MidiChannel* ch) { ApplyNote(ch, v); });
        break;
    case 0xA0:
        ForEachSlot(m_omniAftertouch[n], m_aftertouch[c][n],
                    [v](MidiChannel* ch) { ch->SetValue(float(v / ch->GetDivisor()), true); });
        break;
    // The omni and the own channel may use different modes, so 14-bit pairing is decided
    // separately in each table.
    case 0xB0:
        ApplyControlChange(m_omniControl, n, v);
        ApplyControlChange(m_control[c], n, v);
        break;
    case 0xD0:
        ForEachSlot(m_omniChannelAftertouch, m_channelAftertouch[c],
                    [n](MidiChannel* ch) { ch->SetValue(float(n / ch->GetDivisor()), true); });
        break;
    // data1 is the fine part. The factor 127 makes the ends and the centre exact: 127 and 127 give
    // 16256 / 16256 = 1, and the rest position 0 and 64 gives 8128 / 16256 = 0.5.
    case 0xE0:
        ForEachSlot(m_omniPitchBend, m_pitchBend[c],
                    [n, v](MidiChannel* ch) { ch->SetValue(float((n + v * 127) / 16256.0), true); });
        break;
    default: // program change and system messages change no channel
        break;
    }
}

// A 14-bit channel also takes the controller 32 above its own as its low seven bits. With one on
// controller 7, a message for 39 feeds that channel's low part, and a channel asked for at 39 gets
// nothing.
void MidiDevice::ApplyControlChange(MidiChannel* table[128], int controller, int value)
{
    if (controller > 31 && table[controller - 32] && table[controller - 32]->Get14Bit()) {
        ApplyControlValue(table[controller - 32], value, Part::kLeast);
        return;
    }
    if (MidiChannel* channel = table[controller])
        ApplyControlValue(channel, value, channel->Get14Bit() ? Part::kMost : Part::kWhole);
}

void MidiDevice::ApplyControlValue(MidiChannel* channel, int value, Part part)
{
    const double divisor = channel->GetDivisor();
    const int mode = channel->GetControlMode();
    if (mode == MidiChannel::kAbsolute) {
        channel->SetValue(float(value / divisor), true);
        return;
    }
    // The other half is recovered from the current value, not stored apart. From 0, a high part of
    // 64 stores 8192 / 16383; a low part of 10 then reads back 8192, keeps the 64 and stores 8202
    // / 16383.
    if (mode == MidiChannel::k14Bit) {
        // The stored float can lie just below the value that was set: round.
        const long whole = std::lround(double(channel->GetValue()) * 16383.0);
        long most = whole / 128;
        long least = whole % 128;
        if (part == Part::kLeast)
            least = value;
        else
            most = value;
        channel->SetValue(float((most * 128 + least) / 16383.0), true);
        return;
    }
    // Zero means no movement; without this return the offset-64 mode would read it as a step of
    // -64.
    if (value == 0)
        return;
    int step = 0;
    // One click down arrives as 127 in two's complement, 65 in 64-minus and 63 in offset 64; all
    // three give a step of -1.
    switch (mode) {
    case MidiChannel::kRelativeTwosComplement: step = value <= 64 ? value : value - 128; break;
    case MidiChannel::kRelative64Minus: step = value <= 64 ? value : 64 - value; break;
    case MidiChannel::kRelativeSignOffset: step = value <= 64 ? -value : value - 64; break;
    case MidiChannel::kRelativeOffset64: step = value - 64; break;
    default: return;
    }
    double result = channel->GetValue() + step / divisor;
    // At the default divisor of 127 a step moves the value by at most 64 / 127, so one correction
    // is enough: 0.995 plus 1 / 127 is about 1.003 and wraps to 0.003.
    if (channel->GetWrap()) {
        if (result > 1.0)
            result -= 1.0;
        if (result < 0.0)
            result += 1.0;
    } else {
        result = result < 0.0 ? 0.0 : (result > 1.0 ? 1.0 : result);
    }
    channel->SetValue(float(result), true);
}

// Velocity merely separates press from release; a plain note goes to 1 whatever the strength. A
// toggle at 1 goes to 0 on the next press and ignores the release.
void MidiDevice::ApplyNote(MidiChannel* channel, int velocity)
{
    if (velocity > 0)
        channel->SetValue(channel->GetToggle() ? (channel->GetValue() > 0.5f ? 0.0f : 1.0f) : 1.0f, true);
    else if (!channel->GetToggle()) // a note-on of velocity 0 is a note-off
        channel->SetValue(0.0f, true);
    channel->Notify();
}

void MidiDevice::Flush()
{
    auto notify = [](MidiChannel* channel) {
        if (channel)
            channel->Notify();
    };
    for (MidiChannel* ch : m_omniControl)
        notify(ch);
    for (MidiChannel* ch : m_omniNote)
        notify(ch);
    for (MidiChannel* ch : m_omniAftertouch)
        notify(ch);
    notify(m_omniPitchBend);
    notify(m_omniChannelAftertouch);
    for (int c = 0; c < 16; ++c) {
        for (MidiChannel* ch : m_control[c])
            notify(ch);
        for (MidiChannel* ch : m_note[c])
            notify(ch);
        for (MidiChannel* ch : m_aftertouch[c])
            notify(ch);
        notify(m_pitchBend[c]);
        notify(m_channelAftertouch[c]);
    }
}

// Runs on the tick because silence sends no message: after an event at 5.0 the value is still 1 at
// 5.1 and falls to 0 at 5.3. Notify is called on a change alone.
void MidiDevice::UpdateActivity(MidiChannel* channel, double lastEvent, double time)
{
    if (!channel)
        return;
    const float active = time - lastEvent > 0.2 ? 0.0f : 1.0f;
    if (active != channel->GetValue()) {
        channel->SetValue(active, true);
        channel->Notify();
    }
}
