/*
 * Feeds a playing movie with named values such as position, tempo, beats, audio levels and
 * parameters. FlashVariableSet::Update gathers the current values and gives each to its variable,
 * which asks the movie once whether it declares that name and then passes on changes only. Values
 * travel as text, either directly through the player's SetVariable or appended to a FlashVars
 * string. Probes must be reset when a movie is opened, since the remembered answers and last
 * values belong to the earlier one.
 */
#include "sources/flash/FlashVariable.h"

#include "control/audio/AudioAnalyzer.h"
#include "control/Channel.h"
#include "control/ControllerService.h"
#include "control/TempoService.h"
#include "core/text/WideFormat.h"
#include "sources/flash/FlashMoviePlayer.h"

namespace {

// Room for the longest number: the largest float has 39 digits before the point, which with a
// sign, the point and three decimals makes 44 characters.
constexpr std::size_t kNumberBufferSize = 64;

std::wstring FloatText(float value)
{
    wchar_t buffer[kNumberBufferSize];
    FormatWide(buffer, kNumberBufferSize, L"%.3f", double(value));
    return buffer;
}

std::wstring IntText(std::int32_t value)
{
    wchar_t buffer[kNumberBufferSize];
    FormatWide(buffer, kNumberBufferSize, L"%d", value);
    return buffer;
}

const wchar_t* BoolText(bool value)
{
    return value ? L"1" : L"0";
}

} // namespace

FlashVariable::FlashVariable(FlashMoviePlayer* player, const std::wstring& name) : m_name(name), m_player(player) {}

// Asks the movie through a command and remembers the answer, so later values cost no further
// query.
bool FlashVariable::Probe()
{
    m_exists = m_player->HasVariable(m_name);
    m_probed = true;
    return m_exists;
}

// Decides whether a value has to reach the movie, and records it as the last one sent. A variable
// the movie does not declare is dropped here.
template <class T> bool FlashVariable::ShouldSend(const T& value, T& last)
{
    bool probedNow = false;
    if (!m_probed) {
        Probe();
        probedNow = true;
    }
    if (!m_exists)
        return false;
    // Right after a probe the value goes out even if it equals the last one: a first position of 0
    // must still reach the movie, although the remembered value may be 0 too. Sending 0 again is
    // then suppressed.
    if (!probedNow && value == last)
        return false;
    last = value;
    return true;
}

// With a string given, the pair is appended for a later joint transfer, such as "tempo=120.000&";
// without one, the variable is set at once.
void FlashVariable::Deliver(const std::wstring& text, std::wstring* flashVars)
{
    if (flashVars)
        flashVars->append(m_name).append(L"=").append(text).append(L"&");
    else
        m_player->SetVariable(m_name, text);
}

void FlashVariable::SetBool(bool value)
{
    if (ShouldSend(value, m_lastBool))
        Deliver(BoolText(value), nullptr);
}

void FlashVariable::SetText(const std::wstring& text)
{
    if (ShouldSend(text, m_lastText))
        Deliver(text, nullptr);
}

void FlashVariable::SetInt(std::int32_t value)
{
    if (ShouldSend(value, m_lastInt))
        Deliver(IntText(value), nullptr);
}

void FlashVariable::SetFloat(float value)
{
    if (ShouldSend(value, m_lastFloat))
        Deliver(FloatText(value), nullptr);
}

// The Append methods share the remembered value with the Set methods, so a value appended here is
// not sent again by SetBool until it changes.
void FlashVariable::AppendBool(bool value, std::wstring& flashVars)
{
    if (ShouldSend(value, m_lastBool))
        Deliver(BoolText(value), &flashVars);
}

void FlashVariable::AppendText(const std::wstring& text, std::wstring& flashVars)
{
    if (ShouldSend(text, m_lastText))
        Deliver(text, &flashVars);
}

void FlashVariable::AppendInt(std::int32_t value, std::wstring& flashVars)
{
    if (ShouldSend(value, m_lastInt))
        Deliver(IntText(value), &flashVars);
}

void FlashVariable::AppendFloat(float value, std::wstring& flashVars)
{
    if (ShouldSend(value, m_lastFloat))
        Deliver(FloatText(value), &flashVars);
}

// The channel is looked up once, at construction. The result may be null, which Update checks for.
ChannelFlashVariable::ChannelFlashVariable(FlashMoviePlayer* player, const std::wstring& name,
                                           const std::wstring& address)
    : FlashVariable(player, name), m_channel(ControllerService::Get()->FindChannel(address))
{
}

ParameterFlashVariable::ParameterFlashVariable(FlashMoviePlayer* player, std::int32_t number)
    : FlashVariable(player, FormatWideString(L"parameter%d", number)), m_number(number)
{
}

// Bands count from 0 but the movie's names from 1, so band 0 is "audiofft1".
FFTFlashVariable::FFTFlashVariable(FlashMoviePlayer* player, std::int32_t bandIndex)
    : FlashVariable(player, FormatWideString(L"audiofft%d", bandIndex + 1)), m_bandIndex(bandIndex)
{
}

// Averages this band's equal share of the spectrum, with a byte of 255 counting as 1. If a share
// is 4 entries wide, band 2 reads entries 8 to 11. Entries left over by the division are ignored,
// and fewer entries than bands give 0.
float FFTFlashVariable::GetLevel(const std::uint8_t* spectrum, std::int32_t count) const
{
    const std::int32_t width = count / kBandCount;
    if (width <= 0 || !spectrum)
        return 0.0f;
    const std::int32_t first = m_bandIndex * width;
    float sum = 0.0f;
    for (std::int32_t i = first; i < first + width; ++i)
        sum += float(spectrum[i]) / 255.0f;
    const float level = sum / float(width);
    return level > 1.0f ? 1.0f : level;
}

FlashVariableSet::FlashVariableSet(FlashMoviePlayer* player)
    : m_position(player, L"position"), m_movieSpeed(player, L"moviespeed"), m_tempo(player, L"tempo"),
      m_beatTime(player, L"beattime"), m_beatCount(player, L"beatcount"), m_player(player)
{
    static const wchar_t* const kChannels[][2] = {
        {L"audiolow", L"audio:0:bass"},
        {L"audiomid", L"audio:0:mid"},
        {L"audiohigh", L"audio:0:high"},
        {L"audiolowpulse", L"audio:0:basspulse"},
    };
    for (const auto& [name, address] : kChannels)
        m_channels.push_back(std::make_unique<ChannelFlashVariable>(player, name, address));
    for (std::int32_t number = 1; number <= kParameterCount; ++number)
        m_parameters.push_back(std::make_unique<ParameterFlashVariable>(player, number));
    for (std::int32_t band = 0; band < FFTFlashVariable::kBandCount; ++band)
        m_spectrum.push_back(std::make_unique<FFTFlashVariable>(player, band));
}

FlashVariableSet::~FlashVariableSet()
{
    m_spectrum.clear();
    m_parameters.clear();
    m_channels.clear();
}

void FlashVariableSet::ResetProbes()
{
    for (FlashVariable* fixed : {&m_position, &m_movieSpeed, &m_tempo, &m_beatTime, &m_beatCount})
        fixed->ResetProbe();
    for (auto& variable : m_channels)
        variable->ResetProbe();
    for (auto& variable : m_parameters)
        variable->ResetProbe();
    for (auto& variable : m_spectrum)
        variable->ResetProbe();
}

void FlashVariableSet::Update(double time)
{
    TempoService* tempo = TempoService::GetInstance();
    // Read once, so that the beat flag and the counter sent below agree within one update.
    const bool beat = tempo->IsBeat();
    if (beat)
        ++m_beatCounter;
    m_position.SetFloat(float(time));
    // Factors are sent as percentages: a speed of 1 arrives as "100.000".
    m_movieSpeed.SetFloat(m_player->GetSpeed() * 100.0f);
    m_tempo.SetFloat(tempo->GetBPM());
    m_beatTime.SetBool(beat);
    m_beatCount.SetInt(m_beatCounter);
    // A variable whose channel was not found is skipped and never probed.
    for (auto& variable : m_channels)
        if (Channel* channel = variable->GetChannel())
            variable->SetFloat(channel->GetValue() * 100.0f);
    for (auto& variable : m_parameters)
        variable->SetFloat(variable->GetValue() * 100.0f);

    int count = 0;
    // Without a spectrum the count of 0 makes every band fall to 0, so no old level stays in the
    // movie.
    if (!AudioAnalyzer::GetInstance()->GetSpectrum(m_spectrumCopy, count))
        count = 0;
    // GetLevel trusts the count, so it must not exceed what the buffer holds.
    if (count > std::int32_t(m_spectrumCopy.size()))
        count = std::int32_t(m_spectrumCopy.size());
    for (auto& variable : m_spectrum)
        variable->SetFloat(variable->GetLevel(m_spectrumCopy.data(), count) * 100.0f);
}

// Counts the unbroken run from the first parameter: a movie with parameter1, parameter2 and
// parameter4 has 2. It relies on an earlier Update having probed them.
std::int32_t FlashVariableSet::CountParameters() const
{
    std::int32_t count = 0;
    for (const auto& variable : m_parameters) {
        if (!variable->Exists())
            break;
        ++count;
    }
    return count;
}

// Index 0 is "parameter1". The value is only stored here, and the next Update sends it; an index
// out of range is ignored.
void FlashVariableSet::SetParameter(std::int32_t index, float value)
{
    if (index < 0 || index >= kParameterCount)
        return;
    m_parameters[std::size_t(index)]->SetValue(value);
}
