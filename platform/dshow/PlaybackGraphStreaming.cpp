// The playback graph's streaming side: what GStreamer's streaming threads
// call (the sink's samples and events, decodebin's pads and decoders, the
// bus after the preroll), and the caps the decoder's pad is asked for.
#include "platform/dshow/PlaybackGraphShared.h"

#include "platform/dshow/CaptureDevicesInternal.h"

#include <gst/video/video.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace dshow {

namespace {

// Untagged pictures taller than this are taken for BT.709.
constexpr gint kLargestStandardHeight = 576;

// What the decoded subtype asks for: the decoder's own format when the
// players convert it (planar YUV 4:2:0, 4:2:2 or 4:4:4 of 8 bits, or of 10
// bits in video range; packed YUV only in video range), else planar 4:2:0
// for YUV and 32-bit BGR for RGB; own says which. The decoder's own
// colorimetry, as GStreamer reads its caps, goes with a conversion or a
// scaling, so that they change no colour (a scaled picture would otherwise
// take the colorimetry GStreamer supposes for its new height); the
// decoder's own format at its own size is asked without it, so that the
// graph passes the pictures on untouched (asked with it, an interlaced
// picture is filtered field by field even into its own format). What the
// decoder's caps say of the matrix goes to the players.
std::string DecodedFormat(const GstCaps* decoded, std::string& colorimetry, SampleMatrix& matrix, bool& own)
{
    colorimetry.clear();
    matrix = SampleMatrix::Untagged;
    own = false;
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
    const bool videoRange = info.colorimetry.range != GST_VIDEO_COLOR_RANGE_0_255;
    switch (GST_VIDEO_INFO_FORMAT(&info)) {
    case GST_VIDEO_FORMAT_I420:
    case GST_VIDEO_FORMAT_YV12:
    case GST_VIDEO_FORMAT_Y42B:
    case GST_VIDEO_FORMAT_Y444:
    case GST_VIDEO_FORMAT_BGRx:
        own = true;
        break;
    case GST_VIDEO_FORMAT_I420_10LE:
    case GST_VIDEO_FORMAT_I422_10LE:
    case GST_VIDEO_FORMAT_Y444_10LE:
    case GST_VIDEO_FORMAT_UYVY:
    case GST_VIDEO_FORMAT_YUY2:
        own = videoRange;
        break;
    default:
        break;
    }
    if (own)
        return GST_VIDEO_INFO_NAME(&info);
    return GST_VIDEO_INFO_IS_RGB(&info) ? "BGRx" : "I420";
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

} // namespace

GstCaps* CapsOf(const std::string& format, std::int32_t width, std::int32_t height, const std::string& colorimetry)
{
    GstCaps* caps = format.empty()
                        ? gst_caps_from_string("video/x-raw, format=(string){ I420, YV12, Y42B, Y444, I420_10LE, "
                                               "I422_10LE, Y444_10LE, UYVY, YUY2, BGRx }")
                        : gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, format.c_str(), nullptr);
    if (!colorimetry.empty())
        gst_caps_set_simple(caps, "colorimetry", G_TYPE_STRING, colorimetry.c_str(), nullptr);
    if (width > 0 && height > 0)
        gst_caps_set_simple(caps, "width", G_TYPE_INT, width, "height", G_TYPE_INT, height, nullptr);
    return caps;
}

PlaybackGraph::Shared* PlaybackGraph::Shared::Attach(GstElement* decoder, GstElement* videoInput, GstElement* filter,
                                                     GstElement* sink, PlaybackSubtype subtype,
                                                     const std::string& format, std::int32_t largestSide)
{
    auto* shared = new Shared;
    shared->videoInput = videoInput;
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
    Publish();
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_preroll = OnPreroll;
    callbacks.new_sample = OnSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, shared, nullptr);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(sinkPad, GstPadProbeType(GST_PAD_PROBE_TYPE_EVENT_FLUSH | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      OnSinkEvent, shared, nullptr);
    gst_object_unref(sinkPad);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(OnPadAdded), shared);
    g_signal_connect(decoder, "pad-removed", G_CALLBACK(OnPadRemoved), shared);
    g_signal_connect(decoder, "no-more-pads", G_CALLBACK(OnNoMorePads), shared);
    g_signal_connect(decoder, "deep-element-added", G_CALLBACK(OnElementAdded), shared);
    return shared;
}

double PlaybackGraph::Shared::StreamTime(GstSample* sample)
{
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstSegment* segment = gst_sample_get_segment(sample);
    if (!buffer || !segment || !GST_BUFFER_PTS_IS_VALID(buffer))
        return -1;
    const guint64 time = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    return time == GST_CLOCK_TIME_NONE ? -1 : double(time) / double(GST_SECOND);
}

void PlaybackGraph::Shared::Store(GstSample* sample)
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

GstFlowReturn PlaybackGraph::Shared::OnPreroll(GstAppSink* sink, gpointer data)
{
    Seen(data)->Store(gst_app_sink_pull_preroll(sink));
    return GST_FLOW_OK;
}

GstFlowReturn PlaybackGraph::Shared::OnSample(GstAppSink* sink, gpointer data)
{
    Seen(data)->Store(gst_app_sink_pull_sample(sink));
    return GST_FLOW_OK;
}

void PlaybackGraph::Shared::MarkEnd(StreamEnd how, const std::wstring& error)
{
    {
        std::lock_guard<std::mutex> hold(lock);
        if (end != StreamEnd::None)
            return;
        end = how;
        endError = error;
    }
    arrived.notify_all();
    // A player waiting for the next picture stops waiting: none comes.
    std::lock_guard<std::mutex> hold(listenerLock);
    if (listener)
        listener();
}

// Events reach the sink in stream order, so an end of stream seen after
// a flush belongs to the stream that the flush began.
GstPadProbeReturn PlaybackGraph::Shared::OnSinkEvent(GstPad*, GstPadProbeInfo* info, gpointer data)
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
GstBusSyncReply PlaybackGraph::Shared::OnBusMessage(GstBus*, GstMessage* message, gpointer data)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* gerror = nullptr;
        gst_message_parse_error(message, &gerror, nullptr);
        Seen(data)->MarkEnd(StreamEnd::Failed, Widen(gerror ? gerror->message : "the stream failed"));
        if (gerror)
            g_error_free(gerror);
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

// decodebin's first raw video pad joins the conversion chain; other
// streams (sound) stay unlinked.
void PlaybackGraph::Shared::OnPadAdded(GstElement* decoder, GstPad* pad, gpointer data)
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
    bool ownFormat = false;
    if (video) {
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        gst_structure_get_int(s, "width", &width);
        gst_structure_get_int(s, "height", &height);
        if (shared->subtype == PlaybackSubtype::Decoded)
            format = DecodedFormat(caps, colorimetry, matrix, ownFormat);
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
                shared->ownFormat = ownFormat;
            }
            shared->colorimetry = colorimetry;
            wantedWidth = shared->width;
            wantedHeight = shared->height;
            format = shared->format;
        }
        GstCaps* wanted =
            CapsOf(format, wantedWidth, wantedHeight, ownFormat && wantedWidth <= 0 ? std::string() : colorimetry);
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

// In a program stream only the first picture that starts in a packet
// carries a time; the parser stamps the others with their decoding time
// alone, and the decoder takes that for the time a picture is shown
// until a picture with a time of its own has passed: a frame early for
// every reference picture. After a flush the decoder therefore starts at
// a key picture that carries its own time, and every later picture
// follows it at the frame rate.
GstPadProbeReturn PlaybackGraph::Shared::OnDecoderInput(GstPad*, GstPadProbeInfo* info, gpointer data)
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
void PlaybackGraph::Shared::OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer data)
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
void PlaybackGraph::Shared::OnPadRemoved(GstElement*, GstPad* pad, gpointer data)
{
    auto* shared = Seen(data);
    std::lock_guard<std::mutex> hold(shared->lock);
    if (shared->linked == pad)
        shared->linked = nullptr;
}

// A file without a video stream never prerolls: say so at once.
void PlaybackGraph::Shared::OnNoMorePads(GstElement* decoder, gpointer data)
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

} // namespace dshow
