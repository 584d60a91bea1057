// The playback graph's building, preroll and states, and the test controls
// that every graph reads; its streaming side, its seeks and what its sink
// holds have files of their own (PlaybackGraphStreaming.cpp,
// PlaybackGraphSeeking.cpp, PlaybackGraphSamples.cpp).
#include "platform/dshow/PlaybackGraphShared.h"

#include "platform/dshow/CaptureDevicesInternal.h"
#include "platform/dshow/GstRuntime.h"
#include "platform/dshow/ProgramStreamTimes.h"

#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace dshow {

namespace {

// How often a preroll without news is looked at for a graph that stalled,
// and how many looks in a row must find it quiet.
constexpr GstClockTime kStallCheckNs = 50 * GST_MSECOND;
constexpr int kQuietLooks = 2;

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

// Whether a thread is inside one of the pad's streaming functions: it holds
// the pad's stream lock, as a task's thread does through each turn of its
// loop, even one that has paused its own task to hand the stream on.
bool StreamLockHeld(GstPad* pad)
{
    if (!GST_PAD_STREAM_TRYLOCK(pad))
        return true;
    GST_PAD_STREAM_UNLOCK(pad);
    return false;
}

// Whether anything of the bin, at any depth, streams or may be about to: a
// pad whose task is started or whose streaming function runs, or elements or
// pads that change while they are looked at (an element being plugged in).
bool Streams(GstElement* bin)
{
    bool streams = false;
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    GstIteratorResult next = GST_ITERATOR_OK;
    while (!streams && (next = gst_iterator_next(elements, &item)) == GST_ITERATOR_OK) {
        GstIterator* pads = gst_element_iterate_pads(GST_ELEMENT(g_value_get_object(&item)));
        GValue pad = G_VALUE_INIT;
        GstIteratorResult nextPad = GST_ITERATOR_OK;
        while (!streams && (nextPad = gst_iterator_next(pads, &pad)) == GST_ITERATOR_OK) {
            GstPad* p = GST_PAD(g_value_get_object(&pad));
            streams = gst_pad_get_task_state(p) == GST_TASK_STARTED || StreamLockHeld(p);
            g_value_reset(&pad);
        }
        streams = streams || nextPad == GST_ITERATOR_RESYNC;
        g_value_unset(&pad);
        gst_iterator_free(pads);
        g_value_reset(&item);
    }
    streams = streams || next == GST_ITERATOR_RESYNC;
    g_value_unset(&item);
    gst_iterator_free(elements);
    return streams;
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

namespace {

// One graph's elements before the pipeline holds them; flip only for BGR.
struct PlaybackElements {
    GstElement* pipeline = nullptr;
    GstElement* source = nullptr;
    GstElement* decoder = nullptr;
    GstElement* convert = nullptr;
    GstElement* scale = nullptr;
    GstElement* flip = nullptr;
    GstElement* filter = nullptr;
    GstElement* sink = nullptr;
};

// False, with nothing kept, when GStreamer lacks one of them.
bool MakeElements(PlaybackSubtype subtype, PlaybackElements& made, std::wstring& error)
{
    made.pipeline = gst_pipeline_new("playback");
    made.source = gst_element_factory_make("filesrc", nullptr);
    made.decoder = gst_element_factory_make("decodebin", nullptr);
    made.convert = gst_element_factory_make("videoconvert", nullptr);
    made.scale = gst_element_factory_make("videoscale", nullptr);
    made.flip = subtype == PlaybackSubtype::Bgr24 ? gst_element_factory_make("videoflip", nullptr) : nullptr;
    made.filter = gst_element_factory_make("capsfilter", nullptr);
    made.sink = gst_element_factory_make("appsink", nullptr);
    GstElement* all[] = {made.source, made.decoder, made.convert, made.scale, made.filter, made.sink, made.flip};
    bool complete = true;
    for (GstElement* e : all)
        complete = complete && (e || (e == made.flip && subtype != PlaybackSubtype::Bgr24));
    if (complete)
        return true;
    for (GstElement* e : all)
        if (e)
            gst_object_unref(gst_object_ref_sink(e));
    gst_object_unref(made.pipeline);
    error = L"a GStreamer element is missing (filesrc, decodebin, videoconvert, videoscale, videoflip, appsink)";
    return false;
}

void SetUpElements(const PlaybackElements& made, const std::wstring& path, const std::string& format)
{
    // The path is a property, never part of a pipeline text.
    g_object_set(made.source, "location", Narrow(path).c_str(), nullptr);
    GstCaps* caps = CapsOf(format, 0, 0, std::string());
    g_object_set(made.filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    if (made.flip)
        gst_util_set_object_arg(G_OBJECT(made.flip), "method", "vertical-flip");
    g_object_set(made.sink, "sync", TRUE, "enable-last-sample", FALSE, nullptr);
}

// Puts the elements into the pipeline, on the test clock when one is set;
// false when they do not link.
bool AssembleElements(const PlaybackElements& made)
{
    gst_bin_add_many(GST_BIN(made.pipeline), made.source, made.decoder, made.convert, made.scale, made.filter,
                     made.sink, nullptr);
    if (made.flip)
        gst_bin_add(GST_BIN(made.pipeline), made.flip);
    const bool linked =
        gst_element_link(made.source, made.decoder) && gst_element_link(made.convert, made.scale) &&
        (made.flip ? gst_element_link_many(made.scale, made.flip, made.filter, nullptr)
                   : gst_element_link(made.scale, made.filter)) &&
        gst_element_link(made.filter, made.sink);
    std::lock_guard<std::mutex> lock(s_controlsLock);
    if (s_clock)
        gst_pipeline_use_clock(GST_PIPELINE(made.pipeline), s_clock);
    return linked;
}

} // namespace

bool PlaybackGraph::Connect(const std::wstring& path, PlaybackSubtype subtype, std::wstring& error,
                            std::chrono::steady_clock::time_point deadline, std::int32_t largestSide)
{
    Disconnect();
    m_refusedSize = false;
    m_refusedFormat = false;
    if (!EnsureGStreamer(error))
        return false;
    if (GetPlaybackTestControls().refusedSubtypes.count(subtype)) {
        error = L"the sink refuses " + Widen(FormatName(subtype));
        m_refusedFormat = true;
        return false;
    }
    if (!Build(path, subtype, largestSide, error))
        return false;
    std::shared_ptr<PendingStateChange> change;
    const PrerollEnd end = Preroll(deadline, largestSide, change, error);
    if (end == PrerollEnd::Hung) {
        // Taking it down here could hang as long as its reads do.
        Abandon(change);
        return false;
    }
    if (end == PrerollEnd::Failed || !ReadNegotiatedCaps(error)) {
        Disconnect();
        return false;
    }
    ReadMovieTimes(path);
    m_rate = 1.0;
    error.clear();
    return true;
}

bool PlaybackGraph::Build(const std::wstring& path, PlaybackSubtype subtype, std::int32_t largestSide,
                          std::wstring& error)
{
    PlaybackElements made;
    if (!MakeElements(subtype, made, error))
        return false;
    const std::string format = subtype == PlaybackSubtype::Decoded ? std::string() : FormatName(subtype);
    SetUpElements(made, path, format);
    Shared* shared = Shared::Attach(made.decoder, made.convert, made.filter, made.sink, subtype, format, largestSide);
    const bool linked = AssembleElements(made);
    m_pipeline = made.pipeline;
    m_filter = made.filter;
    m_sink = made.sink;
    m_shared = shared;
    m_subtype = subtype;
    if (!linked) {
        error = L"the playback elements do not link";
        Disconnect();
        return false;
    }
    return true;
}

PlaybackGraph::PrerollEnd PlaybackGraph::Preroll(std::chrono::steady_clock::time_point deadline,
                                                 std::int32_t largestSide,
                                                 std::shared_ptr<PendingStateChange>& change, std::wstring& error)
{
    GstBus* bus = gst_element_get_bus(m_pipeline);
    PrerollEnd end = PrerollEnd::Failed;
    change = PendingStateChange::Begin(m_pipeline, GST_STATE_PAUSED);
    if (!change->WaitUntil(deadline)) {
        error = L"the playback graph did not start in time";
        end = PrerollEnd::Hung;
    } else if (change->result == GST_STATE_CHANGE_FAILURE) {
        error = L"the playback graph does not start";
    } else {
        end = AwaitPreroll(bus, deadline, largestSide, error);
    }
    if (end == PrerollEnd::Done) {
        // From here the bus only keeps a stream error, messages posted since
        // the preroll included.
        gst_bus_set_sync_handler(bus, Shared::OnBusMessage, m_shared, nullptr);
        while (GstMessage* message = gst_bus_pop(bus))
            Shared::OnBusMessage(bus, message, m_shared);
    } else {
        gst_bus_set_flushing(bus, TRUE);
    }
    gst_object_unref(bus);
    return end;
}

PlaybackGraph::PrerollEnd PlaybackGraph::AwaitPreroll(GstBus* bus, std::chrono::steady_clock::time_point deadline,
                                                      std::int32_t largestSide, std::wstring& error)
{
    error = L"the playback graph did not preroll in time";
    // Quiet looks seen one after another, a stall check apart.
    int quiet = 0;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return PrerollEnd::Hung;
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, std::min<GstClockTime>(GstClockTime(left.count()), kStallCheckNs),
            GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_APPLICATION));
        if (!message) {
            // A look can fall between one element's streaming and the next
            // one's start as decodebin plugs it in (the type finder hands
            // the file on to the demuxer): only a graph still quiet at the
            // next look has stopped for good.
            quiet = NothingStreams() ? quiet + 1 : 0;
            if (quiet >= kQuietLooks) {
                error = L"the file gives no stream";
                return PrerollEnd::Failed;
            }
            continue;
        }
        // An element's own preroll is not the pipeline's.
        const bool asyncDone = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE;
        const bool prerolled = asyncDone && GST_MESSAGE_SRC(message) == GST_OBJECT(m_pipeline);
        if (!asyncDone)
            ReadPrerollFailure(message, largestSide, error);
        gst_message_unref(message);
        if (prerolled)
            return PrerollEnd::Done;
        if (!asyncDone)
            return PrerollEnd::Failed;
    }
}

bool PlaybackGraph::NothingStreams() const
{
    // decodebin swallows the error of a demuxer that fails while it is being
    // tried: nothing streams any more, and no video came out, so nothing ever
    // will.
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        if (m_shared->linked)
            return false;
    }
    return !Streams(m_pipeline);
}

void PlaybackGraph::ReadPrerollFailure(GstMessage* message, std::int32_t largestSide, std::wstring& error)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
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
        return;
    }
    const GstStructure* what = gst_message_get_structure(message);
    if (what && gst_structure_has_name(what, "pavo-too-large")) {
        m_refusedSize = true;
        std::lock_guard<std::mutex> hold(m_shared->lock);
        error = L"the picture is " + std::to_wstring(m_shared->refusedWidth) + L" x " +
                std::to_wstring(m_shared->refusedHeight) + L" pixels, larger than " + std::to_wstring(largestSide) +
                L" a side";
    } else {
        error = L"the file has no video stream";
    }
}

bool PlaybackGraph::ReadNegotiatedCaps(std::wstring& error)
{
    GstVideoInfo info;
    bool described = false;
    GstPad* pad = gst_element_get_static_pad(m_sink, "sink");
    if (GstCaps* negotiated = gst_pad_get_current_caps(pad)) {
        described = gst_video_info_from_caps(&info, negotiated);
        gst_caps_unref(negotiated);
    }
    gst_object_unref(pad);
    if (!described) {
        error = L"the sink's caps cannot be read";
        return false;
    }
    m_width = GST_VIDEO_INFO_WIDTH(&info);
    m_height = GST_VIDEO_INFO_HEIGHT(&info);
    m_sampleFormat = GST_VIDEO_INFO_NAME(&info);
    m_rateNumerator = GST_VIDEO_INFO_FPS_N(&info);
    m_rateDenominator = GST_VIDEO_INFO_FPS_D(&info);
    return true;
}

void PlaybackGraph::ReadMovieTimes(const std::wstring& path)
{
    // Positions count from the first picture, and the length is the time
    // stamps' own, as the other back ends have them.
    // Frames are counted at the rate the pictures' times give.
    int numerator = 0, denominator = 1;
    if (ReadProbedFrameRate(Narrow(path), m_rateNumerator > 0 && m_rateDenominator > 0, numerator, denominator)) {
        m_rateNumerator = numerator;
        m_rateDenominator = denominator;
    }
    ProgramStreamTimes times;
    m_length = -1;
    m_programStream = ReadProgramStreamTimes(Narrow(path), times);
    m_variableRate = !m_programStream && ReadVariablePictureTimes(Narrow(path));
    if (!m_programStream)
        return;
    m_length = times.length;
    m_shared->keyTimeFirst.store(true);
    std::lock_guard<std::mutex> lock(m_shared->lock);
    m_shared->origin = times.firstPicture;
    if (m_shared->currentTime >= 0)
        m_shared->currentTime = std::max(m_shared->currentTime - times.firstPicture, 0.0);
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
    m_variableRate = false;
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

} // namespace dshow
