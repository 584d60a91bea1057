/*
 * Answers questions about monitors from wxDisplay and GDK, and lets a caller put another system in
 * its place. EnumMonitors stores a snapshot of the monitors, and MonitorOfWindow compares window
 * rectangles with that snapshot, so it answers 0 until an enumeration has run. The mode queries
 * look the device up afresh by name through IndexOf, which relies on DeviceName giving the same
 * name as the enumeration did. GetDisplaySystem chooses between the replacement and the one real
 * system at each call.
 */
#include "platform/monitors/Displays.h"

#include "platform/monitors/OutputWindow.h"

#include <wx/display.h>
#include <wx/utils.h>

#include <gdk/gdk.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace monitors {
namespace {

std::wstring FromUtf8(const char* text)
{
    return text ? wxString::FromUTF8(text).ToStdWstring() : std::wstring();
}

// GDK lists the monitors in wxDisplay's order (wxDisplay is built on it).
GdkMonitor* GdkMonitorAt(unsigned index)
{
    // Gives null without a display or for an index past the end, so callers must test the result.
    GdkDisplay* display = gdk_display_get_default();
    return display && static_cast<int>(index) < gdk_display_get_n_monitors(display)
               ? gdk_display_get_monitor(display, static_cast<int>(index))
               : nullptr;
}

class WxDisplaySystem final : public DisplaySystem {
public:
    bool EnumMonitors(std::vector<DisplayMonitor>* monitors) override
    {
        monitors->clear();
        std::vector<DisplayMonitor> found;
        // Without a display, wxDisplay would ask GDK of a screen that is not there.
        if (wxGetDisplayInfo().dpy) {
            const unsigned count = wxDisplay::GetCount();
            for (unsigned i = 0; i < count; ++i) {
                const wxDisplay display(i);
                const wxRect r = display.GetGeometry();
                DisplayMonitor m;
                // Counting from 1 keeps 0 free to mean no monitor.
                m.handle = i + 1;
                m.deviceName = DeviceName(i);
                // Right and bottom lie just past the monitor: one 1920 wide at x 1920 has left
                // 1920 and right 3840.
                m.rect = Rect{r.x, r.y, r.x + r.width, r.y + r.height};
                m.primary = display.IsPrimary();
                found.push_back(m);
            }
        }
        {
            // Held only for the copy, so MonitorOfWindow on another thread never waits for the
            // wxDisplay and GDK calls above.
            std::lock_guard<std::mutex> guard(m_lock);
            m_monitors = found;
        }
        *monitors = found;
        return true;
    }

    bool GetDisplayDevice(std::uint32_t index, DisplayDevice* device) override
    {
        if (!wxGetDisplayInfo().dpy || index >= wxDisplay::GetCount())
            return false;
        device->name = DeviceName(index);
        // The name stands as the description unless GDK knows the manufacturer; a model alone does
        // not replace it.
        device->description = device->name;
        if (GdkMonitor* monitor = GdkMonitorAt(index)) {
            std::wstring description = FromUtf8(gdk_monitor_get_manufacturer(monitor));
            const char* model = gdk_monitor_get_model(monitor);
            // Under X11 the model is the connector's name, already the device's.
            if (!description.empty() && model)
                description += L" " + FromUtf8(model);
            if (!description.empty())
                device->description = description;
        }
        return true;
    }

    bool GetCurrentMode(const std::wstring& deviceName, DisplayMode* mode) override
    {
        const int index = IndexOf(deviceName);
        if (index < 0)
            return false;
        const wxDisplay display(static_cast<unsigned>(index));
        const wxRect r = display.GetGeometry();
        mode->x = r.x;
        mode->y = r.y;
        mode->width = static_cast<std::uint32_t>(r.width);
        mode->height = static_cast<std::uint32_t>(r.height);
        // The depth is asked of the display as a whole, not of this monitor.
        mode->bitsPerPixel = static_cast<std::uint32_t>(std::max(wxDisplayDepth(), 0));
        // Adding 500 rounds to the nearest hertz: 59940 becomes 60440 and then 60. The rate is 0
        // when GDK has no such monitor.
        GdkMonitor* monitor = GdkMonitorAt(static_cast<unsigned>(index));
        // GDK gives milli-hertz.
        mode->refreshRate = monitor ? static_cast<std::uint32_t>((gdk_monitor_get_refresh_rate(monitor) + 500) / 1000) : 0;
        return true;
    }

    bool ListModes(const std::wstring& deviceName, std::vector<DisplayMode>* modes) override
    {
        modes->clear();
        const int index = IndexOf(deviceName);
        if (index < 0)
            return false;
        const wxDisplay display(static_cast<unsigned>(index));
        const wxArrayVideoModes found = display.GetModes();
        for (size_t i = 0; i < found.size(); ++i) {
            DisplayMode mode;
            // Negative values become 0 here, since the cast to unsigned would turn them into huge
            // numbers. The position of a listed mode stays 0, 0.
            mode.width = static_cast<std::uint32_t>(std::max(found[i].w, 0));
            mode.height = static_cast<std::uint32_t>(std::max(found[i].h, 0));
            mode.bitsPerPixel = static_cast<std::uint32_t>(std::max(found[i].bpp, 0));
            mode.refreshRate = static_cast<std::uint32_t>(std::max(found[i].refresh, 0));
            modes->push_back(mode);
        }
        // A display that lists nothing cannot tell its modes.
        return !modes->empty();
    }

    bool SetMode(const std::wstring&, const DisplayMode&) override { return false; }

    std::uintptr_t MonitorOfWindow(NativeWindow window) override
    {
        Rect w;
        // Asked before taking the lock, so that a slow X server does not hold up an enumeration.
        if (!GetWindowRect(window, &w))
            return 0;
        std::lock_guard<std::mutex> guard(m_lock);
        const DisplayMonitor* best = nullptr;
        const DisplayMonitor* primary = nullptr;
        long long bestArea = 0;
        for (const DisplayMonitor& m : m_monitors) {
            if (m.primary && !primary)
                primary = &m;
            const long long width = std::min(w.right, m.rect.right) - std::max(w.left, m.rect.left);
            const long long height = std::min(w.bottom, m.rect.bottom) - std::max(w.top, m.rect.top);
            // Both sides must be positive, because two negative ones would multiply to a positive
            // area. A window 100 high from x 1800 to 2200 covers 12000 of a monitor ending at 1920
            // and 28000 of the next, so the next wins. Equal areas go to the monitor listed first.
            if (width > 0 && height > 0 && width * height > bestArea) {
                bestArea = width * height;
                best = &m;
            }
        }
        // A window on no monitor gets the primary one, or the first listed when none is marked
        // primary.
        if (!best)
            best = primary ? primary : (m_monitors.empty() ? nullptr : &m_monitors.front());
        return best ? best->handle : 0;
    }

private:
    static std::wstring DeviceName(unsigned index)
    {
        GdkMonitor* monitor = GdkMonitorAt(index);
        const char* model = monitor ? gdk_monitor_get_model(monitor) : nullptr;
        if (model && *model)
            return FromUtf8(model);
        // Numbered from 1, so index 0 without a model becomes DISPLAY1.
        return L"DISPLAY" + std::to_wstring(index + 1);
    }

    // When two monitors share a name, the first one is found. Gives -1 for an unknown name or with
    // no display.
    static int IndexOf(const std::wstring& deviceName)
    {
        if (!wxGetDisplayInfo().dpy)
            return -1;
        const unsigned count = wxDisplay::GetCount();
        for (unsigned i = 0; i < count; ++i)
            if (DeviceName(i) == deviceName)
                return static_cast<int>(i);
        return -1;
    }

    // The monitors of the last enumeration, for MonitorOfWindow.
    std::mutex m_lock;
    std::vector<DisplayMonitor> m_monitors;
};

WxDisplaySystem& RealSystem()
{
    // Built on the first call that needs it; the language makes this initialization happen once
    // even if threads race to it.
    static WxDisplaySystem system;
    return system;
}

// Null selects the real system. Atomic because GetDisplaySystem may run on another thread than the
// one that swaps it; a replacement must outlive every use of the reference handed out.
std::atomic<DisplaySystem*> g_replacement{nullptr};

} // namespace

DisplaySystem& GetDisplaySystem()
{
    DisplaySystem* replacement = g_replacement.load();
    return replacement ? *replacement : RealSystem();
}

DisplaySystem* SetDisplaySystem(DisplaySystem* system)
{
    // Swaps and reads in one step, so the result can be passed back later to restore what was
    // there.
    return g_replacement.exchange(system);
}

} // namespace monitors
