// What the playback graph's sink holds, as its owner reads it: the current
// sample and its end, how the stream stopped, and the decoder that made it.
#include "platform/dshow/PlaybackGraphShared.h"

#include "platform/dshow/CaptureDevicesInternal.h"

#include <gst/video/video.h>

#include <chrono>
#include <cstring>

namespace dshow {

// The error is cleared before anything else, so the caller never keeps text from an earlier call,
// even when there is no graph. While a seek waits for its sample but its flush has been seen, the
// recorded end is already reported: a seek that reaches the end without bringing a picture still
// shows as ended.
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

// Adds one nominal frame to the current sample's time. At 25/1 a picture at 2.0 s ends at 2.04 s.
double PlaybackGraph::GetSampleEnd() const
{
    if (!m_shared)
        return -1;
    std::lock_guard<std::mutex> lock(m_shared->lock);
    // A negative time means the sample carried no known movie time, so no end can be derived from
    // it.
    if (!m_shared->current || m_shared->currentTime < 0)
        return -1;
    // The frame length is the inverse of the rate, denominator over numerator: 30000/1001 gives
    // about 0.0334 s. Without a usable rate it is 0, and the end equals the picture's own start.
    const double frame =
        m_rateNumerator > 0 && m_rateDenominator > 0 ? double(m_rateDenominator) / double(m_rateNumerator) : 0;
    return m_shared->currentTime + frame;
}

std::uint64_t PlaybackGraph::GetSampleSerial() const
{
    if (!m_shared)
        return 0;
    // Each sample that comes replaces the current one and is counted.
    std::lock_guard<std::mutex> lock(m_shared->lock);
    // The count alone would go on naming the picture from before a seek, so 0 is given until the
    // sample of the new position has come.
    return !m_shared->awaitingSeek && m_shared->current ? m_shared->samples : 0;
}

// Takes its own reference to the current sample under the lock, then maps and describes it without
// the lock, so a slow reader does not hold that lock. The reader runs on the calling thread, at
// most once.
GraphResult PlaybackGraph::ReadCurrentSample(const std::function<void(const SampleView&)>& read)
{
    if (!m_pipeline)
        return kGraphNotConnected;
    GstSample* sample = nullptr;
    double time = -1;
    std::uint64_t serial = 0;
    {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        if (!m_shared->awaitingSeek && m_shared->current) {
            // The reference keeps the sample alive if a newer one replaces it meanwhile. Time and
            // serial are copied under the same lock so that they belong to this very sample.
            sample = gst_sample_ref(m_shared->current);
            time = m_shared->currentTime;
            serial = m_shared->samples;
        }
    }
    if (!sample)
        return kGraphNoSample;
    // Stays a failure unless the reader was really called: missing caps, a buffer that cannot be
    // mapped and a format outside the switch all end here.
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
        view.serial = serial;
        // A buffer may be laid out with other offsets and strides than its caps imply, so its own
        // video meta comes first where it has one.
        const GstVideoMeta* meta = gst_buffer_get_video_meta(buffer);
        // The planes in Y, U, V order, YV12's V first included.
        const bool yv12 = GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_YV12;
        for (guint plane = 0; plane < 3 && plane < GST_VIDEO_INFO_N_PLANES(&info); ++plane) {
            // YV12 stores V as plane 1 and U as plane 2. For it, view plane 1 reads from 3 - 1 = 2
            // and view plane 2 from 1, while luma stays at 0.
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
            // Any matrix other than BT.709 is given as BT.601, so a packed YUV sample is never
            // untagged.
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
        case GST_VIDEO_FORMAT_Y444: view.format = SampleFormat::Yuv444; break;
        case GST_VIDEO_FORMAT_I420_10LE: view.format = SampleFormat::Yuv420; break;
        case GST_VIDEO_FORMAT_I422_10LE: view.format = SampleFormat::Yuv422; break;
        case GST_VIDEO_FORMAT_Y444_10LE: view.format = SampleFormat::Yuv444; break;
        default: known = false; break;
        }
        // The 10-bit formats share their SampleFormat with the 8-bit ones, so depth is what tells
        // them apart: I420_10LE gives Yuv420 with depth 10.
        if (GST_VIDEO_INFO_IS_YUV(&info) && GST_VIDEO_INFO_N_PLANES(&info) == 3)
            view.depth = int(GST_VIDEO_INFO_COMP_DEPTH(&info, 0));
        // Only the size shrinks; width, height and strides still describe the whole picture.
        const std::size_t limit = GetPlaybackTestControls().sampleSizeLimit;
        if (limit > 0 && view.size > limit)
            view.size = limit;
        if (known) {
            read(view);
            result = kGraphOk;
        }
        // The view's data pointer ends with this unmapping, so a reader must copy what it wants to
        // keep.
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return result;
}

// Takes the first element whose factory class names a decoder of video or images. The caller's
// record is left untouched when none is found.
bool PlaybackGraph::GetDecoder(DecoderIdentity& decoder) const
{
    if (!m_pipeline)
        return false;
    bool found = false;
    // The walk goes into nested bins, since decodebin keeps its decoders inside itself.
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
                // Pads have no current caps before negotiation; the code or format then stays
                // empty.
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
        // Drops the reference the iterator put in the value, also for the element that was found,
        // before the loop tests again.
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
    // Gives the condition's value when the time runs out, so a sample already there returns at
    // once. The microsecond of slack lets a time rounded just below the target count.
    return m_shared->arrived.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        return m_shared->current && !m_shared->awaitingSeek && m_shared->currentTime >= seconds - 1e-6;
    });
}

bool PlaybackGraph::WaitForStreamEnd(int ms) const
{
    if (!m_shared)
        return false;
    // An end already recorded returns true without waiting.
    std::unique_lock<std::mutex> lock(m_shared->lock);
    return m_shared->arrived.wait_for(lock, std::chrono::milliseconds(ms),
                                      [&] { return m_shared->end != StreamEnd::None; });
}

} // namespace dshow
