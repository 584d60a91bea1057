// What the capture graph needs of a listed device: how to make its source
// element and which caps it offers.
#pragma once

#include "platform/dshow/CaptureDevices.h"

#include <gst/gst.h>

namespace dshow {

struct DeviceSource {
    bool test = false;
    std::string pattern;     // test devices
    std::string v4l2Device;  // monitor devices
    GstCaps* caps = nullptr; // owned by the caller
};

// False when the path is not listed (unplugged, unknown).
bool FindDeviceSource(const std::wstring& devicePath, DeviceSource& source);
void PostCaptureEvent(const std::wstring& devicePath, CaptureEvent event);

std::string Narrow(const std::wstring& text);
std::wstring Widen(const char* text);

} // namespace dshow
