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
    std::unique_ptr<platform_audio::PlaybackStream> out;
    std::unique_ptr<SoundDecoder> decoder;
    std::vector<std::int16_t> buffer(std::size_t(kMostFrames) * kOutChannels);
    std::uint64_t failedStart = ~std::uint64_t(0);  // the start at which the stream failed
    std::uint64_t seenJumps = 0;
    bool synced = false;
    double gain = -1;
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
        const double rate = double(t.rate) / kFixedOne;
        bool silent = !wanted || failedStart == starts || m_badStream == t.stream;
        if (!silent && !out) {
            const platform_audio::PlaybackSelection selection = platform_audio::GetPlaybackSelection();
            out = platform_audio::CreatePlaybackStream(selection, ReadToolboxClock);
            std::string error = "there is none";
            if (!out || !out->Open(kOutRate, kOutChannels, error)) {
                ReportFailure("Movie sound: the sound output " + platform_audio::DescribePlayback(selection) +
                              " cannot be opened (" + error + "); movies play silently");
                out.reset();
                failedStart = starts;
                silent = true;
            } else {
                g_failing.store(false);
                synced = false;
            }
        }
        if (!silent && (!decoder || decoder->GetStream() != t.stream)) {
            decoder = std::make_unique<SoundDecoder>();
            std::string error;
            if (!decoder->Open(m_path, t.stream, kOutRate, kOutChannels, error)) {
                LogSound("Movie sound: the sound track of " + m_path + " cannot be played (" + error + ")");
                decoder.reset();
                m_badStream = t.stream;
                silent = true;
            }
            synced = false;
        }

        if (out)
            out->BeginPass(now);
        if (silent) {
            if (out && out->Queued() > 0)
                out->Drop();
            synced = false;
            gain = -1;
            if (out)
                out->EndPass();
            if (std::chrono::steady_clock::now() - idleSince > kIdleEnd) {
                out.reset();
                decoder.reset();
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
            std::string error;
            long queued = out->Queued();
            const double movieNow = MovieSeconds(t, now);
            double expected = movieNow + double(queued) / kOutRate * rate;
            if (!synced || t.jumps != seenJumps) {
                // A jump: what the stream holds belongs to the old place.
                if (queued > 0 && synced)
                    out->Drop();
                expected = synced ? movieNow : expected;
                decoder->Seek(expected + m_start);
                seenJumps = t.jumps;
                synced = true;
            } else {
                const double ahead = decoder->GetNextTime() - m_start - expected;
                if (std::fabs(ahead) > kResync && !(decoder->IsAtEnd() && ahead < 0)) {
                    out->Drop();
                    decoder->Seek(movieNow + m_start);
                } else {
                    decoder->Compensate(std::fabs(ahead) > kCompensateFrom ? ahead : 0, rate);
                }
            }
            // At the movie's end the stream plays out what it holds.
            const bool atEnd = movieNow * t.scale >= t.duration;
            long space = atEnd ? 0 : out->Space(error);
            long made = space > 0 ? decoder->Produce(buffer.data(), std::min(space, kMostFrames), rate) : 0;
            const double target = Gain(t);
            if (made > 0) {
                ApplyGain(buffer.data(), made, gain < 0 ? target : gain, target);
                gain = target;
            }
            long written = 0;
            while (space >= 0 && written < made) {
                const long taken = out->Write(buffer.data() + written * long(kOutChannels), made - written, error);
                if (taken <= 0) {
                    if (taken < 0)
                        space = -1;
                    break;
                }
                written += taken;
            }
            if (space < 0) {
                ReportFailure("Movie sound: the sound output failed (" + error + "); movies play silently");
                out.reset();
                failedStart = starts;
            } else {
                out->EndPass();
            }
        }

        lock.lock();
        m_changed.wait_for(lock, kPass, [&] { return m_quit || m_updates != updates; });
    }
    m_running = false;
}

} // namespace quicktime
