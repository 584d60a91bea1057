// The machine's video inputs, as the camera enumerator lists them. Which
// devices are listed depends on the backend, chosen by name and never
// guessed: SetCaptureBackend, else the environment variable PAVO_CAMERAS,
// else "monitor".
//   "monitor"  the GStreamer device monitor's "Video/Source" devices;
//   "test"     scripted test-pattern devices that tests plug and unplug;
//   "none"     nothing.
// Unplugging and plugging in again are reported per device path as events
// that the camera's capture graph reads when asked (no main loop runs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dshow {

struct CaptureDeviceInfo {
    std::wstring friendlyName;
    std::wstring description;
    std::wstring devicePath;
};

// A capture format as the settings store keeps it: a record of fixed length,
// five little-endian 32-bit fields.
struct CaptureFormat {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pixelFormat = 0; // a GStreamer raw video format number
    std::int32_t rateNumerator = 0;
    std::int32_t rateDenominator = 1;
};
constexpr std::size_t kCaptureFormatSize = 20;

void WriteCaptureFormat(const CaptureFormat& format, std::uint8_t* bytes);
// False for another length, an unknown pixel format, a side outside 1 to
// 8192 or a frame rate not above 0; format is untouched then.
bool ReadCaptureFormat(const std::uint8_t* bytes, std::size_t length, CaptureFormat& format);

enum class CaptureEvent { None, DeviceLost, DeviceBack };

void SetCaptureBackend(const std::string& name);
std::string GetCaptureBackend();

// The devices of the current backend; false when they cannot be listed.
bool ListCaptureDevices(std::vector<CaptureDeviceInfo>& devices);

// The oldest pending event of that device path, None when there is none.
CaptureEvent TakeCaptureEvent(const std::wstring& devicePath);

// The test backend. A device is a videotestsrc of that pattern ("smpte",
// "gradient", ...) offering its size and half its size, in BGRx and I420,
// at 30 frames a second, the full size in BGRx first. It has a webcam's
// controls (brightness, contrast, saturation and hue at their middles, an
// automatic white balance and a power-line frequency menu), the inputs
// "Camera" (the pattern) and "Composite" (blue), and with a tuner the input
// "Television" (snow) too (see CaptureSettings.h). The result is its path.
// PAVO_CAMERAS=test starts with "Test Camera 1" (bars) and "Test Camera 2"
// (a ball, with a tuner), both 320 x 240.
std::wstring AddTestCaptureDevice(const std::wstring& friendlyName, const std::string& pattern, int width, int height,
                                  bool tuner = false);
void UnplugTestCaptureDevice(const std::wstring& devicePath);
void ReplugTestCaptureDevice(const std::wstring& devicePath);
// Forgets every test device and every pending event.
void ClearTestCaptureDevices();

} // namespace dshow
