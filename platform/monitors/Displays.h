// The monitors of the desktop, their display devices and display modes, as
// the monitor service asks for them.
//
// The real system answers from wxDisplay, with each monitor's connector name
// and refresh rate from GDK (XRandR under X). Every monitor is its own display
// device, named after its connector; the device's description is the
// monitor's maker and model where the system knows them, else the connector
// name. With no display at all there are no monitors and enumeration still
// succeeds. Display modes cannot be changed: SetMode always refuses.
//
// Threads: everything runs on the user-interface thread except
// MonitorOfWindow, which the render thread calls at every presentation; it
// reads the monitor rectangles of the last enumeration under a lock and the
// window's position over its own X connection. A handle stands for a
// monitor's place in the enumeration, so handles stay the same from one
// enumeration to the next while the monitors do.
//
// The system is replaceable so that tests can script monitors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace monitors {

// An X11 window id; 0 is none.
using NativeWindow = unsigned long;

struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct DisplayMonitor {
    std::uintptr_t handle = 0;  // never 0 for a listed monitor
    std::wstring deviceName;
    Rect rect;                  // on the desktop
    bool primary = false;
};

struct DisplayDevice {
    std::wstring name;
    std::wstring description;
};

struct DisplayMode {
    std::int32_t x = 0, y = 0;  // the monitor's position on the desktop
    std::uint32_t width = 0, height = 0, bitsPerPixel = 0, refreshRate = 0;
};

class DisplaySystem {
public:
    virtual ~DisplaySystem() = default;
    // Every monitor, in the system's order; false when they cannot be
    // enumerated.
    virtual bool EnumMonitors(std::vector<DisplayMonitor>* monitors) = 0;
    // Display device number `index` (from 0); false past the last one.
    virtual bool GetDisplayDevice(std::uint32_t index, DisplayDevice* device) = 0;
    // The device's current mode; false when no such device is present.
    virtual bool GetCurrentMode(const std::wstring& deviceName, DisplayMode* mode) = 0;
    // The device's display modes in the system's order; false when they
    // cannot be listed.
    virtual bool ListModes(const std::wstring& deviceName, std::vector<DisplayMode>* modes) = 0;
    // Switches the device to the mode's width and height; false when refused.
    virtual bool SetMode(const std::wstring& deviceName, const DisplayMode& mode) = 0;
    // The handle, from the last enumeration, of the monitor that holds most
    // of the window, the primary monitor's when the window lies on none; 0
    // when the window cannot be read or there is no monitor.
    virtual std::uintptr_t MonitorOfWindow(NativeWindow window) = 0;
};

// The current system: the real one unless a replacement is set.
DisplaySystem& GetDisplaySystem();
// Sets a replacement (not owned; null puts the real one back) and returns the
// one it replaces (null for the real one).
DisplaySystem* SetDisplaySystem(DisplaySystem* system);

} // namespace monitors
