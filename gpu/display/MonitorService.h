// The installed list of the desktop's monitors, in the system's order, and
// what the GPU layer asks about windows and monitors: on which monitor and
// adapter a window lies, and the output a renderer is made for.
//
// Contract: the list is filled on the user-interface thread (ListMonitors at
// boot) and not changed while the engine runs; the render thread then calls
// GetAdapterForWindow at every presentation, which allocates nothing.
// InstallW32MonitorService also installs the window adapter locator and the
// display properties source of the GPU layer, which answer through the
// installed service.
#pragma once

#include "core/SimpleList.h"
#include "core/Singleton.h"
#include "gpu/DisplayProperties.h"
#include "gpu/display/Monitor.h"
#include "platform/monitors/Displays.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class wxWindow;

// A snapshot of at most four monitors of the system.
struct MonitorList {
    static constexpr int kMaxMonitors = 4;
    static constexpr std::size_t kMaxText = 255;
    struct Entry {
        std::uintptr_t handle = 0;
        std::wstring description;  // of the display adapter; empty until found
        std::wstring deviceName;
        monitors::Rect rect;
        bool primary = false;  // the system's own flag
    };

    // The number of monitors recorded, or -1 when the system cannot list them.
    int Take();

    int count = 0;
    Entry monitors[kMaxMonitors];
};

class MonitorService : public T_Installable<MonitorService>, public T_SimpleList<Monitor> {
public:
    MonitorService() : T_SimpleList<Monitor>(true, false) {}

    // Appends a monitor for every one the system reports; false only when
    // the system cannot list them.
    virtual bool ListMonitors() = 0;
    // Deletes every monitor, then lists them again.
    virtual bool RefreshMonitors() = 0;
    // New display properties for rendering into the window (the caller
    // deletes them): its outer size, its X window, its adapter, windowed.
    virtual DisplayProperties* GetDisplayProperties(wxWindow* window) = 0;

    // The first monitor of exactly that name, else the first monitor; null
    // for an empty list.
    Monitor* FindMonitorByName(const std::wstring& name);
    // The listed monitor the system puts the window on (the primary one for
    // a window on none); null when no listed monitor is that one.
    Monitor* FindMonitorForWindow(monitors::NativeWindow window);
    // FindMonitorForWindow's adapter, or -1.
    std::int32_t GetAdapterForWindow(monitors::NativeWindow window);

protected:
    // Which listed monitor each monitor handle of the system stands for,
    // filled when the monitors are listed.
    std::vector<std::pair<std::uintptr_t, Monitor*>> m_byHandle;
};

class W32MonitorService : public MonitorService {
public:
    bool ListMonitors() override;
    bool RefreshMonitors() override;
    DisplayProperties* GetDisplayProperties(wxWindow* window) override;
};

// Installs a W32MonitorService with an empty list, with the GPU layer's
// window adapter locator and display properties source over it.
void InstallW32MonitorService();
// Uninstalls the three.
void UninstallMonitorService();
