// What the files of the playback graph share among themselves: the limits,
// the test controls as every graph reads them, and what the streaming
// threads share with a graph.
// Only those files include it.
#pragma once

#include "platform/dshow/PlaybackGraph.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace dshow {

// Building and prerolling a graph, and letting a state change end before a
// seek: generous, for a loaded machine decoding its first H.264 picture. A
// sanitized build runs the decoders' threads several times slower.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kSanitizerSlowdown = 4;
#else
constexpr int kSanitizerSlowdown = 1;
#endif
constexpr int kConnectLimitMs = 5000 * kSanitizerSlowdown;
constexpr int kSettleLimitMs = 5000 * kSanitizerSlowdown;

// The test controls and the clock of the pipelines to come; the sink's
// streaming threads wait on controlsChanged while samples are held.
inline std::mutex s_controlsLock;
inline PlaybackTestControls s_controls;
inline std::condition_variable s_controlsChanged;
inline GstClock* s_clock = nullptr;

// The requested samples in the format given, or before the decoder has told
// its own, any format that the players convert themselves, in the
// colorimetry given, if any; a size of 0 leaves the stream's own.
GstCaps* CapsOf(const std::string& format, std::int32_t width, std::int32_t height, const std::string& colorimetry);

// The sink's side. A flushing seek drops the sample shown before it: the
// sink's flush-stop marks the seek's new stream, and until its first sample
// has come the graph has no current sample and reports the seek's target as
// its position.
struct PlaybackGraph::Shared {
    std::mutex lock;
    std::condition_variable arrived;
    GstSample* current = nullptr;
    double currentTime = -1;  // the current sample's stream time in seconds, -1 when unknown
    bool awaitingSeek = false;
    bool flushSeen = false;
    // Set when the stream stopped; a flush starts a new stream.
    StreamEnd end = StreamEnd::None;
    std::wstring endError;
    double seekTarget = 0;
    double origin = 0;  // the stream time of the movie's first picture
    std::uint64_t samples = 0;  // how many have come
    std::int32_t largestSide = kLargestPlaybackSide;
    std::int32_t refusedWidth = 0, refusedHeight = 0;  // a picture too large, as its caps claim
    GstPad* linked = nullptr;          // decodebin's pad that feeds the conversion
    GstElement* decoder = nullptr;     // decodebin, whose signals carry this
    GstElement* videoInput = nullptr;  // where decodebin's video pad goes
    GstElement* filter = nullptr;      // the requested caps
    PlaybackSubtype subtype = PlaybackSubtype::Decoded;
    // The requested format and colorimetry (none for BGR), chosen once the
    // decoder's pad has come; and, for the decoded subtype, what the
    // decoder said of its matrix and whether the format is its own (asked
    // without the colorimetry while no size is asked).
    std::string format;
    std::string colorimetry;
    SampleMatrix decodedMatrix = SampleMatrix::Untagged;
    bool ownFormat = false;
    std::int32_t width = 0, height = 0;  // the requested size; 0: the stream's own
    // A program stream after a seek feeds its video decoder nothing before
    // a key picture with a time of its own (see OnDecoderInput): whether
    // seeks do so, and whether the last one still waits for that picture.
    std::atomic<bool> keyTimeFirst{false};
    bool awaitingKeyTime = false;  // under the lock

    std::mutex listenerLock;
    std::function<void()> listener;

    ~Shared()
    {
        if (current)
            gst_sample_unref(current);
    }

    // The threads that run a graph's callbacks may be GStreamer's pooled
    // threads of an earlier graph, handed their task through GLib's own
    // locks, which the thread sanitizer does not see. Publish, once the set-up
    // is written, and Seen, at each callback's entry, make that hand-over an
    // edge it sees.
    static void Publish() { s_setUps.fetch_add(1, std::memory_order_release); }
    static Shared* Seen(gpointer data)
    {
        s_setUps.load(std::memory_order_acquire);
        return static_cast<Shared*>(data);
    }
    static inline std::atomic<std::uint64_t> s_setUps{0};


    // Made for a graph's elements, its callbacks connected to the decoder's
    // signals, the sink's samples and the sink's events.
    static Shared* Attach(GstElement* decoder, GstElement* videoInput, GstElement* filter, GstElement* sink,
                          PlaybackSubtype subtype, const std::string& format, std::int32_t largestSide);

    static double StreamTime(GstSample* sample);
    void Store(GstSample* sample);
    // A stopped stream is kept until a flush starts the next one; an error
    // does not replace an end already met.
    void MarkEnd(StreamEnd how, const std::wstring& error);
    // Before this is deleted: decodebin removes its pads again when it is
    // disposed, on whichever thread drops its last reference (a GStreamer
    // pool thread may hold one past the graph's own), and each removal would
    // call OnPadRemoved on freed memory.
    void Detach() { g_signal_handlers_disconnect_by_data(decoder, this); }

    // The callbacks, on the streaming threads.
    static GstFlowReturn OnPreroll(GstAppSink* sink, gpointer data);
    static GstFlowReturn OnSample(GstAppSink* sink, gpointer data);
    static GstPadProbeReturn OnSinkEvent(GstPad*, GstPadProbeInfo* info, gpointer data);
    static GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data);
    static void OnPadAdded(GstElement* decoder, GstPad* pad, gpointer data);
    static GstPadProbeReturn OnDecoderInput(GstPad*, GstPadProbeInfo* info, gpointer data);
    static void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer data);
    static void OnPadRemoved(GstElement*, GstPad* pad, gpointer data);
    static void OnNoMorePads(GstElement* decoder, gpointer data);
};

} // namespace dshow
