/*
 * Turns channel and deck state into the bytes that drive the controller's LEDs, digits and text. A
 * channel change only records the channel and sets the dirty mark; Update later chooses the text,
 * builds the three messages, sends them and clears both. The text and the digits describe the one
 * channel recorded last, whereas the LED bytes are built afresh from the watched channels and the
 * cells playing on the decks. Without an open output the sending steps do nothing.
 */
#include "control/midi/DravonFeedback.h"

#include "control/ControlRoom.h"
#include "control/midi/ControllerIdentity.h"
#include "control/DeckEngine.h"
#include "control/midi/MidiOutDevice.h"
#include "control/MixModel.h"
#include "core/Trace.h"

#include <cstring>
#include <exception>
#include <string>

namespace {

// These names stand in the order of the Led enum, because Init uses one index for both; a change
// to either list must be made in both.
constexpr const wchar_t* kLedNames[] = {
    L"FULL_A", L"FULL_B", L"SCRATCH_A", L"SCRATCH_B", L"LATCH_A", L"LATCH_B", L"AUTOMATION_A",
    L"AUTOMATION_B", L"SYNCHRO_A", L"SYNCHRO_B", L"INSTA_BLACK", L"MASTER_FX", L"BPM_TAP",
};

// The two bytes that light a digit's segments.
constexpr std::uint8_t kSegments[10][2] = {
    {0x0A, 0x1B}, {0x0A, 0x00}, {0x02, 0x1D}, {0x0A, 0x15}, {0x0A, 0x06},
    {0x08, 0x17}, {0x08, 0x1F}, {0x0A, 0x01}, {0x0A, 0x1F}, {0x0A, 0x17},
};

constexpr const wchar_t* kNoParameter = L"  --";

// Bits 0-3 of three LED bytes: the nine cells of the bank the deck shows,
// lit for the one the deck plays. Cell 1 is bit 3 of the first byte.
void CellBits(int deck, std::uint8_t* bytes)
{
    DeckEngine* engine = DeckEngine::Get();
    MixModel* model = MixModel::Get();
    if (!engine || !model)
        return;
    // With no cell playing the bits stay off; going on would compare null with the shown cells and
    // light any place that is null too.
    Pavo::Cell* playing = engine->GetDeckCell(deck);
    if (!playing)
        return;
    for (int index = 0; index < 9; ++index) {
        if (model->GetShownCell(deck, index) != playing)
            continue;
        // Index 0 gives bit 3 of byte 0, index 1 gives bit 0 of byte 1, and index 8 gives bit 11,
        // which is bit 3 of byte 2. The OR keeps the three lower bits of the first byte, which
        // hold other LEDs.
        const int bit = index + 3; // cell 1 sits at bit 3 of the first byte
        bytes[bit / 4] |= std::uint8_t(1u << (bit % 4));
    }
}

const wchar_t* CellParameterName(int deck, int parameter)
{
    // The placeholder stands in when the engine, the model, the deck's cell or the parameter's
    // name is absent.
    DeckEngine* engine = DeckEngine::Get();
    MixModel* model = MixModel::Get();
    Pavo::Cell* cell = engine ? engine->GetDeckCell(deck) : nullptr;
    const wchar_t* name = cell && model ? model->GetCellEffectParameterName(cell, parameter) : nullptr;
    return name ? name : kNoParameter;
}

const wchar_t* MasterParameterName(int parameter)
{
    MixModel* model = MixModel::Get();
    const wchar_t* name = model ? model->GetMasterEffectParameterName(parameter) : nullptr;
    return name ? name : kNoParameter;
}

} // namespace

DravonFeedback::DravonFeedback(MidiOutDevice* output)
    : m_header{controller::kMaker[0], controller::kMaker[1], controller::kMaker[2], 0x7F, 0x20},
      m_output(output)
{
}

bool DravonFeedback::Init()
{
    if (m_output && m_output->Open()) {
        TraceLog(L"Using output device %ls", m_output->GetName());
        ControlRoom* room = ControlRoom::GetInstance();
        for (int led = 0; led < kLedCount; ++led)
            m_leds[led] = room->FindChannel(kLedNames[led]);
        Feedback::Init();
    } else {
        if (m_output)
            TraceLog(L"Failed to open output device %ls", m_output->GetName());
        // Forgetting the output makes Off and Send return early from here on.
        m_output = nullptr;
    }
    // A mark set up to this point is dropped, so the first messages wait for a later change or
    // SetDirty.
    m_dirty = false;
    return m_output != nullptr;
}

void DravonFeedback::Off()
{
    Feedback::Off();
    if (!m_output)
        return;
    // The LEDs must be put out before Close, while the output can still carry the message.
    Send(AllOffLedMessage());
    m_output->Close();
}

void DravonFeedback::OnChannelChanged(Channel* channel)
{
    // Several changes between two updates leave just the last one for the display; the LED message
    // still reflects them all, since it reads the current values.
    m_lastChannel = channel;
    m_dirty = true;
}

void DravonFeedback::Update(double)
{
    if (!m_dirty)
        return;
    // This comes before the messages are built: it sets the text for BuildTextMessage and may
    // clear m_lastChannel, which BuildValueMessage reads.
    ChooseDisplayText();
    Send(BuildLedMessage());
    Send(BuildValueMessage());
    Send(BuildTextMessage());
    // Cleared so that a later SetDirty alone refreshes the LEDs with a blank value and text
    // instead of repeating this control.
    m_lastChannel = nullptr;
    m_dirty = false;
}

void DravonFeedback::ChooseDisplayText()
{
    // Starting from null means that a channel without an entry below, or no channel at all, leaves
    // the display blank.
    m_displayText = nullptr;
    try {
        if (m_lastChannel) {
            const std::wstring& name = m_lastChannel->GetName();
            if (name == L"FXA_CC_1")
                m_displayText = CellParameterName(DeckEngine::kDeckA, 0);
            else if (name == L"FXA_CC_2")
                m_displayText = CellParameterName(DeckEngine::kDeckA, 1);
            else if (name == L"FXB_CC_1")
                m_displayText = CellParameterName(DeckEngine::kDeckB, 0);
            else if (name == L"FXB_CC_2")
                m_displayText = CellParameterName(DeckEngine::kDeckB, 1);
            else if (name == L"FXM_CC_1")
                m_displayText = MasterParameterName(0);
            else if (name == L"FXM_CC_2")
                m_displayText = MasterParameterName(1);
            else if (name == L"FXF_CC_1")
                m_displayText = L"Brightness";
            else if (name == L"FXF_CC_2")
                m_displayText = L"Contrast";
            else if (name == L"FXM_MIX")
                m_displayText = L"MastrMix";
            else if (name == L"FXM_SELECT")
                m_displayText = MixModel::Get() ? MixModel::Get()->GetMasterEffectName() : nullptr;
        }
    } catch (const std::exception&) {
        TraceDebug(L"Exception updating feedback");
        m_displayText = nullptr;
    }
    // Without a text the value display goes blank too.
    if (!m_displayText)
        m_lastChannel = nullptr;
}

bool DravonFeedback::Lit(Led led) const
{
    // A channel that was not found counts as unlit, and a value of exactly 0.5 is unlit too.
    return m_leds[led] && m_leds[led]->GetValue() > 0.5f;
}

std::vector<std::uint8_t> DravonFeedback::BuildLedMessage() const
{
    std::vector<std::uint8_t> message = AllOffLedMessage();
    // The LED bytes follow a three-byte head. Each flag is 0 or 1 and is shifted to its bit: in
    // l[0], latch and synchro lit without automation give 1 + 4 = 5.
    std::uint8_t* l = message.data() + 3;
    l[0] = std::uint8_t(Lit(kLatchA) | Lit(kAutomationA) << 1 | Lit(kSynchroA) << 2);
    l[3] = std::uint8_t(Lit(kScratchA) | Lit(kFullA) << 1 | Lit(kMasterFx) << 2 | Lit(kInstaBlack) << 3);
    l[4] = std::uint8_t(Lit(kLatchB) | Lit(kAutomationB) << 1 | Lit(kSynchroB) << 2);
    l[7] = std::uint8_t(Lit(kScratchB) | Lit(kFullB) << 1 | Lit(kBpmTap) << 2 | 0x08);
    // The cell bits go in last, because the plain assignments to l[0] and l[4] would wipe them
    // out.
    CellBits(DeckEngine::kDeckA, l);
    CellBits(DeckEngine::kDeckB, l + 4);
    return message;
}

std::vector<std::uint8_t> DravonFeedback::AllOffLedMessage()
{
    std::vector<std::uint8_t> message(3 + kLedBytes, 0);
    message[0] = 0x03;
    // The third byte is the number of bytes after the head; the value message follows the same
    // pattern with 0x40, which is 67 - 3.
    message[2] = kLedBytes;
    return message;
}

int DravonFeedback::DisplayNumber(float value)
{
    // Channels are normally 0..1, but nothing stops a source from going beyond.
    const double scaled = double(value) * 99.0;
    // Written as a negated comparison so that NaN also gives 0 and never reaches the conversion to
    // int, which is undefined for it. A value of 0.5 scales to 49.5 and shows 49.
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= 99.0)
        return 99;
    return int(scaled);
}

std::vector<std::uint8_t> DravonFeedback::BuildValueMessage() const
{
    std::vector<std::uint8_t> message(kValueMessageLength, 0);
    message[0] = 0x02;
    message[2] = 0x40;
    message[49] = 0x01;
    message[57] = 0x01;
    if (m_lastChannel) {
        const int number = DisplayNumber(m_lastChannel->GetValue());
        // The units go before the tens in the message. A 49 puts the segments of 9 at bytes 62 and
        // 63 and those of 4 at 64 and 65; a 5 shows a leading zero. Without a channel these four
        // bytes stay 0.
        const int units = number % 10;
        const int tens = number / 10;
        message[62] = kSegments[units][0];
        message[63] = kSegments[units][1];
        message[64] = kSegments[tens][0];
        message[65] = kSegments[tens][1];
    }
    return message;
}

std::vector<std::uint8_t> DravonFeedback::BuildTextMessage() const
{
    std::vector<std::uint8_t> message{0x01, 0x00, kTextLength};
    // A byte of 80 or more inside a system-exclusive message would end it for
    // the receiver: the display shows '?' for every character beyond ASCII.
    std::string text;
    for (const wchar_t* c = m_displayText; c && *c; ++c)
        text += static_cast<std::uint32_t>(*c) < 0x80 ? static_cast<char>(*c) : '?';
    // A longer text keeps seven characters and gains a full stop, so "Brightness" becomes
    // "Brightn.", while "Contrast" just fits. Shorter texts, and a null one, are padded with
    // spaces below.
    if (text.size() > std::size_t(kTextLength))
        text = text.substr(0, kTextLength - 1) + ".";
    text.resize(kTextLength, ' ');
    message.insert(message.end(), text.begin(), text.end());
    return message;
}

void DravonFeedback::Send(const std::vector<std::uint8_t>& payload)
{
    if (!m_output)
        return;
    // An exception caught here ends with this message, so Update still sends the ones after it. It
    // also clears the dirty mark, so a failed message is not repeated until the next change.
    try {
        m_output->SendSysEx(m_header, payload.data(), int(payload.size()));
    } catch (const std::exception&) {
        TraceDebug(L"Exception sending type 3");
    }
}
