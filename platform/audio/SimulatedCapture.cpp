// The simulated capture devices: a tone, a click track or a WAV file played
// as if a microphone heard it, one buffer per buffer length of real time on
// the installed pacing clock.
#include "platform/audio/CaptureBackend.h"
#include "platform/audio/PacingClock.h"
#include "platform/audio/WavFile.h"

#include <cmath>
#include <string>

namespace platform_audio {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A source of mono samples in [-32767, 32767] at the device's rate.
class Signal {
public:
    virtual ~Signal() = default;
    virtual bool Open(unsigned rate, std::string& error) = 0;
    virtual double Next() = 0;
};

// Keeps the phase in cycles rather than radians, so it wraps at 1 and does not lose precision as
// the tone runs on. One subtraction per sample is enough while the frequency is below the rate.
class ToneSignal : public Signal {
public:
    ToneSignal(double frequency, double amplitude) : m_frequency(frequency), m_amplitude(amplitude) {}
    bool Open(unsigned rate, std::string&) override
    {
        m_step = m_frequency / rate;
        m_phase = 0;
        return true;
    }
    double Next() override
    {
        const double value = m_amplitude * std::sin(kTwoPi * m_phase);
        m_phase += m_step;
        if (m_phase >= 1.0)
            m_phase -= 1.0;
        return value;
    }

private:
    double m_frequency, m_amplitude, m_step = 0, m_phase = 0;
};

// Each beat is a short decaying thump (120 Hz) with a tick (1.2 kHz) on top,
// so that it has energy both below and above a few hundred hertz.
class ClickSignal : public Signal {
public:
    ClickSignal(double bpm, double amplitude) : m_bpm(bpm), m_amplitude(amplitude) {}
    bool Open(unsigned rate, std::string&) override
    {
        m_rate = rate;
        // At 120 beats a minute and 44100 Hz a beat is 22050 samples.
        m_samplesPerBeat = 60.0 * rate / m_bpm;
        m_position = 0;
        return true;
    }
    double Next() override
    {
        const double t = m_position / m_rate;
        m_position += 1.0;
        // Subtracting the beat length instead of setting 0 carries the fraction over, so beats of
        // a non-integer length do not drift.
        if (m_position >= m_samplesPerBeat)
            m_position -= m_samplesPerBeat;
        // By 30 ms the envelope has fallen to exp(-5), under 1 % of its start, so cutting to
        // silence is barely a step.
        if (t > 0.030)
            return 0.0;
        const double envelope = std::exp(-t / 0.006);
        // The weights add up to 1, which keeps the sum within the amplitude.
        return m_amplitude * envelope * (0.6 * std::sin(kTwoPi * 120.0 * t) + 0.4 * std::sin(kTwoPi * 1200.0 * t));
    }

private:
    double m_bpm, m_amplitude, m_rate = 44100, m_samplesPerBeat = 22050, m_position = 0;
};

// Plays the file in a loop, resampled linearly to the device's rate.
class WavSignal : public Signal {
public:
    explicit WavSignal(std::string path) : m_path(std::move(path)) {}
    bool Open(unsigned rate, std::string& error) override
    {
        if (!ReadWavFile(m_path, m_samples, error))
            return false;
        // File samples to advance per device sample: a 22050 Hz file on a 44100 Hz device steps by
        // 0.5, so every second output lies midway between two samples.
        m_step = double(m_samples.sampleRate) / rate;
        m_position = 0;
        return true;
    }
    double Next() override
    {
        const std::vector<float>& s = m_samples.mono;
        const std::size_t i = std::size_t(m_position);
        const double frac = m_position - double(i);
        // The index is valid because ReadWavFile refuses a file without samples and the position
        // is wrapped below the size after each step.
        const float a = s[i];
        // The last sample blends into the first, which makes the loop continuous.
        const float b = s[i + 1 < s.size() ? i + 1 : 0];
        m_position += m_step;
        // A loop rather than one subtraction, because a step can be longer than a very short file.
        while (m_position >= double(s.size()))
            m_position -= double(s.size());
        return 32767.0 * (a + (b - a) * frac);
    }

private:
    std::string m_path;
    WavSamples m_samples;
    double m_step = 1, m_position = 0;
};

// Turns a Signal into a paced device: Read waits until the buffer's end is due on the pacing
// clock, then renders it. Open must come before Start, and Start before Read. Stop or a simulated
// failure detaches from the clock.
class SimulatedCapture : public CaptureBackend {
public:
    SimulatedCapture(const CaptureSelection& selection, std::unique_ptr<Signal> signal)
        : m_selection(selection), m_signal(std::move(signal))
    {
    }

    bool Open(const WaveInFormat& format) override
    {
        if (m_selection.refuseOpen)
            return false;
        std::string error;
        if (!m_signal->Open(format.samplesPerSecond, error)) {
            WaveInDebug(("wave input: the simulated device cannot play " + m_selection.path + ": " + error).c_str());
            return false;
        }
        m_format = format;
        m_reads = 0;
        return true;
    }

    bool Start() override
    {
        m_clock = &GetPacingClock();
        m_clock->Attach();
        m_attached.store(true);
        // The first buffer is due one buffer length after this, as with a device that has to fill
        // it first.
        m_due = m_clock->Now();
        return true;
    }

    bool Read(std::uint8_t* data, std::size_t bytes, const std::atomic<bool>& stop) override
    {
        // Counts reads only when a failure is asked for: with failOnRead at 3, two reads succeed
        // and the third fails. The count starts again at Open, not at Start.
        if (m_selection.failOnRead != 0 && ++m_reads >= m_selection.failOnRead) {
            Release(); // an ended capture thread must not hold a step clock back
            return false;
        }
        // The buffer's length in nanoseconds: 4410 bytes at 88200 bytes a second are 50000000.
        const std::int64_t period = std::int64_t(1e9 * double(bytes) / m_format.averageBytesPerSecond);
        // Advancing from the previous due time, not from now, keeps small wake-up delays from
        // adding up.
        m_due += period;
        if (!m_clock->WaitUntil(m_due, stop))
            return false;
        // After a long stall (a suspended machine) pick up from now instead of
        // delivering the missed time in one burst.
        const std::int64_t now = m_clock->Now();
        if (now - m_due > m_clock->MaxCatchUp())
            m_due = now;
        Render(data, bytes);
        return true;
    }

    void Interrupt() override
    {
        // The clock is null until the first Start, so an earlier call does nothing.
        if (m_clock)
            m_clock->Wake();
    }

    void Stop() override { Release(); }
    void Close() override {}

private:
    void Release()
    {
        // Both the capture thread, on a simulated failure, and Stop can get here; the exchange
        // lets only one of them detach for each attach.
        if (m_attached.exchange(false))
            m_clock->Detach();
    }

    // Writes the same mono sample to every channel of a frame. Bytes beyond the last whole frame
    // are left untouched.
    void Render(std::uint8_t* data, std::size_t bytes)
    {
        const std::size_t frames = bytes / m_format.blockAlign;
        for (std::size_t f = 0; f < frames; ++f) {
            const double v = m_signal->Next();
            // Clamped before rounding so that a signal with an amplitude above 32767 saturates
            // instead of wrapping in the 16-bit cast.
            const long sample = std::lround(v < -32767 ? -32767 : v > 32767 ? 32767 : v);
            for (unsigned c = 0; c < m_format.channels; ++c) {
                if (m_format.bitsPerSample == 16) {
                    // 16-bit samples go out low byte first. 8-bit ones are unsigned around 128:
                    // 32767 becomes 255, 0 becomes 128 and -32767 becomes 0.
                    const auto u = std::uint16_t(std::int16_t(sample));
                    *data++ = std::uint8_t(u & 0xFF);
                    *data++ = std::uint8_t(u >> 8);
                } else {
                    *data++ = std::uint8_t(128 + (sample >> 8));
                }
            }
        }
    }

    CaptureSelection m_selection;
    std::unique_ptr<Signal> m_signal;
    WaveInFormat m_format;
    PacingClock* m_clock = nullptr;
    std::atomic<bool> m_attached{false};
    std::int64_t m_due = 0;
    unsigned m_reads = 0;
};

} // namespace

// Gives null for kinds that are not simulated. The signal is only set up in Open, so a bad WAV
// path shows up there and not here.
std::unique_ptr<CaptureBackend> CreateSimulatedCapture(const CaptureSelection& selection)
{
    std::unique_ptr<Signal> signal;
    switch (selection.kind) {
    case CaptureSelection::Kind::Tone:
        signal = std::make_unique<ToneSignal>(selection.frequency, selection.amplitude);
        break;
    case CaptureSelection::Kind::Click:
        signal = std::make_unique<ClickSignal>(selection.bpm, selection.amplitude);
        break;
    case CaptureSelection::Kind::WavFile:
        signal = std::make_unique<WavSignal>(selection.path);
        break;
    default:
        return nullptr;
    }
    return std::make_unique<SimulatedCapture>(selection, std::move(signal));
}

} // namespace platform_audio
