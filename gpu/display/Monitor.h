// A monitor of the desktop as the preferences and the engine see it: its
// listing record, its display modes and its full-screen output window.
//
// Contract: monitors are made by the monitor service at boot and used on
// the user-interface thread; the render thread reads only the adapter index
// (GetAdapter) while the list stays unchanged.
#pragma once

#include "core/SimpleList.h"
#include "core/ValueTypes.h"
#include "gpu/DisplayProperties.h"

#include <cstdint>
#include <string>

struct MonitorInfo {
    std::int32_t adapter = 0;  // the graphics adapter the monitor hangs on
    std::wstring name;         // "%d- %ls": place in the listing (from 1), adapter description
    std::int32_t x = 0, y = 0; // top-left corner on the desktop
    std::int32_t width = 0, height = 0;
    std::int32_t bitsPerPixel = 0, refreshRate = 0;
    bool primary = false;
};

struct FullScreenRequest {
    bool switchResolution = false;
    std::int32_t width = 0, height = 0;
    bool exclusive = false;
};

class Monitor {
public:
    explicit Monitor(const MonitorInfo& info) : m_info(info) {}
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;
    // Deletes the display properties of an open output.
    virtual ~Monitor() { delete m_displayProperties; }

    // Opens the output window; true when it is open.
    virtual bool StartFullScreen(const FullScreenRequest& request) = 0;
    // Closes it; false when the display mode could not be restored (the
    // window then stays open).
    virtual bool StopFullScreen() = 0;

    MonitorInfo GetInfo() const { return m_info; }
    std::int32_t GetAdapter() const { return m_info.adapter; }
    // The display modes, in the order the system gave them, without repeats.
    T_SimpleList<MonitorResolution>& GetResolutions() { return m_resolutions; }
    // The output the renderer is made for while the window is open, else null.
    const DisplayProperties* GetDisplayProperties() const { return m_displayProperties; }

protected:
    MonitorInfo m_info;
    DisplayProperties* m_displayProperties = nullptr;  // owned
    T_SimpleList<MonitorResolution> m_resolutions{true, false};
};
