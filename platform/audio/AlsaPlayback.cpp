// Playback through ALSA's PCM interface, opened non-blocking: the writer asks
// how much room the device has and never waits inside ALSA. An underrun or
// a suspend is recovered; any other error is the device's failure.
#include "platform/audio/AlsaErrors.h"
#include "platform/audio/Playback.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace platform_audio {

std::unique_ptr<PlaybackStream> CreateRecordingPlayback(PlaybackClock clock);

namespace {

constexpr unsigned kLatencyUs = 100000;

std::string Failure(const std::string& what, const std::string& name, int err)
{
    return "ALSA " + what + " of '" + name + "' failed: " + snd_strerror(err);
}

// Space, Queued, Write and Drop hand m_pcm to ALSA untested, so they need a successful Open first.
// Space and Write try one recovery per call; an error that remains goes back to the writer as a
// negative count with its reason.
class AlsaPlayback : public PlaybackStream {
public:
    explicit AlsaPlayback(std::string name) : m_name(std::move(name)) {}
    ~AlsaPlayback() override
    {
        if (m_pcm)
            snd_pcm_close(m_pcm);
    }

    bool Open(unsigned rate, unsigned channels, std::string& error) override
    {
        RouteAlsaErrors();
        int err = snd_pcm_open(&m_pcm, m_name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (err < 0) {
            // Keeps the destructor from closing a handle that never opened.
            m_pcm = nullptr;
            error = Failure("open", m_name, err);
            return false;
        }
        // Resampling allowed: a card that only runs at 44.1 kHz still plays.
        err = snd_pcm_set_params(m_pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1,
                                 kLatencyUs);
        if (err < 0) {
            error = Failure("format set-up", m_name, err);
            snd_pcm_close(m_pcm);
            m_pcm = nullptr;
            return false;
        }
        return true;
    }

    long Space(std::string& error) override
    {
        snd_pcm_sframes_t space = snd_pcm_avail_update(m_pcm);
        if (space < 0 && Recover(int(space), error))
            space = snd_pcm_avail_update(m_pcm);
        if (space < 0) {
            // Recover has already written its reason when it refused; only a failure of the second
            // query still needs one.
            if (error.empty())
                error = Failure("playback", m_name, int(space));
            return -1;
        }
        return long(space);
    }

    long Queued() override
    {
        snd_pcm_sframes_t delay = 0;
        // The delay counts only for a running stream; before the start, the frames waiting are
        // worked out from the free room instead.
        if (snd_pcm_state(m_pcm) != SND_PCM_STATE_RUNNING || snd_pcm_delay(m_pcm, &delay) < 0 || delay < 0)
            return Written();
        return long(delay);
    }

    long Write(const std::int16_t* frames, long count, std::string& error) override
    {
        snd_pcm_sframes_t taken = snd_pcm_writei(m_pcm, frames, snd_pcm_uframes_t(count));
        // A full buffer is no failure: nothing was taken and the writer can try later.
        if (taken == -EAGAIN)
            return 0;
        if (taken < 0) {
            if (!Recover(int(taken), error))
                return -1;
            // None of the frames were taken, so after recovery the same ones are offered again,
            // from the first.
            taken = snd_pcm_writei(m_pcm, frames, snd_pcm_uframes_t(count));
            if (taken == -EAGAIN)
                return 0;
            if (taken < 0) {
                error = Failure("playback", m_name, int(taken));
                return -1;
            }
        }
        // A stream that holds less than its start threshold would wait for
        // more: whatever was written plays at once.
        if (taken > 0 && snd_pcm_state(m_pcm) == SND_PCM_STATE_PREPARED)
            snd_pcm_start(m_pcm);
        return long(taken);
    }

    void Drop() override
    {
        // Dropping discards the queued frames and stops the stream, which then takes no writes
        // until it is prepared again.
        snd_pcm_drop(m_pcm);
        snd_pcm_prepare(m_pcm);
    }

private:
    // What a prepared stream holds before it starts.
    long Written()
    {
        // A stream stopped by an underrun has nothing left to hear and counts as 0.
        if (snd_pcm_state(m_pcm) != SND_PCM_STATE_PREPARED)
            return 0;
        snd_pcm_uframes_t buffer = 0, period = 0;
        const snd_pcm_sframes_t space = snd_pcm_avail_update(m_pcm);
        if (snd_pcm_get_params(m_pcm, &buffer, &period) < 0 || space < 0)
            return 0;
        // With a buffer of 4800 frames and room for 3800, 1000 are waiting.
        return long(buffer) - long(space);
    }

    bool Recover(int err, std::string& error)
    {
        // EPIPE is an underrun, ESTRPIPE a suspend; other errors are not retried.
        if (err != -EPIPE && err != -ESTRPIPE) {
            error = Failure("playback", m_name, err);
            return false;
        }
        // The last argument keeps ALSA from printing the recovery itself.
        const int recovered = snd_pcm_recover(m_pcm, err, 1);
        if (recovered < 0) {
            error = Failure("recovery", m_name, recovered);
            return false;
        }
        return true;
    }

    std::string m_name;
    snd_pcm_t* m_pcm = nullptr;
};

} // namespace

std::unique_ptr<PlaybackStream> CreatePlaybackStream(const PlaybackSelection& selection, PlaybackClock clock)
{
    switch (selection.kind) {
    case PlaybackSelection::Kind::None: return nullptr;
    case PlaybackSelection::Kind::Record: return CreateRecordingPlayback(clock);
    case PlaybackSelection::Kind::Alsa: break;
    }
    // An empty name opens ALSA's default device here. The clock goes unused, since the device sets
    // its own pace.
    return std::make_unique<AlsaPlayback>(selection.alsaName.empty() ? "default" : selection.alsaName);
}

} // namespace platform_audio
