// What the capture graph needs of a listed device: how to make its source
// element and which caps it offers.
#pragma once

#include "platform/dshow/CaptureDevices.h"
#include "platform/dshow/CaptureSettings.h"

#include <gst/gst.h>

#include <functional>

namespace dshow {

struct DeviceSource {
    bool test = false;
    std::string pattern;     // test devices: the current input's
    std::string v4l2Device;  // monitor devices
    GstCaps* caps = nullptr; // owned by the caller
    // Test devices: their controls as a colour balance.
    double brightness = 0, contrast = 1, saturation = 1, hue = 0;
};

// What a test device lets its user set; every input shows a pattern of its own.
struct TestDeviceSettings {
    std::vector<CaptureControl> controls;
    std::vector<CaptureInput> inputs;
    std::vector<std::string> patterns;
    int input = 0;
    bool hasTuner = false;
    CaptureTuner tuner;
};
// Runs edit on the settings of a plugged-in test device, under the device
// list's lock; false when the path names none.
bool EditTestDevice(const std::wstring& devicePath, const std::function<void(TestDeviceSettings&)>& edit);

// False when the path is not listed (unplugged, unknown).
bool FindDeviceSource(const std::wstring& devicePath, DeviceSource& source);
void PostCaptureEvent(const std::wstring& devicePath, CaptureEvent event);

std::string Narrow(const std::wstring& text);
std::wstring Widen(const char* text);

} // namespace dshow
