// Live capture through ALSA's PCM interface. The device is opened
// non-blocking and waited on in short slices, so that a stop request is seen
// within one slice without touching the PCM from another thread.
#include "platform/audio/AlsaErrors.h"
#include "platform/audio/CaptureBackend.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <string>

namespace platform_audio {

namespace {

constexpr int kWaitSliceMs = 50;
constexpr unsigned kLatencyUs = 100000;

void Note(const std::string& what, const std::string& name, int err)
{
    WaveInDebug(("wave input: ALSA " + what + " of '" + name + "' failed: " + snd_strerror(err)).c_str());
}

class AlsaCapture : public CaptureBackend {
public:
    explicit AlsaCapture(std::string name) : m_name(std::move(name)) {}
    ~AlsaCapture() override { Close(); }

    bool Open(const WaveInFormat& format) override
    {
        RouteAlsaErrors();
        int err = snd_pcm_open(&m_pcm, m_name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
        if (err < 0) {
            Note("open", m_name, err);
            m_pcm = nullptr;
            return false;
        }
        const snd_pcm_format_t sampleFormat = format.bitsPerSample == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_U8;
        // Resampling allowed: a card that only runs at 48 kHz still gives 44.1 kHz.
        err = snd_pcm_set_params(m_pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                                 format.samplesPerSecond, 1, kLatencyUs);
        if (err < 0) {
            Note("format set-up", m_name, err);
            Close();
            return false;
        }
        m_frameBytes = format.blockAlign;
        return true;
    }

    bool Start() override
    {
        int err = snd_pcm_prepare(m_pcm);
        // Started explicitly: a prepared capture stream may never report itself ready.
        if (err >= 0)
            err = snd_pcm_start(m_pcm);
        if (err < 0) {
            Note("start", m_name, err);
            return false;
        }
        return true;
    }

    bool Read(std::uint8_t* data, std::size_t bytes, const std::atomic<bool>& stop) override
    {
        snd_pcm_uframes_t left = bytes / m_frameBytes;
        while (left > 0) {
            if (stop.load())
                return false;
            int err = snd_pcm_wait(m_pcm, kWaitSliceMs);
            if (err == 0)
                continue;
            snd_pcm_sframes_t got = err < 0 ? err : snd_pcm_readi(m_pcm, data, left);
            if (got == -EAGAIN)
                continue;
            if (got < 0) {
                // An overrun (or a suspend) is recovered and capture goes on.
                err = snd_pcm_recover(m_pcm, int(got), 1);
                if (err >= 0)
                    err = snd_pcm_start(m_pcm);
                if (err < 0) {
                    Note("capture", m_name, err);
                    return false;
                }
                continue;
            }
            data += std::size_t(got) * m_frameBytes;
            left -= snd_pcm_uframes_t(got);
        }
        return true;
    }

    void Interrupt() override {}

    void Stop() override
    {
        if (m_pcm)
            snd_pcm_drop(m_pcm);
    }

    void Close() override
    {
        if (m_pcm)
            snd_pcm_close(m_pcm);
        m_pcm = nullptr;
    }

private:
    std::string m_name;
    snd_pcm_t* m_pcm = nullptr;
    std::size_t m_frameBytes = 2;
};

} // namespace

std::unique_ptr<CaptureBackend> CreateAlsaCapture(const std::string& pcmName)
{
    return std::make_unique<AlsaCapture>(pcmName);
}

bool ProbeAlsaCapture(const std::string& pcmName)
{
    RouteAlsaErrors();
    snd_pcm_t* pcm = nullptr;
    const int err = snd_pcm_open(&pcm, pcmName.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (err < 0) {
        Note("open", pcmName, err);
        return false;
    }
    snd_pcm_close(pcm);
    return true;
}

} // namespace platform_audio
