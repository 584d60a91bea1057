/*
 * Answers the set-up calls for two kinds of device, told apart by the path's prefix. A test device
 * is read or changed by a lambda that EditTestDevice runs on its stored settings; another path
 * goes to a V4l2Device made for that one call. GetCaptureFormats makes no such split: it expands
 * the caps that FindDeviceSource gives for either kind. The lambdas report through captured
 * locals, since EditTestDevice itself says no more than whether the device was found.
 */
#include "platform/dshow/CaptureSettings.h"

#include "platform/dshow/CaptureDevicesInternal.h"
#include "platform/dshow/V4l2Device.h"

#include <gst/video/video.h>

#include <algorithm>

namespace dshow {

namespace {

bool IsTestPath(const std::wstring& devicePath)
{
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test
    // that does not scan the rest of the path.
    return devicePath.rfind(L"test:", 0) == 0;
}

// The values of one field of a caps structure: a value, or each of a list.
std::vector<const GValue*> Values(const GstStructure* structure, const char* field)
{
    // The pointers are borrowed from the structure and last as long as the caps that hold it. A
    // missing field gives an empty vector, and the loops over it then add no format.
    std::vector<const GValue*> values;
    const GValue* value = gst_structure_get_value(structure, field);
    if (!value)
        return values;
    // A range is not a list: it comes back as one value, which Int or Fraction then reduces to its
    // upper end.
    if (GST_VALUE_HOLDS_LIST(value)) {
        for (guint i = 0; i < gst_value_list_get_size(value); ++i)
            values.push_back(gst_value_list_get_value(value, i));
    } else {
        values.push_back(value);
    }
    return values;
}

// A size or a rate: an exact value, or a range's largest.
bool Int(const GValue* value, std::int32_t& out)
{
    if (G_VALUE_HOLDS_INT(value))
        out = g_value_get_int(value);
    else if (GST_VALUE_HOLDS_INT_RANGE(value))
        out = gst_value_get_int_range_max(value);
    else
        return false;
    return true;
}

// Also refuses a rate that is not positive, such as the 0/1 that caps use for a variable rate. The
// outputs may have been written even when the result is false.
bool Fraction(const GValue* value, std::int32_t& numerator, std::int32_t& denominator)
{
    if (GST_VALUE_HOLDS_FRACTION(value)) {
        numerator = gst_value_get_fraction_numerator(value);
        denominator = gst_value_get_fraction_denominator(value);
    } else if (GST_VALUE_HOLDS_FRACTION_RANGE(value)) {
        const GValue* most = gst_value_get_fraction_range_max(value);
        numerator = gst_value_get_fraction_numerator(most);
        denominator = gst_value_get_fraction_denominator(most);
    } else {
        return false;
    }
    return numerator > 0 && denominator > 0;
}

bool SameFormat(const CaptureFormat& a, const CaptureFormat& b)
{
    // Rates are compared by cross-multiplying, in 64 bits so the products cannot overflow. 30/1
    // equals 60/2, as 30 * 2 = 60 * 1; 30000/1001 differs from 30/1, as 30000 * 1 is not 30 *
    // 1001.
    return a.width == b.width && a.height == b.height && a.pixelFormat == b.pixelFormat &&
           std::int64_t(a.rateNumerator) * b.rateDenominator == std::int64_t(b.rateNumerator) * a.rateDenominator;
}

} // namespace

bool GetCaptureControls(const std::wstring& devicePath, std::vector<CaptureControl>& controls)
{
    // Emptied first, so that a test device that is not found leaves no stale controls behind.
    controls.clear();
    if (IsTestPath(devicePath))
        return EditTestDevice(devicePath, [&](TestDeviceSettings& s) { controls = s.controls; });
    return V4l2Device(devicePath).GetControls(controls);
}

bool SetCaptureControl(const std::wstring& devicePath, std::uint32_t id, std::int32_t value)
{
    if (IsTestPath(devicePath)) {
        // Stays false for an unknown id or a read-only control, which the caller cannot tell from
        // a missing device.
        bool set = false;
        const bool found = EditTestDevice(devicePath, [&](TestDeviceSettings& s) {
            for (CaptureControl& control : s.controls)
                if (control.id == id && !control.readOnly) {
                    // A value out of range is moved to the nearest end and still counts as set:
                    // with a range of 0 to 255, 300 is stored as 255.
                    control.value = std::clamp(value, control.minimum, control.maximum);
                    set = true;
                }
        });
        return found && set;
    }
    return V4l2Device(devicePath).SetControl(id, value);
}

bool GetCaptureFormats(const std::wstring& devicePath, std::vector<CaptureFormat>& formats)
{
    formats.clear();
    DeviceSource source;
    if (!FindDeviceSource(devicePath, source))
        return false;
    // A device without caps skips the loop and gives true with an empty list; false is kept for a
    // path that is not listed.
    for (guint i = 0; source.caps && i < gst_caps_get_size(source.caps); ++i) {
        const GstStructure* structure = gst_caps_get_structure(source.caps, i);
        if (!gst_structure_has_name(structure, "video/x-raw"))
            continue;
        for (const GValue* name : Values(structure, "format")) {
            if (!G_VALUE_HOLDS_STRING(name))
                continue;
            const GstVideoFormat pixels = gst_video_format_from_string(g_value_get_string(name));
            if (pixels == GST_VIDEO_FORMAT_UNKNOWN)
                continue;
            // The fields vary independently, so every combination is a format: two widths, two
            // heights and three rates give twelve for one pixel format.
            for (const GValue* width : Values(structure, "width"))
                for (const GValue* height : Values(structure, "height"))
                    for (const GValue* rate : Values(structure, "framerate")) {
                        CaptureFormat format;
                        format.pixelFormat = pixels;
                        if (!Int(width, format.width) || !Int(height, format.height) ||
                            !Fraction(rate, format.rateNumerator, format.rateDenominator))
                            continue;
                        // Structures can overlap, for instance when two ranges share their largest
                        // size, so a repeat is dropped and the first keeps its place.
                        const bool known = std::any_of(formats.begin(), formats.end(),
                                                       [&](const CaptureFormat& f) { return SameFormat(f, format); });
                        if (!known)
                            formats.push_back(format);
                    }
        }
    }
    // Released after the loops, because the values they walk point into these caps.
    if (source.caps)
        gst_caps_unref(source.caps);
    return true;
}

bool GetCaptureInputs(const std::wstring& devicePath, std::vector<CaptureInput>& inputs, int& current)
{
    inputs.clear();
    // Input 0 stands when a test device is not found.
    current = 0;
    if (IsTestPath(devicePath))
        return EditTestDevice(devicePath, [&](TestDeviceSettings& s) {
            inputs = s.inputs;
            current = s.input;
        });
    return V4l2Device(devicePath).GetInputs(inputs, current);
}

bool SetCaptureInput(const std::wstring& devicePath, int input)
{
    if (IsTestPath(devicePath)) {
        bool set = false;
        const bool found = EditTestDevice(devicePath, [&](TestDeviceSettings& s) {
            // The size is cast to int so that a negative input is not compared as a huge unsigned
            // number. Three inputs accept 0 to 2, and an empty list accepts none.
            if (input >= 0 && input < int(s.inputs.size())) {
                s.input = input;
                set = true;
            }
        });
        return found && set;
    }
    return V4l2Device(devicePath).SetInput(input);
}

bool GetCaptureTuner(const std::wstring& devicePath, CaptureTuner& tuner)
{
    if (IsTestPath(devicePath)) {
        // The result of EditTestDevice is not needed: when the path is not found the lambda does
        // not run and this stays false.
        bool has = false;
        EditTestDevice(devicePath, [&](TestDeviceSettings& s) {
            has = s.hasTuner;
            tuner = s.tuner;
        });
        return has;
    }
    return V4l2Device(devicePath).GetTuner(tuner);
}

bool SetCaptureFrequency(const std::wstring& devicePath, std::int64_t frequency)
{
    if (IsTestPath(devicePath)) {
        bool set = false;
        const bool found = EditTestDevice(devicePath, [&](TestDeviceSettings& s) {
            // Both ends of the band are allowed. A frequency outside it is refused and the old one
            // kept, unlike a control's value, which is clamped.
            if (s.hasTuner && frequency >= s.tuner.low && frequency <= s.tuner.high) {
                s.tuner.frequency = frequency;
                set = true;
            }
        });
        return found && set;
    }
    return V4l2Device(devicePath).SetFrequency(frequency);
}

std::wstring PixelFormatName(std::int32_t pixelFormat)
{
    if (pixelFormat == GST_VIDEO_FORMAT_UNKNOWN)
        return {};
    // The integer is a GstVideoFormat value, as GetCaptureFormats stores it in pixelFormat.
    return Widen(gst_video_format_to_string(GstVideoFormat(pixelFormat)));
}

} // namespace dshow
