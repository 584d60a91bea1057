/*
 * Answers which video inputs exist, what source stands behind a device path and what has happened
 * to it, from one process-wide registry under a mutex. The backend name picks the branch on each
 * listing or lookup: scripted test devices come from the registry itself, real ones from a
 * GStreamer monitor that the first such call starts. Plug and unplug events from both kinds land
 * in one queue per device path, and a reader takes them one at a time. Small converters beside
 * this turn text into UTF-8 or wide characters and capture formats into fixed records.
 */
#include "platform/dshow/CaptureDevicesInternal.h"
#include "platform/dshow/GstRuntime.h"

#include <gst/video/video.h>
#include <linux/videodev2.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>

namespace dshow {

namespace {

// An unplugged device stays in the registry with its path and settings, so plugging it in again
// brings back the same device as it was left.
struct TestDevice {
    CaptureDeviceInfo info;
    int width = 0, height = 0;
    bool plugged = true;
    TestDeviceSettings settings;
};

CaptureControl Control(std::uint32_t id, const wchar_t* name, CaptureControl::Kind kind, int minimum, int maximum,
                       int defaultValue)
{
    CaptureControl control;
    control.id = id;
    control.name = name;
    control.kind = kind;
    control.minimum = minimum;
    control.maximum = maximum;
    control.defaultValue = defaultValue;
    control.value = defaultValue;
    return control;
}

// A webcam's usual controls, two inputs (the device's pattern and a blue
// composite picture) and, with a tuner, a television input of snow.
TestDeviceSettings MakeTestSettings(const std::string& pattern, bool tuner)
{
    using Kind = CaptureControl::Kind;
    // inputs and patterns run in parallel: the selected input's index also picks the picture in
    // FindDeviceSource, so whatever adds an input must add its pattern at the same place.
    TestDeviceSettings s;
    s.controls = {Control(V4L2_CID_BRIGHTNESS, L"Brightness", Kind::Integer, 0, 255, 128),
                  Control(V4L2_CID_CONTRAST, L"Contrast", Kind::Integer, 0, 255, 128),
                  Control(V4L2_CID_SATURATION, L"Saturation", Kind::Integer, 0, 255, 128),
                  Control(V4L2_CID_HUE, L"Hue", Kind::Integer, -180, 180, 0),
                  Control(V4L2_CID_AUTO_WHITE_BALANCE, L"White Balance, Automatic", Kind::Boolean, 0, 1, 1),
                  Control(V4L2_CID_POWER_LINE_FREQUENCY, L"Power Line Frequency", Kind::Menu, 0, 2, 1)};
    // back() is the power-line menu only while that control stays last in the list above. Its
    // values and names pair up by position, so the default 1 is "50 Hz".
    s.controls.back().itemValues = {0, 1, 2};
    s.controls.back().itemNames = {L"Disabled", L"50 Hz", L"60 Hz"};
    s.inputs = {{L"Camera", false}, {L"Composite", false}};
    s.patterns = {pattern, "blue"};
    if (tuner) {
        s.inputs.push_back({L"Television", true});
        s.patterns.push_back("snow");
        s.hasTuner = true;
        // Analogue television's span, in steps of 62.5 kHz.
        s.tuner.low = 44000000;
        s.tuner.high = 958000000;
        s.tuner.step = 62500;
        // A whole number of steps from the bottom of the span: (175250000 - 44000000) / 62500 =
        // 2100.
        s.tuner.frequency = 175250000;
    }
    return s;
}

// One lock guards all the other fields, and it is not recursive: a function that holds it must not
// call another that takes it. An empty backend means that no name was set.
struct Registry {
    std::mutex lock;
    std::string backend;
    std::vector<TestDevice> tests;
    int testsMade = 0;
    std::map<std::wstring, std::deque<CaptureEvent>> events;
    GstDeviceMonitor* monitor = nullptr;
};

TestDevice MakeTestDevice(Registry& state, const std::wstring& friendlyName, const std::string& pattern, int width,
                          int height, bool tuner)
{
    TestDevice device;
    device.info.friendlyName = friendlyName;
    device.info.description = L"Test pattern " + std::wstring(pattern.begin(), pattern.end());
    // The counter only grows, even when the test devices are cleared, so an old path such as
    // "test:1" can never come to mean a newer device.
    device.info.devicePath = L"test:" + std::to_wstring(++state.testsMade);
    device.width = width;
    device.height = height;
    device.settings = MakeTestSettings(pattern, tuner);
    return device;
}

// Maps a control's value to its signed distance from the centre, in units of half. Brightness 192
// gives (192 - 128) / 128 = 0.5, and 0 gives -1. A control that is not in the list counts as
// centred, 0.
double ControlShare(const TestDeviceSettings& settings, std::uint32_t id, double centre, double half)
{
    for (const CaptureControl& control : settings.controls)
        if (control.id == id)
            return (control.value - centre) / half;
    return 0;
}

// A run started with PAVO_CAMERAS=test, outside the tests that script their
// own, finds two test-pattern devices plugged in.
Registry& State()
{
    // Both statics are set up once, on the first call, and the language makes other threads wait
    // for that. The devices can therefore be added without the lock, which callers take only after
    // they have the reference.
    static Registry registry;
    static const bool scripted = [] {
        const char* env = std::getenv("PAVO_CAMERAS");
        if (!env || std::string(env) != "test")
            return false;
        registry.tests.push_back(MakeTestDevice(registry, L"Test Camera 1", "smpte", 320, 240, false));
        registry.tests.push_back(MakeTestDevice(registry, L"Test Camera 2", "ball", 320, 240, true));
        return true;
    }();
    (void)scripted;
    return registry;
}

// Raw formats a saved record may name: the common capture formats.
bool IsKnownPixelFormat(std::int32_t format)
{
    static const GstVideoFormat known[] = {
        GST_VIDEO_FORMAT_I420, GST_VIDEO_FORMAT_YV12, GST_VIDEO_FORMAT_YUY2, GST_VIDEO_FORMAT_UYVY,
        GST_VIDEO_FORMAT_NV12, GST_VIDEO_FORMAT_BGRx, GST_VIDEO_FORMAT_BGRA, GST_VIDEO_FORMAT_RGBx,
        GST_VIDEO_FORMAT_RGB,  GST_VIDEO_FORMAT_BGR,  GST_VIDEO_FORMAT_GRAY8};
    for (GstVideoFormat f : known)
        if (f == format)
            return true;
    return false;
}

void PutInt(std::uint8_t* bytes, std::int32_t value)
{
    // Shifting the unsigned value gives the same bytes on any host, lowest first: 320 (0x140)
    // becomes 40 01 00 00, and -1 becomes four FF bytes.
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t GetInt(const std::uint8_t* bytes)
{
    std::uint32_t u = 0;
    // Each byte is widened to unsigned before the shift, since a top byte of 0x80 or more would
    // not fit a signed int when moved up by 24 bits.
    for (int i = 0; i < 4; ++i)
        u |= std::uint32_t(bytes[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

std::wstring PathOf(GstDevice* device)
{
    GstStructure* props = gst_device_get_properties(device);
    std::wstring path;
    if (props) {
        // The string belongs to props, so it is copied before props is freed. A device without
        // this property gets an empty path.
        path = Widen(gst_structure_get_string(props, "device.path"));
        gst_structure_free(props);
    }
    return path;
}

// Starts the device monitor once; null when GStreamer does not run.
GstDeviceMonitor* Monitor(Registry& state)
{
    std::wstring error;
    // A failed GStreamer start leaves the pointer null, so the next call tries again. Once made,
    // the monitor is kept and its bus goes on collecting messages. The caller holds the registry's
    // lock.
    if (!state.monitor && EnsureGStreamer(error)) {
        state.monitor = gst_device_monitor_new();
        gst_device_monitor_add_filter(state.monitor, "Video/Source", nullptr);
        gst_device_monitor_start(state.monitor);
    }
    return state.monitor;
}

// Hands the monitor's added and removed devices to their paths' queues.
void DrainMonitor(Registry& state)
{
    if (!state.monitor)
        return;
    GstBus* bus = gst_device_monitor_get_bus(state.monitor);
    // Popping does not wait, so the loop ends as soon as the bus is empty. Parsing hands over a
    // reference to the device, released below together with the message; other message types leave
    // device null and are dropped.
    while (GstMessage* message = gst_bus_pop(bus)) {
        GstDevice* device = nullptr;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_ADDED) {
            gst_message_parse_device_added(message, &device);
            state.events[PathOf(device)].push_back(CaptureEvent::DeviceBack);
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_REMOVED) {
            gst_message_parse_device_removed(message, &device);
            state.events[PathOf(device)].push_back(CaptureEvent::DeviceLost);
        }
        if (device)
            gst_object_unref(device);
        gst_message_unref(message);
    }
    gst_object_unref(bus);
}

GstCaps* TestCaps(const TestDevice& device)
{
    GstCaps* caps = gst_caps_new_empty();
    // Halves round down. For 320 x 240 the order is BGRx 320 x 240, BGRx 160 x 120, I420 320 x
    // 240, I420 160 x 120; each appended structure passes into the ownership of caps, which the
    // caller receives.
    const int sizes[2][2] = {{device.width, device.height}, {device.width / 2, device.height / 2}};
    for (const char* format : {"BGRx", "I420"})
        for (const auto& size : sizes)
            gst_caps_append(caps, gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, format, "width",
                                                      G_TYPE_INT, size[0], "height", G_TYPE_INT, size[1],
                                                      "framerate", GST_TYPE_FRACTION, 30, 1, nullptr));
    return caps;
}

} // namespace

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) {
        // Encodes each character as UTF-8 by its size, taking wchar_t as a whole code point.
        // U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02, 0x80 | 0x2C, which is E2 82
        // AC.
        const auto u = static_cast<std::uint32_t>(c);
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xF0 | (u >> 18));
            out += char(0x80 | ((u >> 12) & 0x3F));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

std::wstring Widen(const char* text)
{
    std::wstring out;
    if (!text)
        return out;
    gunichar* chars = g_utf8_to_ucs4(text, -1, nullptr, nullptr, nullptr);
    // Text that is not valid UTF-8 converts to null; each byte then becomes one character. The
    // cast to unsigned char keeps byte 0xE9 as U+00E9 instead of a negative value.
    if (!chars) {
        for (const char* p = text; *p; ++p)
            out += wchar_t(static_cast<unsigned char>(*p));
        return out;
    }
    for (gunichar* p = chars; *p; ++p)
        out += wchar_t(*p);
    g_free(chars);
    return out;
}

// The caller provides kCaptureFormatSize bytes. The offsets are the stored layout and must match
// those in ReadCaptureFormat.
void WriteCaptureFormat(const CaptureFormat& format, std::uint8_t* bytes)
{
    PutInt(bytes, format.width);
    PutInt(bytes + 4, format.height);
    PutInt(bytes + 8, format.pixelFormat);
    PutInt(bytes + 12, format.rateNumerator);
    PutInt(bytes + 16, format.rateDenominator);
}

bool ReadCaptureFormat(const std::uint8_t* bytes, std::size_t length, CaptureFormat& format)
{
    if (!bytes || length != kCaptureFormatSize)
        return false;
    // Decoded into a local first, so that a record refused by the checks below leaves the caller's
    // format alone.
    CaptureFormat read;
    read.width = GetInt(bytes);
    read.height = GetInt(bytes + 4);
    read.pixelFormat = GetInt(bytes + 8);
    read.rateNumerator = GetInt(bytes + 12);
    read.rateDenominator = GetInt(bytes + 16);
    const auto side = [](std::int32_t v) { return v >= 1 && v <= 8192; };
    if (!IsKnownPixelFormat(read.pixelFormat) || !side(read.width) || !side(read.height) ||
        read.rateNumerator <= 0 || read.rateDenominator <= 0)
        return false;
    format = read;
    return true;
}

void SetCaptureBackend(const std::string& name)
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().backend = name;
}

std::string GetCaptureBackend()
{
    std::lock_guard<std::mutex> guard(State().lock);
    // Setting an empty name hands the choice back to the environment, where an empty variable
    // counts as unset.
    if (!State().backend.empty())
        return State().backend;
    const char* env = std::getenv("PAVO_CAMERAS");
    return env && *env ? env : "monitor";
}

bool ListCaptureDevices(std::vector<CaptureDeviceInfo>& devices)
{
    devices.clear();
    // Read before the lock is taken, because GetCaptureBackend locks the same mutex and would
    // deadlock under it.
    const std::string backend = GetCaptureBackend();
    Registry& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (backend == "none")
        return true;
    if (backend == "test") {
        for (const TestDevice& device : state.tests)
            if (device.plugged)
                devices.push_back(device.info);
        return true;
    }
    // An unknown name is a failure, while "none" succeeds with an empty list.
    if (backend != "monitor")
        return false;
    GstDeviceMonitor* monitor = Monitor(state);
    if (!monitor)
        return false;
    GList* list = gst_device_monitor_get_devices(monitor);
    for (GList* item = list; item; item = item->next) {
        GstDevice* device = GST_DEVICE(item->data);
        CaptureDeviceInfo info;
        gchar* name = gst_device_get_display_name(device);
        info.friendlyName = Widen(name);
        g_free(name);
        GstStructure* props = gst_device_get_properties(device);
        if (props) {
            info.description = Widen(gst_structure_get_string(props, "device.product.name"));
            gst_structure_free(props);
        }
        info.devicePath = PathOf(device);
        devices.push_back(info);
    }
    // Releases the list and the reference it holds on each device; the entries in devices are
    // copies.
    g_list_free_full(list, gst_object_unref);
    return true;
}

bool FindDeviceSource(const std::wstring& devicePath, DeviceSource& source)
{
    const std::string backend = GetCaptureBackend();
    Registry& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (backend == "test") {
        for (const TestDevice& device : state.tests)
            if (device.info.devicePath == devicePath && device.plugged) {
                const TestDeviceSettings& settings = device.settings;
                source.test = true;
                // The input index must lie within patterns, a rule that every edit of the settings
                // has to keep.
                source.pattern = settings.patterns[std::size_t(settings.input)];
                source.caps = TestCaps(device);
                source.brightness = ControlShare(settings, V4L2_CID_BRIGHTNESS, 128, 128);
                // Contrast and saturation are factors around 1: a control at 128 gives 1, at 0
                // gives 0 and at 255 about 1.99. Brightness and hue are offsets around 0, so hue
                // 90 gives 90 / 180 = 0.5.
                source.contrast = 1 + ControlShare(settings, V4L2_CID_CONTRAST, 128, 128);
                source.saturation = 1 + ControlShare(settings, V4L2_CID_SATURATION, 128, 128);
                source.hue = ControlShare(settings, V4L2_CID_HUE, 0, 180);
                return true;
            }
        return false;
    }
    GstDeviceMonitor* monitor = backend == "monitor" ? Monitor(state) : nullptr;
    if (!monitor)
        return false;
    GList* list = gst_device_monitor_get_devices(monitor);
    bool found = false;
    for (GList* item = list; item && !found; item = item->next) {
        GstDevice* device = GST_DEVICE(item->data);
        if (PathOf(device) != devicePath)
            continue;
        found = true;
        source.test = false;
        source.v4l2Device = Narrow(devicePath);
        // The caps come with a reference that passes to source. A device that reports none gets
        // empty caps, so that a found device has a caps object either way.
        source.caps = gst_device_get_caps(device);
        if (!source.caps)
            source.caps = gst_caps_new_empty();
    }
    g_list_free_full(list, gst_object_unref);
    return found;
}

void PostCaptureEvent(const std::wstring& devicePath, CaptureEvent event)
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().events[devicePath].push_back(event);
}

CaptureEvent TakeCaptureEvent(const std::wstring& devicePath)
{
    Registry& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Monitor messages are sorted into the queues before the lookup, so a change already on the
    // bus is seen by this call. Draining does not start the monitor; that takes a listing or a
    // lookup.
    DrainMonitor(state);
    auto it = state.events.find(devicePath);
    // A queue stays in the map after its last event is taken, so an empty one has to be checked
    // for as well as a missing one.
    if (it == state.events.end() || it->second.empty())
        return CaptureEvent::None;
    const CaptureEvent event = it->second.front();
    it->second.pop_front();
    return event;
}

std::wstring AddTestCaptureDevice(const std::wstring& friendlyName, const std::string& pattern, int width, int height,
                                  bool tuner)
{
    Registry& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // The device starts plugged in and no event is queued for it. Growing the vector may move the
    // other devices, so references to them must not outlive the lock.
    state.tests.push_back(MakeTestDevice(state, friendlyName, pattern, width, height, tuner));
    return state.tests.back().info.devicePath;
}

bool EditTestDevice(const std::wstring& devicePath, const std::function<void(TestDeviceSettings&)>& edit)
{
    Registry& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    for (TestDevice& device : state.tests)
        if (device.info.devicePath == devicePath && device.plugged) {
            // The callback changes the settings in place with the lock held, so it must not call
            // back into functions that take the registry's lock.
            edit(device.settings);
            return true;
        }
    return false;
}

namespace {
void SetPlugged(const std::wstring& devicePath, bool plugged)
{
    Registry& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Only a real change of state queues an event: unplugging twice reports DeviceLost once. An
    // unknown path does nothing.
    for (TestDevice& device : state.tests)
        if (device.info.devicePath == devicePath && device.plugged != plugged) {
            device.plugged = plugged;
            state.events[devicePath].push_back(plugged ? CaptureEvent::DeviceBack : CaptureEvent::DeviceLost);
        }
}
} // namespace

void UnplugTestCaptureDevice(const std::wstring& devicePath)
{
    SetPlugged(devicePath, false);
}

void ReplugTestCaptureDevice(const std::wstring& devicePath)
{
    SetPlugged(devicePath, true);
}

void ClearTestCaptureDevices()
{
    Registry& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // The backend name, the path counter and a running monitor are kept. The two devices from
    // PAVO_CAMERAS=test do not come back, as they are added only once per process.
    state.tests.clear();
    state.events.clear();
}

} // namespace dshow
