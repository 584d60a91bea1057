/*
 * Turns the latest captured buffer into levels from 0 to 1 and publishes them as channels. The
 * audio thread leaves raw bytes in m_copy; AnalyzeAt copies them out under the lock, transforms
 * and smooths them without it, then takes it again to store the new spectrum. That spectrum is
 * also an input, since each step blends it with the next one, so smoothing depends on how often
 * the analysis runs. The pulse instead advances on a fixed time grid, fed with the volume just
 * computed.
 */
#include "control/audio/AudioAnalyzer.h"

#include "control/audio/FFT.h"
#include "core/system/TimeService.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 is 0, but 96 & 95 is
// 64.
bool IsPowerOfTwoAbove1(std::size_t x) { return x >= 2 && (x & (x - 1)) == 0; }

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// Mean of bytes [start, start + count) as fractions of 255, at most 1; 0 for an empty range.
float MeanLevel(const std::vector<std::uint8_t>& bytes, int start, int count)
{
    if (count <= 0 || start < 0 || start + count > int(bytes.size()))
        return 0.0f;
    float sum = 0.0f;
    for (int i = start; i < start + count; ++i)
        sum += bytes[std::size_t(i)] / 255.0f;
    return std::min(sum / float(count), 1.0f);
}

} // namespace

AudioAnalyzer::AudioAnalyzer() = default;

AudioAnalyzer::~AudioAnalyzer() { DetachAudioSource(); }

bool AudioAnalyzer::SetAudioSource(AudioSource* source)
{
    DetachAudioSource();
    if (!source)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_source = source;
    }
    // Registered after m_source is set, because OnAudio drops buffers from any other source, and
    // outside the analyser's lock to keep the lock order.
    source->AddObserver(this);
    return true;
}

void AudioAnalyzer::DetachAudioSource()
{
    AudioSource* old;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        old = m_source;
    }
    // Outside the analyser's lock: the source's lock comes first.
    if (old)
        old->RemoveObserver(this);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_source = nullptr;
}

void AudioAnalyzer::Update(Observable* source, ObservableData* data)
{
    auto* audio = dynamic_cast<AudioSource*>(source);
    auto* buffer = dynamic_cast<AudioBuffer*>(data);
    if (audio && buffer)
        OnAudio(audio, *buffer);
}

void AudioAnalyzer::OnAudio(AudioSource* source, const AudioBuffer& buffer)
{
    const std::int32_t bytes = buffer.GetByteCount();
    if (!source || !buffer.GetSamples() || bytes < 2 || !IsPowerOfTwoAbove1(std::size_t(bytes)) ||
        source->GetBitsPerSample() != 16)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (source != m_source)
        return;
    if (m_copy.size() != std::size_t(bytes))
        m_copy.resize(std::size_t(bytes));
    // Sixteen bytes, or eight samples, make one spectrum value, so 1024 bytes give 64. A change of
    // size restarts the smoothing from zeros.
    if (m_spectrum.size() != std::size_t(bytes / 16))
        m_spectrum.assign(std::size_t(bytes / 16), 0);
    std::memcpy(m_copy.data(), buffer.GetSamples(), std::size_t(bytes));
}

bool AudioAnalyzer::GetWaveform(std::vector<std::uint8_t>& data, int& byteCount, int& bitsPerSample)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_source || m_copy.empty())
        return false;
    data.assign(m_copy.begin(), m_copy.end());
    byteCount = int(m_copy.size());
    // The source is read under the lock: DetachAudioSource needs that lock to clear m_source, so
    // it cannot return while this call is using the source.
    bitsPerSample = m_source->GetBitsPerSample();
    return true;
}

bool AudioAnalyzer::GetSpectrum(std::vector<std::uint8_t>& data, int& count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_source || m_copy.empty() || m_spectrum.empty())
        return false;
    data.assign(m_spectrum.begin(), m_spectrum.end());
    count = int(m_spectrum.size());
    return true;
}

Channel* AudioAnalyzer::GetChannel(const std::wstring& name)
{
    if (name == L"volume")
        return &m_volumeChannel;
    if (name == L"bass")
        return &m_bassChannel;
    if (name == L"mid")
        return &m_midChannel;
    if (name == L"high")
        return &m_highChannel;
    if (name == L"basspulse")
        return &m_basspulseChannel;
    return nullptr;
}

// The width is the square of 1 + 0.1 g, truncated: bands 0 to 4 are one wide (1.4 squared is
// 1.96), band 5 is two wide (2.25) and band 10 four. The last band is cut at n, so the bands cover
// [0, n) without gaps; n of 0 gives none.
std::vector<std::pair<int, int>> AudioAnalyzer::MakeBands(int n)
{
    std::vector<std::pair<int, int>> bands;
    int start = 0;
    for (int g = 0; start < n; ++g) {
        const float f = 1.0f + 0.1f * float(g);
        const int width = int(f * f);
        const int end = std::min(start + width, n);
        bands.emplace_back(start, end);
        start = end;
    }
    return bands;
}

void AudioAnalyzer::Analyze() { AnalyzeAt(TimeService::GetInstance()->GetTime()); }

void AudioAnalyzer::AnalyzeAt(double now)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_work.assign(m_copy.begin(), m_copy.end());
        m_nextSpectrum.assign(m_spectrum.begin(), m_spectrum.end());
    }
    // Both arrays were copied under one lock, so their sizes belong together. Before the first
    // buffer they are empty: the levels then become 0, while the channels and the pulse clock stay
    // as they were.
    const int n = int(m_nextSpectrum.size());
    if (!IsPowerOfTwoAbove1(std::size_t(n)) || m_work.size() < std::size_t(n) * 16) {
        m_volume = m_bass = m_mid = m_high = 0.0f;
        return;
    }

    // Each frame is the mean of 8 samples, scaled by 1/255.
    m_frames.resize(std::size_t(n));
    m_re.resize(std::size_t(n));
    m_im.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < 8; ++j) {
            std::int16_t s;
            // Copying two bytes reads a sample without treating the byte array as an array of
            // 16-bit integers.
            std::memcpy(&s, &m_work[std::size_t(16 * i + 2 * j)], 2);
            sum += float(s) / 255.0f;
        }
        m_frames[std::size_t(i)] = 0.125f * sum;
    }
    fft_float(unsigned(n), 0, m_frames.data(), nullptr, m_re.data(), m_im.data());

    // Bands widen with the frequency; each transform bin feeds two positions.
    if (int(m_bands.empty() ? 0 : m_bands.back().second) != n)
        m_bands = MakeBands(n);
    const auto& bands = m_bands;
    const int g = int(bands.size());
    m_bandValues.resize(std::size_t(g));
    float* value = m_bandValues.data();
    for (int b = 0; b < g; ++b) {
        const auto [start, end] = bands[std::size_t(b)];
        float sum = 0.0f;
        for (int o = start; o < end; ++o) {
            // Halving o means only the lower n / 2 bins are read; for real input the upper half
            // merely mirrors them.
            const float re = m_re[std::size_t(o / 2)], im = m_im[std::size_t(o / 2)];
            sum += std::sqrt(re * re + im * im);
        }
        // The integer division makes this less than a mean for the divisor: widths 1 and 2 keep
        // the plain sum, width 4 divides by 2. Wide bands therefore weigh more than their average.
        if (end > start)
            sum /= float((end - start) / 3 + 1);
        value[b] = sum;
    }

    float volume = 0.0f;
    for (int i = 0; i < n; ++i) {
        // The index i * g / n stretches the g bands over n positions. On the logarithmic scale a
        // band value below about 81 ends at 0 and one above about 780 at 255.
        float level = std::log(value[std::int64_t(i) * g / n] / 1000.0f + 1.0f) * 512.0f - 40.0f;
        level = std::clamp(level, 0.0f, 255.0f);
        std::uint8_t& byte = m_nextSpectrum[std::size_t(i)];
        // Half old, half new, truncated: a constant level of 255 takes a byte from 0 to 127, 191,
        // 223 and finally 254, where it stays.
        byte = std::uint8_t(int(byte * 0.5f + level * 0.5f));
        volume += byte / 255.0f;
    }
    const std::vector<std::uint8_t>& spectrum = m_nextSpectrum;
    m_volume = volume / float(n);
    // With n = 64, bass covers bytes 0 to 13, mid 32 to 51 and high 42 to 63, so mid and high
    // overlap. For very small n a count can be zero or negative, which MeanLevel turns into 0.
    m_bass = MeanLevel(spectrum, 0, 14 * n / 64);
    const int midCount = 20 * n / 64;
    m_mid = MeanLevel(spectrum, 2 * n / 3 - midCount / 2, midCount);
    const int highCount = 2 * (n / 5) - 2;
    m_high = MeanLevel(spectrum, n - highCount, highCount);

    // The four levels are set before their observers are notified below, so an observer of one
    // channel that reads another gets this tick's value.
    m_volumeChannel.SetValue(m_volume, true);
    m_bassChannel.SetValue(m_bass, true);
    m_midChannel.SetValue(m_mid, true);
    m_highChannel.SetValue(m_high, true);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A buffer of another size may have arrived meanwhile; its spectrum starts afresh.
        if (m_spectrum.size() == m_nextSpectrum.size())
            m_spectrum.assign(m_nextSpectrum.begin(), m_nextSpectrum.end());
    }

    // Catches up in steps of 2.5 ms until the pulse clock is at least one step past now; a 20 ms
    // tick takes about eight, all with the same volume. If now has not advanced, no step runs.
    while (m_lastPulseTime - kPulseStep < now) {
        StepPulse(m_volume);
        m_lastPulseTime += kPulseStep;
    }

    m_bassChannel.Notify();
    m_midChannel.Notify();
    m_highChannel.Notify();
    m_basspulseChannel.Notify();
    m_volumeChannel.Notify();
}

// The pulse is the place of the current volume between the mean and the maximum of the last 80
// steps, 0.2 s. With 78 entries at 0.2, then 0.6 and now 0.4, the mean is 0.2075 and the pulse
// about 0.49; a volume below the mean gives 0.
void AudioAnalyzer::StepPulse(float volume)
{
    std::copy(m_pulseHistory.begin() + 1, m_pulseHistory.end(), m_pulseHistory.begin());
    m_pulseHistory.back() = volume;
    float sum = 0.0f, maximum = 0.0f;
    for (float v : m_pulseHistory) {
        sum += v;
        maximum = std::max(maximum, v);
    }
    float average = sum / float(kPulseHistory);
    // A steady level has its maximum at the average, up to the rounding of the
    // sum; taken as equal, the current value (never above the maximum) gives 0.
    if (maximum - average < 1e-6f) {
        average = maximum;
        maximum += 0.05f;
    }
    m_basspulse = Clamp01((volume - average) / (maximum - average));
    m_basspulseChannel.SetValue(m_basspulse, true);
    // Flushed in each step, so that observers can follow the values between ticks and not just the
    // last one.
    m_basspulseChannel.Notify();
}
