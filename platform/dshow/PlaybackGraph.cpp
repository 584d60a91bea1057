#include "platform/dshow/PlaybackGraph.h"

#include "platform/dshow/CaptureDevicesInternal.h"
#include "platform/dshow/GstRuntime.h"
#include "platform/dshow/ProgramStreamTimes.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace dshow {

namespace {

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
// How often a preroll without news is looked at for a graph that stalled.
constexpr GstClockTime kStallCheckNs = 50 * GST_MSECOND;
// A seek in a program stream that lands after its target is made again this
// many seconds further back, doubled each time up to the limit.
constexpr double kSeekBackStep = 1.0;
constexpr double kSeekBackLimit = 16.0;
// Just after such a seek the decoder's first few pictures may carry the
// time stamps of others; stepping to the target takes a few rounds.
constexpr int kSettlingFrames = 4;
constexpr int kLandingSteps = 4;
// A picture's own time stamp counts as reaching its frame.
constexpr double kSameFrame = 1e-6;
// Untagged pictures taller than this are taken for BT.709.
constexpr gint kLargestStandardHeight = 576;

std::mutex s_controlsLock;
PlaybackTestControls s_controls;
std::condition_variable s_controlsChanged;
GstClock* s_clock = nullptr;
std::atomic<int> s_abandoned{0};

// The subtype's format as GStreamer names it; the decoded subtype's own
// depends on the decoder's (DecodedFormat).
const char* FormatName(PlaybackSubtype subtype)
{
    switch (subtype) {
    case PlaybackSubtype::Decoded: return "the decoder's format";
    case PlaybackSubtype::Uyvy: return "UYVY";
    case PlaybackSubtype::Yuy2: return "YUY2";
    case PlaybackSubtype::Bgr24: return "BGR";
    }
    return "UYVY";
}

// The requested samples in the format given, or before the decoder has told
// its own, any format that the players convert themselves, in the
// colorimetry given, if any; a size of 0 leaves the stream's own.
GstCaps* CapsOf(const std::string& format, std::int32_t width, std::int32_t height, const std::string& colorimetry)
{
    GstCaps* caps = format.empty()
                        ? gst_caps_from_string("video/x-raw, format=(string){ I420, YV12, Y42B, UYVY, YUY2, BGRx }")
                        : gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, format.c_str(), nullptr);
    if (!colorimetry.empty())
        gst_caps_set_simple(caps, "colorimetry", G_TYPE_STRING, colorimetry.c_str(), nullptr);
    if (width > 0 && height > 0)
        gst_caps_set_simple(caps, "width", G_TYPE_INT, width, "height", G_TYPE_INT, height, nullptr);
    return caps;
}

// What the decoded subtype asks for: the decoder's own format when the
// players convert it (packed YUV only in video range), else planar 4:2:0
// for YUV and 32-bit BGR for RGB; and the decoder's own colorimetry, as
// GStreamer reads its caps, so that the conversion and scaling change no
// colour (a scaled picture would otherwise take the colorimetry GStreamer
// supposes for its new height). What the decoder's caps say of the matrix
// goes to the players.
std::string DecodedFormat(const GstCaps* decoded, std::string& colorimetry, SampleMatrix& matrix)
{
    colorimetry.clear();
    matrix = SampleMatrix::Untagged;
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, decoded))
        return "I420";
    // Grey pictures gain their chroma in the conversion, with its own terms.
    gchar* text = GST_VIDEO_INFO_IS_GRAY(&info) ? nullptr : gst_video_colorimetry_to_string(&info.colorimetry);
    if (text) {
        colorimetry = text;
        g_free(text);
    }
    if (GST_VIDEO_INFO_IS_YUV(&info) && gst_structure_has_field(gst_caps_get_structure(decoded, 0), "colorimetry")) {
        if (info.colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT709)
            matrix = SampleMatrix::Bt709;
        else if (info.colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT601)
            matrix = SampleMatrix::Bt601;
    }
    switch (GST_VIDEO_INFO_FORMAT(&info)) {
    case GST_VIDEO_FORMAT_I420:
    case GST_VIDEO_FORMAT_YV12:
    case GST_VIDEO_FORMAT_Y42B:
    case GST_VIDEO_FORMAT_BGRx:
        return GST_VIDEO_INFO_NAME(&info);
    case GST_VIDEO_FORMAT_UYVY:
    case GST_VIDEO_FORMAT_YUY2:
        return info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255 ? "I420" : GST_VIDEO_INFO_NAME(&info);
    default:
        return GST_VIDEO_INFO_IS_RGB(&info) ? "BGRx" : "I420";
    }
}

// Packed YUV comes in video range (full-range JPEG codes are brought into
// it) with the decoder's matrix when its caps name BT.601 or BT.709, else
// BT.709 for pictures taller than 576 lines and BT.601 for the others; the
// transfer and primaries stay the decoder's, so that the converter changes
// nothing else and a file tagged as it is asked only changes its packing.
// The players decode the codes with the matching matrix.
std::string PackedColorimetry(const GstCaps* decoded)
{
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, decoded))
        return "bt601";
    GstVideoColorimetry colours = info.colorimetry;
    const bool tagged = gst_structure_has_field(gst_caps_get_structure(decoded, 0), "colorimetry") &&
                        (colours.matrix == GST_VIDEO_COLOR_MATRIX_BT709 || colours.matrix == GST_VIDEO_COLOR_MATRIX_BT601);
    if (!tagged)
        colours.matrix = GST_VIDEO_INFO_HEIGHT(&info) > kLargestStandardHeight ? GST_VIDEO_COLOR_MATRIX_BT709
                                                                               : GST_VIDEO_COLOR_MATRIX_BT601;
    colours.range = GST_VIDEO_COLOR_RANGE_16_235;
    gchar* text = gst_video_colorimetry_to_string(&colours);
    const std::string chosen = text ? text : "bt601";
    g_free(text);
    return chosen;
}

// Whether any pad of the bin's elements, at any depth, runs a streaming task.
bool HasRunningTask(GstElement* bin)
{
    bool running = false;
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (!running && gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        GstIterator* pads = gst_element_iterate_pads(GST_ELEMENT(g_value_get_object(&item)));
        GValue pad = G_VALUE_INIT;
        while (!running && gst_iterator_next(pads, &pad) == GST_ITERATOR_OK) {
            running = gst_pad_get_task_state(GST_PAD(g_value_get_object(&pad))) == GST_TASK_STARTED;
            g_value_reset(&pad);
        }
        g_value_unset(&pad);
        gst_iterator_free(pads);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    return running;
}

GstClockTime ToClockTime(double seconds)
{
    return seconds <= 0 ? 0 : GstClockTime(std::llround(seconds * double(GST_SECOND)));
}

} // namespace

void SetPlaybackTestControls(const PlaybackTestControls& controls)
{
    {
        std::lock_guard<std::mutex> lock(s_controlsLock);
        s_controls = controls;
    }
    s_controlsChanged.notify_all();
}

PlaybackTestControls GetPlaybackTestControls()
{
    std::lock_guard<std::mutex> lock(s_controlsLock);
    return s_controls;
}

void ResetPlaybackTestControls()
{
    SetPlaybackTestControls(PlaybackTestControls());
}

std::chrono::milliseconds GetPlaybackConnectLimit()
{
    const int limit = GetPlaybackTestControls().connectLimitMs;
    return std::chrono::milliseconds(limit > 0 ? limit : kConnectLimitMs);
}

int GetAbandonedPlaybackGraphCount()
{
    return s_abandoned.load();
}

// A change of a pipeline's state made on a thread of its own, so that a start
// that hangs (a file whose opening never returns) cannot hold the caller.
struct PendingStateChange {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    GstStateChangeReturn result = GST_STATE_CHANGE_FAILURE;

    static std::shared_ptr<PendingStateChange> Begin(GstElement* pipeline, GstState state)
    {
        auto change = std::make_shared<PendingStateChange>();
        gst_object_ref(pipeline);
        std::thread([change, pipeline, state] {
            const GstStateChangeReturn result = gst_element_set_state(pipeline, state);
            gst_object_unref(pipeline);
            std::lock_guard<std::mutex> hold(change->lock);
            change->result = result;
            change->done = true;
            change->ended.notify_all();
        }).detach();
        return change;
    }
    // False when the change is still under way at the deadline.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock<std::mutex> hold(lock);
        return ended.wait_until(hold, deadline, [this] { return done; });
    }
};

void SetPlaybackClock(GstClock* clock)
{
    std::lock_guard<std::mutex> lock(s_controlsLock);
    if (clock)
        gst_object_ref(clock);
    if (s_clock)
        gst_object_unref(s_clock);
    s_clock = clock;
}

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
    // decoder said of its matrix.
    std::string format;
    std::string colorimetry;
    SampleMatrix decodedMatrix = SampleMatrix::Untagged;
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

    static double StreamTime(GstSample* sample)
    {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        const GstSegment* segment = gst_sample_get_segment(sample);
        if (!buffer || !segment || !GST_BUFFER_PTS_IS_VALID(buffer))
            return -1;
        const guint64 time = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        return time == GST_CLOCK_TIME_NONE ? -1 : double(time) / double(GST_SECOND);
    }

    void Store(GstSample* sample)
    {
        if (!sample)
            return;
        {
            // A slow decoder still delivers: the hold gives way after a
            // while, so a seek's flush that waits for this thread cannot
            // wait for ever on a test that holds it.
            std::unique_lock<std::mutex> hold(s_controlsLock);
            s_controlsChanged.wait_for(hold, std::chrono::seconds(2), [] { return !s_controls.holdSamples; });
        }
        const double time = StreamTime(sample);
        {
            std::lock_guard<std::mutex> hold(lock);
            if (current)
                gst_sample_unref(current);
            current = sample;
            currentTime = time < 0 ? -1 : std::max(time - origin, 0.0);
            ++samples;
            if (flushSeen)
                awaitingSeek = false;
        }
        arrived.notify_all();
        std::lock_guard<std::mutex> hold(listenerLock);
        if (listener)
            listener();
    }

    static GstFlowReturn OnPreroll(GstAppSink* sink, gpointer data)
    {
        Seen(data)->Store(gst_app_sink_pull_preroll(sink));
        return GST_FLOW_OK;
    }

    static GstFlowReturn OnSample(GstAppSink* sink, gpointer data)
    {
        Seen(data)->Store(gst_app_sink_pull_sample(sink));
        return GST_FLOW_OK;
    }

    // A stopped stream is kept until a flush starts the next one; an error
    // does not replace an end already met.
    void MarkEnd(StreamEnd how, const std::wstring& error)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            if (end != StreamEnd::None)
                return;
            end = how;
            endError = error;
        }
        arrived.notify_all();
    }

    // Events reach the sink in stream order, so an end of stream seen after
    // a flush belongs to the stream that the flush began.
    static GstPadProbeReturn OnSinkEvent(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        auto* shared = Seen(data);
        if (event && GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
            std::lock_guard<std::mutex> hold(shared->lock);
            if (shared->current)
                gst_sample_unref(shared->current);
            shared->current = nullptr;
            shared->currentTime = -1;
            shared->flushSeen = true;
            shared->end = StreamEnd::None;
            shared->endError.clear();
        } else if (event && GST_EVENT_TYPE(event) == GST_EVENT_EOS) {
            shared->MarkEnd(StreamEnd::Ended, std::wstring());
        }
        return GST_PAD_PROBE_OK;
    }

    // After the preroll the bus is read here, on the thread that posts: a
    // stream error is kept, everything else dropped. A sync handler that
    // drops a message owns it, so the message is released here.
    static GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data)
    {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError* gerror = nullptr;
            gst_message_parse_error(message, &gerror, nullptr);
            Seen(data)->MarkEnd(StreamEnd::Failed,
                                                Widen(gerror ? gerror->message : "the stream failed"));
            if (gerror)
                g_error_free(gerror);
        }
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    // decodebin's first raw video pad joins the conversion chain; other
    // streams (sound) stay unlinked.
    static void OnPadAdded(GstElement* decoder, GstPad* pad, gpointer data)
    {
        auto* shared = Seen(data);
        GstCaps* caps = gst_pad_get_current_caps(pad);
        if (!caps)
            caps = gst_pad_query_caps(pad, nullptr);
        const bool video =
            caps && gst_caps_get_size(caps) > 0 &&
            std::strcmp(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video/x-raw") == 0;
        // A picture larger than the frame may be is never linked, so that no
        // element allocates it; the preroll is told at once.
        gint width = 0, height = 0;
        std::string colorimetry, format;
        SampleMatrix matrix = SampleMatrix::Untagged;
        if (video) {
            const GstStructure* s = gst_caps_get_structure(caps, 0);
            gst_structure_get_int(s, "width", &width);
            gst_structure_get_int(s, "height", &height);
            if (shared->subtype == PlaybackSubtype::Decoded)
                format = DecodedFormat(caps, colorimetry, matrix);
            else if (shared->subtype != PlaybackSubtype::Bgr24)
                colorimetry = PackedColorimetry(caps);
        }
        if (caps)
            gst_caps_unref(caps);
        if (!video)
            return;
        bool tooLarge = false;
        {
            // Not held while posting or linking, which may call back into the sink.
            std::lock_guard<std::mutex> hold(shared->lock);
            if (shared->linked)
                return;
            tooLarge = width > shared->largestSide || height > shared->largestSide;
            if (tooLarge) {
                shared->refusedWidth = width;
                shared->refusedHeight = height;
            }
        }
        if (tooLarge) {
            GstStructure* what = gst_structure_new_empty("pavo-too-large");
            gst_element_post_message(decoder, gst_message_new_application(GST_OBJECT(decoder), what));
            return;
        }
        // Asked before the link, so that the first negotiation has it.
        if (shared->subtype != PlaybackSubtype::Bgr24) {
            std::int32_t wantedWidth = 0, wantedHeight = 0;
            {
                std::lock_guard<std::mutex> hold(shared->lock);
                if (shared->subtype == PlaybackSubtype::Decoded) {
                    shared->format = format;
                    shared->decodedMatrix = matrix;
                }
                shared->colorimetry = colorimetry;
                wantedWidth = shared->width;
                wantedHeight = shared->height;
                format = shared->format;
            }
            GstCaps* wanted = CapsOf(format, wantedWidth, wantedHeight, colorimetry);
            g_object_set(shared->filter, "caps", wanted, nullptr);
            gst_caps_unref(wanted);
        }
        GstPad* input = gst_element_get_static_pad(shared->videoInput, "sink");
        if (gst_pad_link(pad, input) == GST_PAD_LINK_OK) {
            std::lock_guard<std::mutex> hold(shared->lock);
            shared->linked = pad;
        }
        gst_object_unref(input);
    }

    // Before this is deleted: decodebin removes its pads again when it is
    // disposed, on whichever thread drops its last reference (a GStreamer
    // pool thread may hold one past the graph's own), and each removal would
    // call OnPadRemoved on freed memory.
    void Detach() { g_signal_handlers_disconnect_by_data(decoder, this); }

    // In a program stream only the first picture that starts in a packet
    // carries a time; the parser stamps the others with their decoding time
    // alone, and the decoder takes that for the time a picture is shown
    // until a picture with a time of its own has passed: a frame early for
    // every reference picture. After a flush the decoder therefore starts at
    // a key picture that carries its own time, and every later picture
    // follows it at the frame rate.
    static GstPadProbeReturn OnDecoderInput(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* shared = Seen(data);
        std::lock_guard<std::mutex> hold(shared->lock);
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_FLUSH) {
            GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
            if (event && GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP)
                shared->awaitingKeyTime = shared->keyTimeFirst.load();
            return GST_PAD_PROBE_OK;
        }
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (!shared->awaitingKeyTime || !buffer)
            return GST_PAD_PROBE_OK;
        if (!GST_BUFFER_PTS_IS_VALID(buffer) || GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT))
            return GST_PAD_PROBE_DROP;
        shared->awaitingKeyTime = false;
        return GST_PAD_PROBE_OK;
    }

    // Every video decoder that decodebin plugs in, at any depth, and again
    // after a stop has made it plug in a new one.
    static void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer data)
    {
        GstElementFactory* factory = gst_element_get_factory(element);
        const char* klass = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
        if (!klass || !std::strstr(klass, "Decoder") || !std::strstr(klass, "Video"))
            return;
        if (GstPad* input = gst_element_get_static_pad(element, "sink")) {
            gst_pad_add_probe(input, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                              OnDecoderInput, data, nullptr);
            gst_object_unref(input);
        }
    }

    // decodebin drops its pads when the graph stops; the next preroll
    // exposes new ones.
    static void OnPadRemoved(GstElement*, GstPad* pad, gpointer data)
    {
        auto* shared = Seen(data);
        std::lock_guard<std::mutex> hold(shared->lock);
        if (shared->linked == pad)
            shared->linked = nullptr;
    }

    // A file without a video stream never prerolls: say so at once.
    static void OnNoMorePads(GstElement* decoder, gpointer data)
    {
        {
            auto* shared = Seen(data);
            std::lock_guard<std::mutex> hold(shared->lock);
            if (shared->linked)
                return;
        }
        GstStructure* what = gst_structure_new_empty("pavo-no-video");
        gst_element_post_message(decoder, gst_message_new_application(GST_OBJECT(decoder), what));
    }
};

bool PlaybackGraph::Connect(const std::wstring& path, PlaybackSubtype subtype, std::wstring& error,
                            std::chrono::steady_clock::time_point deadline, std::int32_t largestSide)
{
    Disconnect();
    m_refusedSize = false;
    m_refusedFormat = false;
    if (!EnsureGStreamer(error))
        return false;
    const PlaybackTestControls controls = GetPlaybackTestControls();
    if (controls.refusedSubtypes.count(subtype)) {
        error = L"the sink refuses " + Widen(FormatName(subtype));
        m_refusedFormat = true;
        return false;
    }

    GstElement* pipeline = gst_pipeline_new("playback");
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* scale = gst_element_factory_make("videoscale", nullptr);
    GstElement* flip = subtype == PlaybackSubtype::Bgr24 ? gst_element_factory_make("videoflip", nullptr) : nullptr;
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    GstElement* all[] = {source, decoder, convert, scale, filter, sink, flip};
    bool complete = true;
    for (GstElement* e : all)
        complete = complete && (e || (e == flip && subtype != PlaybackSubtype::Bgr24));
    if (!complete) {
        for (GstElement* e : all)
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        gst_object_unref(pipeline);
        error = L"a GStreamer element is missing (filesrc, decodebin, videoconvert, videoscale, videoflip, appsink)";
        return false;
    }

    // The path is a property, never part of a pipeline text.
    g_object_set(source, "location", Narrow(path).c_str(), nullptr);
    const std::string format = subtype == PlaybackSubtype::Decoded ? std::string() : FormatName(subtype);
    GstCaps* caps = CapsOf(format, 0, 0, std::string());
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    if (flip)
        gst_util_set_object_arg(G_OBJECT(flip), "method", "vertical-flip");
    g_object_set(sink, "sync", TRUE, "enable-last-sample", FALSE, nullptr);

    auto* shared = new Shared;
    shared->videoInput = convert;
    shared->decoder = decoder;
    shared->filter = filter;
    shared->subtype = subtype;
    shared->format = format;
    {
        // Read on the streaming threads, which GStreamer may reuse from an
        // earlier graph.
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->largestSide = largestSide;
    }
    Shared::Publish();
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_preroll = Shared::OnPreroll;
    callbacks.new_sample = Shared::OnSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, shared, nullptr);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(sinkPad, GstPadProbeType(GST_PAD_PROBE_TYPE_EVENT_FLUSH | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      Shared::OnSinkEvent, shared, nullptr);
    gst_object_unref(sinkPad);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(Shared::OnPadAdded), shared);
    g_signal_connect(decoder, "pad-removed", G_CALLBACK(Shared::OnPadRemoved), shared);
    g_signal_connect(decoder, "no-more-pads", G_CALLBACK(Shared::OnNoMorePads), shared);
    g_signal_connect(decoder, "deep-element-added", G_CALLBACK(Shared::OnElementAdded), shared);

    gst_bin_add_many(GST_BIN(pipeline), source, decoder, convert, scale, filter, sink, nullptr);
    if (flip)
        gst_bin_add(GST_BIN(pipeline), flip);
    const bool linked = gst_element_link(source, decoder) && gst_element_link(convert, scale) &&
                        (flip ? gst_element_link_many(scale, flip, filter, nullptr) : gst_element_link(scale, filter)) &&
                        gst_element_link(filter, sink);
    {
        std::lock_guard<std::mutex> lock(s_controlsLock);
        if (s_clock)
            gst_pipeline_use_clock(GST_PIPELINE(pipeline), s_clock);
    }
    m_pipeline = pipeline;
    m_filter = filter;
    m_sink = sink;
    m_shared = shared;
    m_subtype = subtype;
    if (!linked) {
        error = L"the playback elements do not link";
        Disconnect();
        return false;
    }

    // Preroll: the first picture reaches the sink, or the bus says why not.
    GstBus* bus = gst_element_get_bus(pipeline);
    bool prerolled = false;
    const std::shared_ptr<PendingStateChange> change = PendingStateChange::Begin(pipeline, GST_STATE_PAUSED);
    bool hung = !change->WaitUntil(deadline);
    if (hung) {
        error = L"the playback graph did not start in time";
    } else if (change->result == GST_STATE_CHANGE_FAILURE) {
        error = L"the playback graph does not start";
    } else {
        error = L"the playback graph did not preroll in time";
        hung = true;
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline -
                                                                                     std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            GstMessage* message = gst_bus_timed_pop_filtered(
                bus, std::min<GstClockTime>(GstClockTime(left.count()), kStallCheckNs),
                GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_APPLICATION));
            if (!message) {
                // decodebin swallows the error of a demuxer that fails while
                // it is being tried: nothing streams any more, and no video
                // came out, so nothing ever will.
                bool linked = false;
                {
                    std::lock_guard<std::mutex> hold(shared->lock);
                    linked = shared->linked != nullptr;
                }
                if (!linked && !HasRunningTask(pipeline)) {
                    error = L"the file gives no stream";
                    hung = false;
                    break;
                }
                continue;
            }
            const GstMessageType type = GST_MESSAGE_TYPE(message);
            if (type == GST_MESSAGE_ASYNC_DONE && GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline)) {
                prerolled = true;
            } else if (type == GST_MESSAGE_ERROR) {
                GError* gerror = nullptr;
                gchar* details = nullptr;
                gst_message_parse_error(message, &gerror, &details);
                error = Widen(gerror ? gerror->message : "the playback graph failed");
                // The only error that another format may mend.
                m_refusedFormat = (gerror && g_error_matches(gerror, GST_CORE_ERROR, GST_CORE_ERROR_NEGOTIATION)) ||
                                  (details && std::strstr(details, "not-negotiated"));
                if (gerror)
                    g_error_free(gerror);
                g_free(details);
            } else if (type == GST_MESSAGE_APPLICATION) {
                const GstStructure* what = gst_message_get_structure(message);
                if (what && gst_structure_has_name(what, "pavo-too-large")) {
                    m_refusedSize = true;
                    std::lock_guard<std::mutex> hold(shared->lock);
                    error = L"the picture is " + std::to_wstring(shared->refusedWidth) + L" x " +
                            std::to_wstring(shared->refusedHeight) + L" pixels, larger than " +
                            std::to_wstring(largestSide) + L" a side";
                } else
                    error = L"the file has no video stream";
            }
            gst_message_unref(message);
            if (prerolled || type != GST_MESSAGE_ASYNC_DONE) {
                hung = false;
                break;
            }
        }
    }
    if (prerolled) {
        // From here the bus only keeps a stream error, messages posted since
        // the preroll included.
        gst_bus_set_sync_handler(bus, Shared::OnBusMessage, shared, nullptr);
        while (GstMessage* message = gst_bus_pop(bus))
            Shared::OnBusMessage(bus, message, shared);
    } else {
        gst_bus_set_flushing(bus, TRUE);
    }
    gst_object_unref(bus);
    if (hung) {
        // Taking it down here could hang as long as its reads do.
        Abandon(change);
        return false;
    }

    GstVideoInfo info;
    bool described = false;
    if (prerolled) {
        GstPad* pad = gst_element_get_static_pad(sink, "sink");
        if (GstCaps* negotiated = gst_pad_get_current_caps(pad)) {
            described = gst_video_info_from_caps(&info, negotiated);
            gst_caps_unref(negotiated);
        }
        gst_object_unref(pad);
        if (!described)
            error = L"the sink's caps cannot be read";
    }
    if (!described) {
        Disconnect();
        return false;
    }
    m_width = GST_VIDEO_INFO_WIDTH(&info);
    m_height = GST_VIDEO_INFO_HEIGHT(&info);
    m_sampleFormat = GST_VIDEO_INFO_NAME(&info);
    // Positions count from the first picture, and the length is the time
    // stamps' own, as the other back ends have them.
    ProgramStreamTimes times;
    m_length = -1;
    m_programStream = ReadProgramStreamTimes(Narrow(path), times);
    if (m_programStream) {
        m_length = times.length;
        shared->keyTimeFirst.store(true);
        std::lock_guard<std::mutex> lock(shared->lock);
        shared->origin = times.firstPicture;
        if (shared->currentTime >= 0)
            shared->currentTime = std::max(shared->currentTime - times.firstPicture, 0.0);
    }
    m_rateNumerator = GST_VIDEO_INFO_FPS_N(&info);
    m_rateDenominator = GST_VIDEO_INFO_FPS_D(&info);
    m_rate = 1.0;
    error.clear();
    return true;
}

void PlaybackGraph::Abandon(std::shared_ptr<PendingStateChange> change)
{
    ++s_abandoned;
    GstElement* pipeline = m_pipeline;
    Shared* shared = m_shared;
    std::thread([change, pipeline, shared] {
        {
            std::unique_lock<std::mutex> hold(change->lock);
            change->ended.wait(hold, [&] { return change->done; });
        }
        gst_element_set_state(pipeline, GST_STATE_NULL);
        shared->Detach();
        gst_object_unref(pipeline);
        delete shared;
        --s_abandoned;
    }).detach();
    m_pipeline = m_filter = m_sink = nullptr;
    m_shared = nullptr;
    m_width = m_height = 0;
    m_rateNumerator = 0;
    m_rateDenominator = 1;
}

void PlaybackGraph::Disconnect()
{
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        m_shared->Detach();
        // The bus's handler uses what the graph shares, gone below.
        GstBus* bus = gst_element_get_bus(m_pipeline);
        gst_bus_set_flushing(bus, TRUE);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(m_pipeline);
    }
    delete m_shared;
    m_pipeline = m_filter = m_sink = nullptr;
    m_shared = nullptr;
    m_width = m_height = 0;
    m_rateNumerator = 0;
    m_rateDenominator = 1;
    m_length = -1;
    m_programStream = false;
    m_heldPosition = -1;
}

GraphResult PlaybackGraph::SetOutputSize(std::int32_t width, std::int32_t height)
{
    if (!m_pipeline)
        return kGraphNotConnected;
    if (width <= 0 || height <= 0)
        return kGraphRefused;
    std::string format, colorimetry;
    {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        m_shared->width = width;
        m_shared->height = height;
        format = m_shared->format;
        colorimetry = m_shared->colorimetry;
    }
    GstCaps* caps = CapsOf(format, width, height, colorimetry);
    g_object_set(m_filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // The picture now shown was made at the old size: make it again.
    PlaybackState state = PlaybackState::Stopped;
    GetState(kSettleLimitMs, state);
    return state == PlaybackState::Stopped ? kGraphOk : SeekTo(GetPosition());
}

namespace {

GraphResult ChangeState(GstElement* pipeline, GstState state)
{
    if (!pipeline)
        return kGraphNotConnected;
    return gst_element_set_state(pipeline, state) == GST_STATE_CHANGE_FAILURE ? kGraphFailed : kGraphOk;
}

} // namespace

GraphResult PlaybackGraph::Run()
{
    m_heldPosition = -1;
    return ChangeState(m_pipeline, GST_STATE_PLAYING);
}

GraphResult PlaybackGraph::Pause()
{
    return ChangeState(m_pipeline, GST_STATE_PAUSED);
}

GraphResult PlaybackGraph::Stop()
{
    m_heldPosition = -1;
    return ChangeState(m_pipeline, GST_STATE_READY);
}

GraphResult PlaybackGraph::GetState(int limitMs, PlaybackState& state)
{
    state = PlaybackState::Stopped;
    if (!m_pipeline)
        return kGraphNotConnected;
    GstState current = GST_STATE_NULL, pending = GST_STATE_VOID_PENDING;
    const GstStateChangeReturn result =
        gst_element_get_state(m_pipeline, &current, &pending, GstClockTime(std::max(limitMs, 0)) * GST_MSECOND);
    const GstState shown = result == GST_STATE_CHANGE_ASYNC && pending != GST_STATE_VOID_PENDING ? pending : current;
    state = shown == GST_STATE_PLAYING ? PlaybackState::Running
            : shown == GST_STATE_PAUSED ? PlaybackState::Paused
                                        : PlaybackState::Stopped;
    if (result == GST_STATE_CHANGE_FAILURE)
        return kGraphFailed;
    return result == GST_STATE_CHANGE_ASYNC ? kGraphIntermediate : kGraphOk;
}

bool PlaybackGraph::Settle(PlaybackState& state)
{
    GraphResult result = GetState(kSettleLimitMs, state);
    // A stream error while the graph prerolled (a seek whose decoder met no
    // key frame before the end) fails that state change and every later
    // report of it; the graph itself still stands where it was, and is set
    // there again.
    if (result == kGraphFailed && m_pipeline && GST_STATE(m_pipeline) >= GST_STATE_PAUSED) {
        gst_element_set_state(m_pipeline, GST_STATE(m_pipeline));
        result = GetState(kSettleLimitMs, state);
    }
    return result != kGraphFailed && state != PlaybackState::Stopped;
}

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
    // Past the last picture an accurate seek finds nothing to show: the
    // last picture is shown instead.
    seconds = std::max(std::min(seconds, GetLastPictureTime()), 0.0);
    if (!(m_programStream ? LandOn(seconds, rate) : FlushingSeek(seconds, rate)))
        return kGraphFailed;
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
    // and a running graph would hold it that long: the graph starts its
    // running time there instead.
    if (sought && !m_landingStepped) {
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
    if (state == PlaybackState::Running)
        Run();
    return sought;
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
    if (m_rateNumerator <= 0 || m_rateDenominator <= 0 || !std::isfinite(seconds))
        return false;
    // A little slack, so that a picture's own time stamp counts as its frame.
    frame = std::int64_t(std::floor(seconds * m_rateNumerator / m_rateDenominator + 1e-6));
    return true;
}

StreamEnd PlaybackGraph::GetStreamEnd(std::wstring& error) const
{
    error.clear();
    if (!m_shared)
        return StreamEnd::None;
    std::lock_guard<std::mutex> lock(m_shared->lock);
    // A seek whose flush has not reached the sink yet: the old stream's end.
    if (m_shared->awaitingSeek && !m_shared->flushSeen)
        return StreamEnd::None;
    error = m_shared->endError;
    return m_shared->end;
}

double PlaybackGraph::GetSampleEnd() const
{
    if (!m_shared)
        return -1;
    std::lock_guard<std::mutex> lock(m_shared->lock);
    if (!m_shared->current || m_shared->currentTime < 0)
        return -1;
    const double frame =
        m_rateNumerator > 0 && m_rateDenominator > 0 ? double(m_rateDenominator) / double(m_rateNumerator) : 0;
    return m_shared->currentTime + frame;
}

GraphResult PlaybackGraph::ReadCurrentSample(const std::function<void(const SampleView&)>& read)
{
    if (!m_pipeline)
        return kGraphNotConnected;
    GstSample* sample = nullptr;
    double time = -1;
    {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        if (!m_shared->awaitingSeek && m_shared->current) {
            sample = gst_sample_ref(m_shared->current);
            time = m_shared->currentTime;
        }
    }
    if (!sample)
        return kGraphNoSample;
    GraphResult result = kGraphFailed;
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    GstMapInfo map;
    if (buffer && caps && gst_video_info_from_caps(&info, caps) && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        SampleView view;
        view.data = map.data;
        view.size = map.size;
        view.width = GST_VIDEO_INFO_WIDTH(&info);
        view.height = GST_VIDEO_INFO_HEIGHT(&info);
        view.time = time;
        const GstVideoMeta* meta = gst_buffer_get_video_meta(buffer);
        // The planes in Y, U, V order, YV12's V first included.
        const bool yv12 = GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_YV12;
        for (guint plane = 0; plane < 3 && plane < GST_VIDEO_INFO_N_PLANES(&info); ++plane) {
            const guint from = yv12 && plane ? 3 - plane : plane;
            view.planeOffsets[plane] = meta ? meta->offset[from] : GST_VIDEO_INFO_PLANE_OFFSET(&info, from);
            view.planeStrides[plane] = meta ? meta->stride[from] : GST_VIDEO_INFO_PLANE_STRIDE(&info, from);
        }
        view.stride = view.planeStrides[0];
        // The decoder's word on the matrix; the packed subtypes' samples carry
        // the one chosen for them.
        if (m_subtype == PlaybackSubtype::Decoded) {
            std::lock_guard<std::mutex> lock(m_shared->lock);
            view.matrix = m_shared->decodedMatrix;
        } else if (GST_VIDEO_INFO_IS_YUV(&info)) {
            view.matrix = info.colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT709 ? SampleMatrix::Bt709
                                                                                  : SampleMatrix::Bt601;
        }
        view.fullRange = GST_VIDEO_INFO_IS_YUV(&info) && info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255;
        bool known = true;
        switch (GST_VIDEO_INFO_FORMAT(&info)) {
        case GST_VIDEO_FORMAT_UYVY: view.format = SampleFormat::Uyvy; break;
        case GST_VIDEO_FORMAT_YUY2: view.format = SampleFormat::Yuy2; break;
        case GST_VIDEO_FORMAT_BGR: view.format = SampleFormat::Bgr24; break;
        case GST_VIDEO_FORMAT_BGRx: view.format = SampleFormat::Bgrx; break;
        case GST_VIDEO_FORMAT_I420:
        case GST_VIDEO_FORMAT_YV12: view.format = SampleFormat::Yuv420; break;
        case GST_VIDEO_FORMAT_Y42B: view.format = SampleFormat::Yuv422; break;
        default: known = false; break;
        }
        const std::size_t limit = GetPlaybackTestControls().sampleSizeLimit;
        if (limit > 0 && view.size > limit)
            view.size = limit;
        if (known) {
            read(view);
            result = kGraphOk;
        }
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return result;
}

void PlaybackGraph::SetOneShot(bool oneShot)
{
    if (!oneShot || !m_pipeline)
        return;
    PlaybackState state = PlaybackState::Stopped;
    GetState(0, state);
    if (state == PlaybackState::Running)
        Pause();
}

void PlaybackGraph::SetSampleListener(std::function<void()> listener)
{
    if (!m_shared)
        return;
    std::lock_guard<std::mutex> lock(m_shared->listenerLock);
    m_shared->listener = std::move(listener);
}

bool PlaybackGraph::GetDecoder(DecoderIdentity& decoder) const
{
    if (!m_pipeline)
        return false;
    bool found = false;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(m_pipeline));
    GValue item = G_VALUE_INIT;
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        const char* klass = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
        // Motion JPEG is decoded by an image decoder.
        if (klass && std::strstr(klass, "Decoder") && (std::strstr(klass, "Video") || std::strstr(klass, "Image"))) {
            found = true;
            decoder = DecoderIdentity();
            if (GstPad* input = gst_element_get_static_pad(element, "sink")) {
                if (GstCaps* caps = gst_pad_get_current_caps(input)) {
                    const GstStructure* s = gst_caps_get_structure(caps, 0);
                    guint32 code = 0;
                    const char* format = gst_structure_get_string(s, "format");
                    if (format && std::strlen(format) == 4)
                        decoder.fourCC = Widen(format);
                    else if (gst_structure_get_uint(s, "fourcc", &code) && code)
                        for (int i = 0; i < 4; ++i)
                            decoder.fourCC += wchar_t((code >> (8 * i)) & 0xFF);
                    gst_caps_unref(caps);
                }
                gst_object_unref(input);
            }
            if (GstPad* output = gst_element_get_static_pad(element, "src")) {
                if (GstCaps* caps = gst_pad_get_current_caps(output)) {
                    const char* format = gst_structure_get_string(gst_caps_get_structure(caps, 0), "format");
                    decoder.outputFormat = format ? format : "";
                    gst_caps_unref(caps);
                }
                gst_object_unref(output);
            }
            if (GstPlugin* plugin = gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(factory))) {
                decoder.file = Widen(gst_plugin_get_filename(plugin));
                decoder.version = Widen(gst_plugin_get_version(plugin));
                gst_object_unref(plugin);
            }
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

bool PlaybackGraph::WaitForSampleAt(double seconds, int ms) const
{
    if (!m_shared)
        return false;
    std::unique_lock<std::mutex> lock(m_shared->lock);
    return m_shared->arrived.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        return m_shared->current && !m_shared->awaitingSeek && m_shared->currentTime >= seconds - 1e-6;
    });
}

bool PlaybackGraph::WaitForStreamEnd(int ms) const
{
    if (!m_shared)
        return false;
    std::unique_lock<std::mutex> lock(m_shared->lock);
    return m_shared->arrived.wait_for(lock, std::chrono::milliseconds(ms),
                                      [&] { return m_shared->end != StreamEnd::None; });
}

} // namespace dshow
