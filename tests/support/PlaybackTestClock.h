// A GStreamer test clock for playback graphs: every pipeline built while it
// is installed runs on it, so a running graph delivers a picture only once
// the test has stepped the clock to that picture's time. Link with
// gstreamer-check-1.0.
//
//     ScopedPlaybackTestClock clock;
//     ... open and start a player ...
//     clock.Advance(0.1);   // the running graph may reach 0.1 s further
//
// A test clock holds every wait until it is processed; a helper thread
// processes each wait as soon as the clock's time has reached it, so the
// pipelines see an ordinary clock whose time only the test moves.
#pragma once

#include "platform/dshow/GstRuntime.h"
#include "platform/dshow/PlaybackGraph.h"

#include <gst/check/gsttestclock.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

class ScopedPlaybackTestClock {
public:
    ScopedPlaybackTestClock()
    {
        std::wstring error;
        dshow::EnsureGStreamer(error);
        m_clock = GST_TEST_CLOCK(gst_test_clock_new());
        dshow::SetPlaybackClock(GST_CLOCK(m_clock));
        m_releaser = std::thread([this] { ReleaseDueWaits(); });
    }
    ~ScopedPlaybackTestClock()
    {
        m_stop.store(true);
        m_releaser.join();
        dshow::SetPlaybackClock(nullptr);
        gst_object_unref(m_clock);
    }
    ScopedPlaybackTestClock(const ScopedPlaybackTestClock&) = delete;
    ScopedPlaybackTestClock& operator=(const ScopedPlaybackTestClock&) = delete;

    void Advance(double seconds)
    {
        gst_test_clock_advance_time(m_clock, GstClockTimeDiff(std::llround(seconds * GST_SECOND)));
    }

private:
    void ReleaseDueWaits()
    {
        while (!m_stop.load()) {
            // Releases the earliest wait whose time has come, if any.
            if (GstClockID released = gst_test_clock_process_next_clock_id(m_clock)) {
                gst_clock_id_unref(released);
                continue;
            }
            // Nothing due: wake for a new wait, or soon to see the time moved.
            const guint pending = gst_test_clock_peek_id_count(m_clock);
            gst_test_clock_timed_wait_for_multiple_pending_ids(m_clock, pending + 1, 2, nullptr);
        }
    }

    GstTestClock* m_clock;
    std::atomic<bool> m_stop{false};
    std::thread m_releaser;
};
