/*
 * Turns a listed device into a GStreamer pipeline and passes its pictures to a callback. Open
 * copies the device's description and takes over its caps, SetFormat may then pick a format from
 * those caps, and Build assembles the elements and leaves them paused until Run. Pictures travel
 * on the streaming thread through OnSample, which reaches the callback by the address of
 * m_callback, so that member has to stay put while a pipeline streams. PollEvent joins the
 * pipeline's own errors with the events kept for the device path.
 */
#include "platform/dshow/CaptureGraph.h"

#include "platform/dshow/CaptureDevicesInternal.h"
#include "platform/dshow/GstRuntime.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

namespace dshow {

namespace {

GstCaps* CapsOf(const CaptureFormat& format)
{
    // The pixel format is kept as an integer holding a GstVideoFormat value, and caps want its
    // name. The variable arguments come in name, type, value order and end with nullptr; the
    // caller owns the result.
    return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING,
                               gst_video_format_to_string(GstVideoFormat(format.pixelFormat)), "width", G_TYPE_INT,
                               format.width, "height", G_TYPE_INT, format.height, "framerate", GST_TYPE_FRACTION,
                               format.rateNumerator, format.rateDenominator, nullptr);
}

GstFlowReturn OnSample(GstAppSink* sink, gpointer data)
{
    auto* callback = static_cast<CaptureGraph::SampleCallback*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    // No sample comes when the sink has stopped or reached the end of the stream.
    if (!sample)
        return GST_FLOW_OK;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    // The mapped bytes are valid until the unmap below, so a callback has to copy what it wants to
    // keep. A buffer that cannot be mapped is passed over, and the stream goes on.
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        (*callback)(map.data, map.size);
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

} // namespace

CaptureGraph::~CaptureGraph()
{
    // The pipeline must be in the NULL state before its last reference goes, and its streaming
    // thread uses m_callback, which is destroyed after this body.
    Stop();
    if (m_pipeline)
        gst_object_unref(m_pipeline);
    if (m_deviceCaps)
        gst_caps_unref(m_deviceCaps);
}

bool CaptureGraph::Open(const std::wstring& devicePath, std::wstring& error)
{
    if (!EnsureGStreamer(error))
        return false;
    DeviceSource source;
    // Nothing is stored until the device is found, so a failed Open leaves the graph's fields as
    // they were.
    if (!FindDeviceSource(devicePath, source)) {
        error = L"device not found: " + devicePath;
        return false;
    }
    m_path = devicePath;
    m_test = source.test;
    m_pattern = source.pattern;
    m_v4l2Device = source.v4l2Device;
    m_balance[0] = source.brightness;
    m_balance[1] = source.contrast;
    m_balance[2] = source.saturation;
    m_balance[3] = source.hue;
    if (m_deviceCaps)
        gst_caps_unref(m_deviceCaps);
    // The caller of FindDeviceSource owns the caps, so they are kept here without a further
    // reference; a second Open releases the earlier ones just above.
    m_deviceCaps = source.caps;
    return true;
}

bool CaptureGraph::GetFormat(CaptureFormat& format) const
{
    if (m_chosen) {
        format = m_chosenFormat;
        return true;
    }
    if (!m_deviceCaps)
        return false;
    for (guint i = 0; i < gst_caps_get_size(m_deviceCaps); ++i) {
        if (!gst_structure_has_name(gst_caps_get_structure(m_deviceCaps, i), "video/x-raw"))
            continue;
        // gst_caps_fixate takes over the caps it is given and reduces ranges and lists to single
        // values, so it works on a copy of one structure and m_deviceCaps keeps its full choice.
        GstCaps* one = gst_caps_fixate(gst_caps_copy_nth(m_deviceCaps, i));
        GstVideoInfo info;
        const bool ok = gst_video_info_from_caps(&info, one);
        gst_caps_unref(one);
        // A structure whose rate fixates to 0/1 is skipped too: it names no usable picture rate,
        // and the next structure is tried.
        if (!ok || info.fps_n <= 0)
            continue;
        format.width = info.width;
        format.height = info.height;
        format.pixelFormat = GST_VIDEO_INFO_FORMAT(&info);
        format.rateNumerator = info.fps_n;
        format.rateDenominator = info.fps_d;
        return true;
    }
    return false;
}

bool CaptureGraph::SetFormat(const CaptureFormat& format)
{
    if (!m_deviceCaps)
        return false;
    GstCaps* caps = CapsOf(format);
    // The format must lie wholly within what the device offers. With widths from 320 to 1280, a
    // width of 640 passes and 1920 does not; a refused format leaves the earlier choice in force.
    const bool offered = gst_caps_is_subset(caps, m_deviceCaps);
    gst_caps_unref(caps);
    if (offered) {
        m_chosen = true;
        m_chosenFormat = format;
    }
    return offered;
}

// Makes the elements, sets their properties, links them, and then swaps the new pipeline in for
// any earlier one. Until that swap the new pipeline is held in a local variable, and each failure
// releases it there.
bool CaptureGraph::Build(SampleCallback callback, std::wstring& error)
{
    CaptureFormat format;
    if (!GetFormat(format)) {
        error = L"the device offers no raw video format";
        return false;
    }
    m_format = format;
    m_callback = std::move(callback);
    GstElement* pipeline = gst_pipeline_new("capture");
    GstElement* src = m_test ? gst_element_factory_make("videotestsrc", nullptr)
                             : gst_element_factory_make("v4l2src", nullptr);
    // A real device applies its controls itself; a test device's balance
    // stands for its driver.
    GstElement* balance = m_test ? gst_element_factory_make("videobalance", nullptr)
                                 : gst_element_factory_make("identity", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* bgrx = gst_element_factory_make("capsfilter", nullptr);
    GstElement* flip = gst_element_factory_make("videoflip", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    GstElement* all[] = {src, balance, filter, convert, bgrx, flip, sink};
    for (GstElement* e : all)
        if (!e) {
            error = L"a GStreamer element is missing (videotestsrc, v4l2src, videobalance, videoconvert, videoflip, "
                    L"appsink)";
            // New elements carry a floating reference until a bin takes them. Sinking it first
            // turns it into an ordinary one, which the unref then drops, freeing the element.
            for (GstElement* f : all)
                if (f)
                    gst_object_unref(gst_object_ref_sink(f));
            gst_object_unref(pipeline);
            return false;
        }
    if (m_test) {
        gst_util_set_object_arg(G_OBJECT(src), "pattern", m_pattern.c_str());
        g_object_set(balance, "brightness", m_balance[0], "contrast", m_balance[1], "saturation", m_balance[2],
                     "hue", m_balance[3], nullptr);
    } else
        g_object_set(src, "device", m_v4l2Device.c_str(), nullptr);
    g_object_set(src, "is-live", TRUE, nullptr);
    // The first filter holds the source to the chosen format; the second, after videoconvert,
    // fixes the output at BGRx whatever the device delivers.
    GstCaps* caps = CapsOf(format);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
    g_object_set(bgrx, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_util_set_object_arg(G_OBJECT(flip), "method", "vertical-flip");
    // Samples are handed over as they arrive, without waiting for the clock, and at most one is
    // queued: a newer picture replaces one not yet pulled.
    g_object_set(sink, "sync", FALSE, "max-buffers", 1u, "drop", TRUE, nullptr);
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_sample = OnSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &m_callback, nullptr);
    // From here the pipeline owns the elements, so releasing it on a failed link frees them as
    // well.
    gst_bin_add_many(GST_BIN(pipeline), src, balance, filter, convert, bgrx, flip, sink, nullptr);
    if (!gst_element_link_many(src, balance, filter, convert, bgrx, flip, sink, nullptr)) {
        gst_object_unref(pipeline);
        error = L"the capture elements do not link";
        return false;
    }
    // The old pipeline goes to NULL before the new one leaves it, so that the two do not compete
    // for the same device.
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
    }
    m_pipeline = pipeline;
    // Other results than FAILURE are accepted, since a live source has no preroll in PAUSED and
    // reports that instead of success.
    if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        error = L"the capture pipeline does not start";
        Stop();
        gst_object_unref(m_pipeline);
        // With the pointer cleared, Run returns false, and Pause and Stop do nothing.
        m_pipeline = nullptr;
        return false;
    }
    return true;
}

bool CaptureGraph::Run()
{
    return m_pipeline && gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

void CaptureGraph::Pause()
{
    if (m_pipeline)
        gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
}

void CaptureGraph::Stop()
{
    if (m_pipeline)
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
}

CaptureEvent CaptureGraph::PollEvent()
{
    if (m_pipeline) {
        GstBus* bus = gst_element_get_bus(m_pipeline);
        // Does not wait. Messages of other types found ahead of an error are discarded, which also
        // keeps the bus from filling up.
        GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
        gst_object_unref(bus);
        if (message) {
            gst_message_unref(message);
            return CaptureEvent::DeviceLost;
        }
    }
    // Reached when the bus holds no error. An error is reported first, and an event waiting for
    // the path stays there for a later call.
    return TakeCaptureEvent(m_path);
}

} // namespace dshow
