#include "platform/quicktime/MovieSound.h"

#include "platform/audio/Playback.h"
#include "platform/quicktime/SoundDecoder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace quicktime {

namespace {

constexpr unsigned kOutRate = 48000;
constexpr unsigned kOutChannels = 2;
// The stream is filled about this often.
constexpr auto kPass = std::chrono::milliseconds(10);
// A sound that has stood this long closes its stream and ends its thread.
constexpr auto kIdleEnd = std::chrono::seconds(2);
// Further off the movie's time than this (seconds of movie time), the sound
// starts again from the movie's time; nearer, the resampler draws it back.
constexpr double kResync = 0.06;
constexpr double kCompensateFrom = 0.004;
// Frames made per pass at most: as much as a stream holds.
constexpr long kMostFrames = kOutRate / 5;

std::atomic<bool> g_failing{false};

std::mutex g_soundsMutex;
std::set<MovieSound*> g_sounds;

double MovieSeconds(const SoundTiming& t, std::uint32_t now)
{
    double time = t.baseTime;
    if (t.rate != 0)
        time += double(std::uint32_t(now - t.baseClock)) / 1000.0 * t.scale * (double(t.rate) / kFixedOne);
    return std::clamp(time, 0.0, t.duration) / (t.scale > 0 ? t.scale : 600);
}

double Gain(const SoundTiming& t)
{
    return std::clamp(double(t.volume) / 256.0 * double(t.trackVolume) / 256.0, 0.0, 4.0);
}

// Scales the frames from one gain to the next, evenly across them, so that a
// fader's steps make no clicks.
void ApplyGain(std::int16_t* samples, long frames, double from, double to)
{
    if (from == 1.0 && to == 1.0)
        return;
    for (long f = 0; f < frames; ++f) {
        const double gain = from + (to - from) * double(f + 1) / double(frames);
        for (unsigned c = 0; c < kOutChannels; ++c) {
            std::int16_t& s = samples[f * long(kOutChannels) + long(c)];
            s = std::int16_t(std::clamp(std::lround(s * gain), -32768L, 32767L));
        }
    }
}

// The first failure of a run of failures is logged.
void ReportFailure(const std::string& line)
{
    if (!g_failing.exchange(true))
        LogSound(line);
}

// What the sound thread keeps from one pass to the next.
struct SoundThread {
    std::unique_ptr<platform_audio::PlaybackStream> out;
    std::unique_ptr<SoundDecoder> decoder;
    std::vector<std::int16_t> buffer = std::vector<std::int16_t>(std::size_t(kMostFrames) * kOutChannels);
    std::uint64_t failedStart = ~std::uint64_t(0);  // the start at which the stream failed
    std::uint64_t seenJumps = 0;
    bool synced = false;
    double gain = -1;
};

// Opens the chosen sound output; one that fails keeps this start silent.
bool OpenOutput(SoundThread* s, std::uint64_t starts)
{
    const platform_audio::PlaybackSelection selection = platform_audio::GetPlaybackSelection();
    s->out = platform_audio::CreatePlaybackStream(selection, ReadToolboxClock);
    std::string error = "there is none";
    if (!s->out || !s->out->Open(kOutRate, kOutChannels, error)) {
        ReportFailure("Movie sound: the sound output " + platform_audio::DescribePlayback(selection) +
                      " cannot be opened (" + error + "); movies play silently");
        s->out.reset();
        s->failedStart = starts;
        return false;
    }
    g_failing.store(false);
    s->synced = false;
    return true;
}

// Opens a decoder on the file's stream; false when it cannot be played.
bool OpenDecoder(SoundThread* s, const std::string& path, int stream)
{
    s->decoder = std::make_unique<SoundDecoder>();
    s->synced = false;
    std::string error;
    if (!s->decoder->Open(path, stream, kOutRate, kOutChannels, error)) {
        LogSound("Movie sound: the sound track of " + path + " cannot be played (" + error + ")");
        s->decoder.reset();
        return false;
    }
    return true;
}

// Keeps the decoder at the movie's time: after a jump it seeks where the
// stream's end will be heard; off by more than kResync it seeks to the
// movie's time; nearer, the resampler draws it back.
void FollowMovie(SoundThread* s, const SoundTiming& t, double movieNow, double rate, double startSeconds)
{
    const long queued = s->out->Queued();
    double expected = movieNow + double(queued) / kOutRate * rate;
    if (!s->synced || t.jumps != s->seenJumps) {
        // A jump: what the stream holds belongs to the old place.
        if (queued > 0 && s->synced)
            s->out->Drop();
        expected = s->synced ? movieNow : expected;
        s->decoder->Seek(expected + startSeconds);
        s->seenJumps = t.jumps;
        s->synced = true;
        return;
    }
    const double ahead = s->decoder->GetNextTime() - startSeconds - expected;
    if (std::fabs(ahead) > kResync && !(s->decoder->IsAtEnd() && ahead < 0)) {
        s->out->Drop();
        s->decoder->Seek(movieNow + startSeconds);
    } else {
        s->decoder->Compensate(std::fabs(ahead) > kCompensateFrom ? ahead : 0, rate);
    }
}

// One pass that is heard: follows the movie and fills the stream's free
// space; a stream that fails is let go and keeps this start silent.
void PlayPass(SoundThread* s, const SoundTiming& t, std::uint32_t now, double startSeconds, std::uint64_t starts)
{
    std::string error;
    const double rate = double(t.rate) / kFixedOne;
    const double movieNow = MovieSeconds(t, now);
    FollowMovie(s, t, movieNow, rate, startSeconds);
    // At the movie's end the stream plays out what it holds.
    const bool atEnd = movieNow * t.scale >= t.duration;
    long space = atEnd ? 0 : s->out->Space(error);
    long made = space > 0 ? s->decoder->Produce(s->buffer.data(), std::min(space, kMostFrames), rate) : 0;
    const double target = Gain(t);
    if (made > 0) {
        ApplyGain(s->buffer.data(), made, s->gain < 0 ? target : s->gain, target);
        s->gain = target;
    }
    long written = 0;
    while (space >= 0 && written < made) {
        const long taken = s->out->Write(s->buffer.data() + written * long(kOutChannels), made - written, error);
        if (taken <= 0) {
            if (taken < 0)
                space = -1;
            break;
        }
        written += taken;
    }
    if (space < 0) {
        ReportFailure("Movie sound: the sound output failed (" + error + "); movies play silently");
        s->out.reset();
        s->failedStart = starts;
    } else {
        s->out->EndPass();
    }
}

// One pass that is not heard: the stream lets go of what it holds.
void SilentPass(SoundThread* s)
{
    if (s->out && s->out->Queued() > 0)
        s->out->Drop();
    s->synced = false;
    s->gain = -1;
    if (s->out)
        s->out->EndPass();
}

} // namespace

void WakeMovieSounds()
{
    std::lock_guard<std::mutex> lock(g_soundsMutex);
    for (MovieSound* sound : g_sounds)
        sound->Wake();
}

MovieSound::MovieSound(std::string path, double startSeconds) : m_path(std::move(path)), m_start(startSeconds)
{
    std::lock_guard<std::mutex> lock(g_soundsMutex);
    g_sounds.insert(this);
}

MovieSound::~MovieSound()
{
    {
        std::lock_guard<std::mutex> lock(g_soundsMutex);
        g_sounds.erase(this);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool MovieSound::Wanted() const
{
    return !m_quit && IsSoundEnabled() && m_timing.rate > 0 && m_timing.stream >= 0 && m_timing.volume > 0 &&
           m_timing.trackVolume > 0;
}

void MovieSound::Update(const SoundTiming& timing)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_timing.rate <= 0 && timing.rate > 0)
            ++m_starts;
        m_timing = timing;
        ++m_updates;
        StartIfWanted();
    }
    m_changed.notify_all();
}

void MovieSound::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_updates;
        StartIfWanted();
    }
    m_changed.notify_all();
}

void MovieSound::StartIfWanted()
{
    if (m_running || !Wanted())
        return;
    // A thread that ended has left the lock for good: joining it is quick.
    if (m_thread.joinable())
        m_thread.join();
    m_running = true;
    m_thread = std::thread(&MovieSound::Run, this);
}

void MovieSound::Run()
{
    SoundThread s;
    auto idleSince = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_quit)
            break;
        const SoundTiming t = m_timing;
        const bool wanted = Wanted();
        const std::uint64_t starts = m_starts;
        const std::uint64_t updates = m_updates;
        lock.unlock();

        const std::uint32_t now = ReadToolboxClock();
        bool silent = !wanted || s.failedStart == starts || m_badStream == t.stream;
        if (!silent && !s.out)
            silent = !OpenOutput(&s, starts);
        if (!silent && (!s.decoder || s.decoder->GetStream() != t.stream) && !OpenDecoder(&s, m_path, t.stream)) {
            m_badStream = t.stream;
            silent = true;
        }

        if (s.out)
            s.out->BeginPass(now);
        if (silent) {
            SilentPass(&s);
            if (std::chrono::steady_clock::now() - idleSince > kIdleEnd) {
                s.out.reset();
                s.decoder.reset();
                lock.lock();
                if (!Wanted() || m_quit) {
                    m_running = false;
                    return;
                }
                idleSince = std::chrono::steady_clock::now();
                continue;
            }
        } else {
            idleSince = std::chrono::steady_clock::now();
            PlayPass(&s, t, now, m_start, starts);
        }

        lock.lock();
        m_changed.wait_for(lock, kPass, [&] { return m_quit || m_updates != updates; });
    }
    m_running = false;
}

} // namespace quicktime
