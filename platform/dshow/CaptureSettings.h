// What a capture device lets its user set, for its set-up pages: its picture
// controls, the raw formats it offers, its video inputs and its tuner. Real
// devices are asked through the video4linux2 interface of their device node
// (the settings stay with the driver between openings); the test backend's
// devices keep theirs in the device list, and their pictures show them: the
// controls through a colour balance, each input as a pattern of its own.
//
// Set a device while no capture graph streams from it: a driver refuses to
// change its input while it streams.
#pragma once

#include "platform/dshow/CaptureDevices.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dshow {

struct CaptureControl {
    enum class Kind { Integer, Boolean, Menu };
    std::uint32_t id = 0;
    std::wstring name;
    Kind kind = Kind::Integer;
    std::int32_t minimum = 0, maximum = 0, step = 1, defaultValue = 0;
    std::int32_t value = 0;
    bool readOnly = false;
    // Menu controls: the value each item stands for, and its name.
    std::vector<std::int32_t> itemValues;
    std::vector<std::wstring> itemNames;
};

struct CaptureInput {
    std::wstring name;
    bool tuner = false;
};

// Frequencies in hertz.
struct CaptureTuner {
    std::int64_t low = 0, high = 0, step = 1;
    std::int64_t frequency = 0;
};

// Each is false when the device is not listed or cannot be asked.
bool GetCaptureControls(const std::wstring& devicePath, std::vector<CaptureControl>& controls);
bool SetCaptureControl(const std::wstring& devicePath, std::uint32_t id, std::int32_t value);
// Every raw format (size, rate, pixel format) the device offers, as the
// capture graph can be set to them.
bool GetCaptureFormats(const std::wstring& devicePath, std::vector<CaptureFormat>& formats);
bool GetCaptureInputs(const std::wstring& devicePath, std::vector<CaptureInput>& inputs, int& current);
bool SetCaptureInput(const std::wstring& devicePath, int input);
// False for a device without a tuner.
bool GetCaptureTuner(const std::wstring& devicePath, CaptureTuner& tuner);
bool SetCaptureFrequency(const std::wstring& devicePath, std::int64_t frequency);

// The name of a raw pixel format ("BGRx", "I420"), empty for an unknown one.
std::wstring PixelFormatName(std::int32_t pixelFormat);

} // namespace dshow
