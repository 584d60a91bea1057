// The recording device: a playback stream that keeps every frame it hears
// and hears its queue at its rate on the caller's clock, so that tests with
// a stepped clock see exactly what a listener would have heard when.
#include "platform/audio/Playback.h"

#include <algorithm>

namespace platform_audio {

namespace {

// Sets the queue's capacity: at 44100 frames a second it holds 4410 frames.
constexpr unsigned kRecordingMs = 100;

std::mutex g_recordingsMutex;
// Shared ownership lets a test read a recording after its stream is destroyed, until the list is
// cleared.
std::vector<std::shared_ptr<PlaybackRecording>> g_recordings;

} // namespace

PlaybackRecording::PlaybackRecording(PlaybackClock clock, unsigned rate, unsigned channels)
    : m_clock(clock), m_rate(rate), m_channels(channels), m_capacity(std::size_t(rate) * kRecordingMs / 1000)
{
}

// Brings m_heard up to the time given; the caller must hold m_mutex. Methods that report or change
// the queue call it first, since nothing advances the count in the background.
void PlaybackRecording::Catch(std::uint32_t now)
{
    if (!m_running)
        return;
    const std::size_t written = m_frames.size() / m_channels;
    // The 32-bit subtraction survives a wrap of the millisecond clock: from 0xFFFFFFF0 to 0x10 is
    // 32 ms. The result is widened because 100000 ms times 44100 no longer fits 32 bits.
    const std::uint64_t elapsed = std::uint32_t(now - m_runClock);
    // A run that began at frame 0 at 44100 Hz has 2205 frames due after 50 ms.
    const std::size_t due = m_runFirst + std::size_t(elapsed * m_rate / 1000);
    if (due >= written) {
        // Ran dry: the next frame written is heard when it comes.
        m_heard = written;
        m_running = false;
    } else {
        // Keeps frames already counted as heard from becoming unheard when a pass's clock lags the
        // one read before.
        m_heard = std::max(m_heard, due);
    }
}

std::vector<std::int16_t> PlaybackRecording::Heard()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Catch(m_clock());
    return std::vector<std::int16_t>(m_frames.begin(), m_frames.begin() + std::ptrdiff_t(m_heard * m_channels));
}

// Gives the clock time, in milliseconds, at which a frame is heard, reckoned from the segment it
// lies in; 0 if nothing was ever written. At 44100 Hz, frame 441 of a segment comes 10 ms after
// the segment's clock.
double PlaybackRecording::HeardAt(std::size_t frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Segment* found = nullptr;
    // Segments are in order of their first frame, so the last match is the right one. Two can
    // share a first frame when a drop came before any was heard, and the later one then wins.
    for (const Segment& segment : m_segments)
        if (segment.first <= frame)
            found = &segment;
    if (!found)
        return 0;
    return double(found->clock) + double(frame - found->first) * 1000.0 / m_rate;
}

std::size_t PlaybackRecording::Queued()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Catch(m_clock());
    return m_frames.size() / m_channels - m_heard;
}

bool PlaybackRecording::WaitForPass(std::uint32_t clock, std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The signed difference keeps "at or after" right across a clock wrap. A closed stream also
    // ends the wait with true, while running out of time gives false.
    return m_passes.wait_for(lock, bound,
                             [&] { return m_closed || (m_passSeen && std::int32_t(m_passClock - clock) >= 0); });
}

void PlaybackRecording::FailWrites()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stays set for the life of the recording: Space and Write then return -1, while Queued and
    // Drop go on working.
    m_fail = true;
}

class RecordingPlayback : public PlaybackStream {
public:
    explicit RecordingPlayback(PlaybackClock clock) : m_clock(clock) {}
    ~RecordingPlayback() override
    {
        if (!m_recording)
            return;
        {
            std::lock_guard<std::mutex> lock(m_recording->m_mutex);
            // Releases any test still in WaitForPass, since no further pass will come from this
            // stream.
            m_recording->m_closed = true;
        }
        m_recording->m_passes.notify_all();
    }

    bool Open(unsigned rate, unsigned channels, std::string& error) override
    {
        if (rate == 0 || channels == 0) {
            error = "no such format";
            return false;
        }
        m_recording.reset(new PlaybackRecording(m_clock, rate, channels));
        std::lock_guard<std::mutex> lock(g_recordingsMutex);
        g_recordings.push_back(m_recording);
        return true;
    }

    // Needs a successful Open first, as do the other queue and pass methods, because they use
    // m_recording unchecked.
    long Space(std::string& error) override
    {
        PlaybackRecording& r = *m_recording;
        std::lock_guard<std::mutex> lock(r.m_mutex);
        if (r.m_fail) {
            error = "the recording device failed";
            return -1;
        }
        r.Catch(Now());
        return long(r.m_capacity - (r.m_frames.size() / r.m_channels - r.m_heard));
    }

    long Queued() override
    {
        PlaybackRecording& r = *m_recording;
        std::lock_guard<std::mutex> lock(r.m_mutex);
        r.Catch(Now());
        return long(r.m_frames.size() / r.m_channels - r.m_heard);
    }

    long Write(const std::int16_t* frames, long count, std::string& error) override
    {
        PlaybackRecording& r = *m_recording;
        std::lock_guard<std::mutex> lock(r.m_mutex);
        if (r.m_fail) {
            error = "the recording device failed";
            return -1;
        }
        const std::uint32_t now = Now();
        r.Catch(now);
        const std::size_t written = r.m_frames.size() / r.m_channels;
        const std::size_t space = r.m_capacity - (written - r.m_heard);
        // Takes what fits and leaves the rest to the caller: with 4000 of 4410 frames queued, a
        // write of 1000 takes 410. A negative count is treated as 0.
        const std::size_t taken = std::min(space, std::size_t(std::max(count, 0L)));
        // Returning here keeps an empty write from starting a run with no frames.
        if (taken == 0)
            return 0;
        r.m_frames.insert(r.m_frames.end(), frames, frames + taken * r.m_channels);
        // After a dry spell or a drop, the new frames are heard from now on, so a new segment ties
        // their first frame to this clock.
        if (!r.m_running) {
            r.m_running = true;
            r.m_runClock = now;
            r.m_runFirst = written;
            r.m_segments.push_back({now, written});
        }
        return long(taken);
    }

    void Drop() override
    {
        PlaybackRecording& r = *m_recording;
        std::lock_guard<std::mutex> lock(r.m_mutex);
        // Counts what was heard up to this moment before cutting, so only frames still queued are
        // lost.
        r.Catch(Now());
        r.m_frames.resize(r.m_heard * r.m_channels);
        r.m_running = false;
    }

    void BeginPass(std::uint32_t now) override
    {
        std::lock_guard<std::mutex> lock(m_recording->m_mutex);
        // Until EndPass the stream's own calls use this one time, so space, queue and writes in a
        // pass agree even if the clock moves.
        m_recording->m_inPass = true;
        m_recording->m_passNow = now;
    }

    void EndPass() override
    {
        PlaybackRecording& r = *m_recording;
        {
            std::lock_guard<std::mutex> lock(r.m_mutex);
            r.m_inPass = false;
            r.m_passSeen = true;
            // Published only at the end, so WaitForPass sees a pass once its writes are in.
            r.m_passClock = r.m_passNow;
        }
        r.m_passes.notify_all();
    }

private:
    // Under the lock: the pass's clock, or the clock's own outside a pass.
    std::uint32_t Now() const
    {
        return m_recording->m_inPass ? m_recording->m_passNow : m_recording->m_clock();
    }

    PlaybackClock m_clock;
    std::shared_ptr<PlaybackRecording> m_recording;
};

std::unique_ptr<PlaybackStream> CreateRecordingPlayback(PlaybackClock clock)
{
    return std::make_unique<RecordingPlayback>(clock);
}

std::vector<std::shared_ptr<PlaybackRecording>> GetPlaybackRecordings()
{
    std::lock_guard<std::mutex> lock(g_recordingsMutex);
    return g_recordings;
}

void ClearPlaybackRecordings()
{
    std::lock_guard<std::mutex> lock(g_recordingsMutex);
    // Drops only the list's references; an open stream keeps its own recording and goes on writing
    // to it.
    g_recordings.clear();
}

} // namespace platform_audio
