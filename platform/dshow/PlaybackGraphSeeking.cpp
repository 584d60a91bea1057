// The playback graph's positions, rates and seeks, and the landing of a
// program stream's seek on its target's frame.
#include "platform/dshow/PlaybackGraphShared.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace dshow {

namespace {

// A seek in a program stream that lands after its target is made again this
// many seconds further back, doubled each time up to the limit.
constexpr double kSeekBackStep = 1.0;
constexpr double kSeekBackLimit = 16.0;
// Just after such a seek the decoder's first few pictures may carry the
// time stamps of others; stepping to the target takes a few rounds.
constexpr int kSettlingFrames = 4;
constexpr int kLandingSteps = 4;
// A movie of uneven picture times seeks this many seconds before a target
// whose landing brought a later picture, doubled each time up to the
// program stream's limit, and steps over at most this many pictures.
constexpr double kVariableSeekBack = 0.25;
constexpr long kMostPictureSteps = 600;
// A picture's own time stamp counts as reaching its frame.
constexpr double kSameFrame = 1e-6;
// A seek to the last picture's start lands at most this many pictures
// before it.
constexpr int kLastPictureSteps = 8;
// Pictures a second counted for a stream that names no rate.
constexpr double kMostPicturesPerSecond = 120;

GstClockTime ToClockTime(double seconds)
{
    return seconds <= 0 ? 0 : GstClockTime(std::llround(seconds * double(GST_SECOND)));
}

} // namespace

GraphResult PlaybackGraph::SetRate(double rate)
{
    if (!m_pipeline)
        return kGraphNotConnected;
    ++m_rateSets;
    if (GetPlaybackTestControls().refuseRates || !(rate > 0))
        return kGraphRefused;
    const GraphResult result = SeekWithRate(GetPosition(), rate);
    if (result == kGraphOk)
        m_rate = rate;
    return result;
}

double PlaybackGraph::GetDuration()
{
    if (m_pipeline && m_length >= 0)
        return m_length;
    gint64 duration = 0;
    if (!m_pipeline || !gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &duration) || duration < 0)
        return 0;
    return double(duration) / double(GST_SECOND);
}

void PlaybackGraph::SetLength(double seconds)
{
    if (m_pipeline && seconds > 0 && std::isfinite(seconds))
        m_length = seconds;
}

double PlaybackGraph::GetPosition()
{
    if (!m_pipeline)
        return 0;
    {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        if (m_shared->awaitingSeek)
            return m_shared->seekTarget;
    }
    if (m_heldPosition >= 0)
        return m_heldPosition;
    gint64 position = 0;
    if (!gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &position) || position < 0)
        return 0;
    return std::max(double(position) / double(GST_SECOND) - m_shared->origin, 0.0);
}

GraphResult PlaybackGraph::SeekTo(double seconds)
{
    return SeekWithRate(seconds, m_rate);
}

GraphResult PlaybackGraph::SeekBy(double seconds)
{
    return SeekWithRate(GetPosition() + seconds, m_rate);
}

GraphResult PlaybackGraph::SeekWithRate(double seconds, double rate)
{
    if (!m_pipeline)
        return kGraphNotConnected;
    ++m_seeks;
    if (!std::isfinite(seconds) || seconds >= GetPlaybackTestControls().failSeeksFrom)
        return kGraphRefused;
    PlaybackState state = PlaybackState::Stopped;
    if (!Settle(state))
        return kGraphNotConnected;
    if (m_variableRate) {
        if (!LandOnPictureAt(std::max(seconds, 0.0), rate))
            return kGraphFailed;
        m_heldPosition = state == PlaybackState::Paused ? std::max(seconds, 0.0) : -1;
        return kGraphOk;
    }
    // Past the last picture an accurate seek finds nothing to show: the
    // last picture is shown instead.
    const double lastStart = GetLastPictureTime();
    const bool pastTheEnd = seconds >= lastStart;
    seconds = std::max(std::min(seconds, lastStart), 0.0);
    bool sought = false;
    if (m_programStream)
        sought = LandOn(seconds, rate);
    else if (pastTheEnd)
        sought = LandOnLastPicture(seconds, rate, state == PlaybackState::Paused);
    else
        sought = FlushingSeek(seconds, rate);
    if (!sought)
        return kGraphFailed;
    // Sent past the end, it stands at the last picture it reached, whose
    // start may lie after the last one's start as the rate puts it.
    if (pastTheEnd && !m_programStream) {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        if (m_shared->current && !m_shared->awaitingSeek)
            seconds = std::max(seconds, m_shared->currentTime);
    }
    // A paused graph stands where it was sent, not at the start of the
    // picture shown there: a clock stepped by seeks keeps its pace.
    m_heldPosition = state == PlaybackState::Paused ? seconds : -1;
    return kGraphOk;
}

double PlaybackGraph::GetLastPictureTime()
{
    const double duration = GetDuration();
    if (duration <= 0)
        return std::numeric_limits<double>::infinity();
    const double frame =
        m_rateNumerator > 0 && m_rateDenominator > 0 ? double(m_rateDenominator) / double(m_rateNumerator) : 0;
    return std::max(duration - frame, 0.0);
}

bool PlaybackGraph::FlushingSeek(double seconds, double rate)
{
    {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        m_shared->awaitingSeek = true;
        m_shared->flushSeen = false;
        m_shared->seekTarget = std::max(seconds, 0.0);
    }
    const bool done = gst_element_seek(m_pipeline, rate, GST_FORMAT_TIME,
                                       GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
                                       ToClockTime(seconds + m_shared->origin), GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
    if (!done) {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        m_shared->awaitingSeek = false;
    }
    return done;
}

bool PlaybackGraph::LandOnLastPicture(double lastStart, double rate, bool paused)
{
    // The last picture's start, one frame before the end, is where the
    // picture before it may still show: containers keep times in
    // milliseconds, so that picture can end just after the start, and a
    // stream's rate may be wrong.
    // A seek further on can find no picture at all. So the seek goes to the
    // start and a paused graph steps on, one picture at a time, until the
    // stream ends, and shows the last sample that came; a running graph
    // plays on to its end by itself.
    // A file cut short holds no picture where its length puts the last one
    // (its last pictures went with its end): the seek goes back further,
    // doubling, until one comes, and the steps go on from there.
    const auto samplesSoFar = [this] {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        return m_shared->samples;
    };
    std::uint64_t count = samplesSoFar();
    if (!FlushingSeek(lastStart, rate))
        return false;
    if (!paused)
        return true;
    double back = 0;
    while (WaitForSampleAfter(count) < 0) {
        if (!StreamHasEnded() || lastStart - back <= 0 || back >= kSeekBackLimit)
            return true;
        back = back == 0 ? kSeekBackStep : back * 2;
        count = samplesSoFar();
        if (!FlushingSeek(std::max(lastStart - back, 0.0), rate))
            return false;
    }
    const double perSecond = m_rateNumerator > 0 && m_rateDenominator > 0
                                 ? double(m_rateNumerator) / double(m_rateDenominator)
                                 : kMostPicturesPerSecond;
    const int steps = kLastPictureSteps + int(std::ceil(back * perSecond));
    for (int step = 0; step < steps; ++step) {
        count = samplesSoFar();
        gst_element_send_event(m_pipeline, gst_event_new_step(GST_FORMAT_BUFFERS, 1, 1.0, TRUE, FALSE));
        if (WaitForSampleAfter(count) < 0)
            break;
    }
    return true;
}

bool PlaybackGraph::StreamHasEnded() const
{
    std::lock_guard<std::mutex> lock(m_shared->lock);
    return m_shared->end != StreamEnd::None && (!m_shared->awaitingSeek || m_shared->flushSeen);
}

double PlaybackGraph::WaitForSampleAfter(std::uint64_t count) const
{
    std::unique_lock<std::mutex> lock(m_shared->lock);
    // A stream that ended brings no sample: the wait ends with it.
    const auto ended = [&] {
        return m_shared->end != StreamEnd::None && (!m_shared->awaitingSeek || m_shared->flushSeen);
    };
    m_shared->arrived.wait_for(lock, std::chrono::milliseconds(kSettleLimitMs), [&] {
        return (m_shared->current && !m_shared->awaitingSeek && m_shared->samples > count) || ended();
    });
    return m_shared->current && !m_shared->awaitingSeek && m_shared->samples > count ? m_shared->currentTime : -1;
}

bool PlaybackGraph::LandOn(double target, double rate)
{
    if (m_rateNumerator <= 0 || m_rateDenominator <= 0)
        return FlushingSeek(target, rate);
    PlaybackState state = PlaybackState::Stopped;
    GetState(0, state);
    if (state == PlaybackState::Running)
        Pause();
    m_landingStepped = false;
    bool sought = LandPaused(target, rate, true);
    // A stream with no key picture of its own time before the target lands
    // with the decoder's times instead.
    if (sought && !m_landed && m_shared->keyTimeFirst.load()) {
        m_shared->keyTimeFirst.store(false);
        sought = LandPaused(target, rate, true);
        m_shared->keyTimeFirst.store(true);
    }
    // A step makes the sink count running time from the picture it stepped
    // to. A landing without one (the first picture of a stream whose time
    // starts late) leaves the picture where it lies after the seek's start,
    // and a running graph would hold it that long.
    if (sought && !m_landingStepped)
        StartRunningAtCurrentSample();
    if (state == PlaybackState::Running)
        Run();
    return sought;
}

void PlaybackGraph::StartRunningAtCurrentSample()
{
    GstClockTime running = GST_CLOCK_TIME_NONE;
    {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        if (m_shared->current && !m_shared->awaitingSeek) {
            GstBuffer* buffer = gst_sample_get_buffer(m_shared->current);
            const GstSegment* segment = gst_sample_get_segment(m_shared->current);
            if (buffer && segment && GST_BUFFER_PTS_IS_VALID(buffer))
                running = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        }
    }
    if (GST_CLOCK_TIME_IS_VALID(running))
        gst_element_set_start_time(m_pipeline, running);
}

bool PlaybackGraph::LandOnPictureAt(double target, double rate)
{
    PlaybackState state = PlaybackState::Stopped;
    GetState(0, state);
    if (state == PlaybackState::Running)
        Pause();
    const double duration = GetDuration();
    if (duration > 0)
        target = std::min(target, duration);
    const double due = target + kSameFrame;
    const auto sampleCount = [this] {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        return m_shared->samples;
    };
    // The first seek goes to the target; while it brings a picture after
    // it (or none, past the end), the seek goes further back.
    double from = target, landed = -1;
    bool sought = false;
    for (double back = 0;; back = back > 0 ? back * 2 : kVariableSeekBack) {
        from = std::max(target - back, 0.0);
        const std::uint64_t count = sampleCount();
        if (!FlushingSeek(from, rate))
            break;
        sought = true;
        landed = WaitForSampleAfter(count);
        if ((landed >= 0 && landed <= due) || from <= 0 || back >= kSeekBackLimit)
            break;
    }
    if (!sought)
        return false;
    // Stepped on, picture by picture, while the next one starts by the
    // target; the end of the stream leaves its last picture standing.
    long stepped = 0;
    bool passed = false;
    while (landed >= 0 && landed <= due && stepped < kMostPictureSteps) {
        const std::uint64_t count = sampleCount();
        gst_element_send_event(m_pipeline, gst_event_new_step(GST_FORMAT_BUFFERS, 1, 1.0, TRUE, FALSE));
        const double next = WaitForSampleAfter(count);
        if (next < 0)
            break;
        if (next > due) {
            passed = true;
            break;
        }
        landed = next;
        ++stepped;
    }
    // The picture past the target was only looked at: the same seek lands
    // where it did, and the same steps bring the last picture before it.
    if (passed) {
        std::uint64_t count = sampleCount();
        if (FlushingSeek(from, rate) && WaitForSampleAfter(count) >= 0 && stepped > 0) {
            count = sampleCount();
            gst_element_send_event(m_pipeline,
                                   gst_event_new_step(GST_FORMAT_BUFFERS, guint64(stepped), 1.0, TRUE, FALSE));
            WaitForSampleAfter(count);
        }
    }
    if (stepped == 0)
        StartRunningAtCurrentSample();
    if (state == PlaybackState::Running)
        Run();
    return true;
}

bool PlaybackGraph::LandPaused(double target, double rate, bool again)
{
    const double frame = double(m_rateDenominator) / m_rateNumerator;
    // Far enough before the target for the time stamps to have settled
    // before it is reached; at most back to the start of the file, before
    // the first picture (a seek to the first picture's own time lands on the
    // key frame after it).
    const double start = -m_shared->origin;
    double landed = -1;
    bool sought = false;
    for (double back = kSeekBackStep; back <= kSeekBackLimit; back *= 2) {
        std::uint64_t count = 0;
        {
            std::lock_guard<std::mutex> lock(m_shared->lock);
            count = m_shared->samples;
        }
        if (!FlushingSeek(std::max(target - back, start), rate))
            break;
        sought = true;
        landed = WaitForSampleAfter(count);
        // A seek that landed past the last key frame brings no picture
        // before the end: further back there is one.
        if (landed < 0 && !StreamHasEnded())
            break;
        if ((landed >= 0 && landed <= target - kSettlingFrames * frame) || target - back <= start)
            break;
    }
    m_landed = landed >= 0;
    // Paused, the sink drops the pictures stepped over and prerolls the
    // next, up to the picture shown at the target: the last that starts at
    // or before it. The first step stays within the unsettled stamps.
    const auto framesToGo = [&] { return std::floor((target - landed) / frame + kSameFrame); };
    for (int attempt = 0; attempt < kLandingSteps && landed >= 0 && framesToGo() >= 1; ++attempt) {
        long frames = long(framesToGo());
        if (attempt == 0)
            frames = std::min<long>(frames, kSettlingFrames);
        std::uint64_t count = 0;
        {
            std::lock_guard<std::mutex> lock(m_shared->lock);
            count = m_shared->samples;
        }
        const double before = landed;
        m_landingStepped = true;
        gst_element_send_event(m_pipeline, gst_event_new_step(GST_FORMAT_BUFFERS, guint64(frames), 1.0, TRUE, FALSE));
        landed = WaitForSampleAfter(count);
        // Stepped past the last picture, which lies before the target: the
        // landing is made again, onto the last picture reached.
        if (landed < 0 && again)
            return LandPaused(frames > 1 ? before + (frames - 1) * frame : before, rate, frames > 1);
    }
    return sought;
}

bool PlaybackGraph::TimeToFrame(double seconds, std::int64_t& frame) const
{
    if (m_rateNumerator <= 0 || m_rateDenominator <= 0 || m_variableRate || !std::isfinite(seconds))
        return false;
    // A little slack, so that a picture's own time stamp counts as its frame.
    frame = std::int64_t(std::floor(seconds * m_rateNumerator / m_rateDenominator + 1e-6));
    return true;
}

} // namespace dshow
