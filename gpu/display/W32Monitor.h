// A monitor listed from the system, with its full-screen output window.
//
// The output window is the stand-in's borderless top-most X window
// "VideoOutput" over the whole monitor, with an invisible pointer; the GPU
// layer presents into it through its own EGL window surface. There is no
// task bar to hide on this platform, and the window never takes the
// keyboard focus, so the main window keeps it.
//
// A resolution switch waits for the new mode at most kModeChangeLimitMs
// after its first 500 ms; the waits go through a replaceable function so
// that tests need not sleep.
#pragma once

#include "gpu/display/Monitor.h"
#include "platform/monitors/Displays.h"

#include <cstdint>
#include <functional>
#include <string>

class W32Monitor : public Monitor {
public:
    static constexpr std::int32_t kModeChangeLimitMs = 5000;
    using ModeWait = std::function<void(std::int32_t milliseconds)>;

    // Lists the device's display modes; when they cannot be listed the
    // monitor offers 640 by 480, 800 by 600 and 1024 by 768.
    W32Monitor(const MonitorInfo& info, const std::wstring& deviceId);
    // Closes a window left open (without restoring a changed mode).
    ~W32Monitor() override;

    bool StartFullScreen(const FullScreenRequest& request) override;
    bool StopFullScreen() override;

    const std::wstring& GetDeviceId() const { return m_deviceId; }
    monitors::NativeWindow GetWindow() const { return m_window; }
    bool IsResolutionChanged() const { return m_resolutionChanged; }

    // Replaces the wait between mode reads (null: the real sleep).
    static void SetModeWait(ModeWait wait);

private:
    void ListResolutions();
    void AddResolution(std::int32_t width, std::int32_t height);
    // Waits until the device's mode has the size; false on a failed read or
    // when the limit passes.
    bool WaitForMode(std::int32_t index, std::uint32_t width, std::uint32_t height);

    std::wstring m_deviceId;
    monitors::NativeWindow m_window = 0;
    bool m_resolutionChanged = false;
    monitors::DisplayMode m_savedMode;
    FullScreenRequest m_lastRequest;
};
