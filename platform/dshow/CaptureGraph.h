// One camera's capture pipeline: the device's source (for a test device, its
// pattern through a colour balance that shows its controls), the chosen
// format's caps, conversion to BGRx, a vertical flip (samples arrive bottom-up, last
// row first, as the capture callback expects) and an app sink that hands
// every sample to the callback on GStreamer's streaming thread.
#pragma once

#include "platform/dshow/CaptureDevices.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstCaps GstCaps;

namespace dshow {

class CaptureGraph {
public:
    // Called on the streaming thread with one BGRx picture, rows bottom-up.
    using SampleCallback = std::function<void(const std::uint8_t* data, std::size_t length)>;

    // The device's graph, not built yet; Open fails when the device is not
    // listed or GStreamer does not run, with the reason in error.
    CaptureGraph() = default;
    ~CaptureGraph();
    CaptureGraph(const CaptureGraph&) = delete;
    CaptureGraph& operator=(const CaptureGraph&) = delete;

    bool Open(const std::wstring& devicePath, std::wstring& error);
    // The chosen format, else the device's first raw format, fixated.
    bool GetFormat(CaptureFormat& format) const;
    // False for a format the device does not offer.
    bool SetFormat(const CaptureFormat& format);
    // Builds the pipeline for the current format, paused; false with error.
    bool Build(SampleCallback callback, std::wstring& error);

    bool Run();
    void Pause();
    // Stops the stream and waits for the streaming thread to finish.
    void Stop();

    // The delivered picture's size and its subtype ("BGRx").
    std::int32_t GetWidth() const { return m_format.width; }
    std::int32_t GetHeight() const { return m_format.height; }
    const char* GetSubtype() const { return "BGRx"; }

    // The oldest pending graph event: a stream error or the device's removal
    // is DeviceLost, its path listed again DeviceBack.
    CaptureEvent PollEvent();

private:
    std::wstring m_path;
    bool m_test = false;
    std::string m_pattern, m_v4l2Device;
    double m_balance[4] = {0, 1, 1, 0};  // test devices: brightness, contrast, saturation, hue
    GstCaps* m_deviceCaps = nullptr;
    bool m_chosen = false;
    CaptureFormat m_chosenFormat, m_format;
    GstElement* m_pipeline = nullptr;
    SampleCallback m_callback;
};

} // namespace dshow
