// One enumerated video input: what the device list said of it.
#pragma once

#include "platform/dshow/CaptureDevices.h"

#include <string>

class DxGrabberDevice {
public:
    explicit DxGrabberDevice(const dshow::CaptureDeviceInfo& info) : m_info(info)
    {
        // Names are kept to 119 characters.
        if (m_info.friendlyName.size() > 119)
            m_info.friendlyName.resize(119);
    }
    const std::wstring& GetFriendlyName() const { return m_info.friendlyName; }
    const std::wstring& GetDevicePath() const { return m_info.devicePath; }

private:
    dshow::CaptureDeviceInfo m_info;
};
