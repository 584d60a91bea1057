/*
 * Lists the desktop's monitors and tells on which monitor and adapter a window lies. ListMonitors
 * takes a MonitorList snapshot, appends a W32Monitor for each usable entry and records its system
 * handle in m_byHandle, where FindMonitorForWindow later looks it up. The pointers in m_byHandle
 * are borrowed from the list, so the two must be filled and emptied together. The two small
 * classes at the top forward the GPU layer's questions to whichever service is installed at the
 * time of the call.
 */
#include "gpu/display/MonitorService.h"

#include "core/Trace.h"
#include "gpu/GPULevelService.h"
#include "gpu/display/W32Monitor.h"
#include "platform/monitors/OutputWindow.h"

#include <wx/window.h>

#include <vector>

namespace {

std::wstring Cut(const std::wstring& text)
{
    return text.size() > MonitorList::kMaxText ? text.substr(0, MonitorList::kMaxText) : text;
}

// The GPU layer's two questions, answered through the installed service.
class ServiceAdapterLocator final : public WindowAdapterLocator {
public:
    std::int32_t GetAdapterForWindow(d3d9::NativeWindow window) override
    {
        // Looked up at each call, not stored, so the answer is simply -1 while no service is
        // installed.
        MonitorService* service = MonitorService::Get();
        return service ? service->GetAdapterForWindow(window) : -1;
    }
};

class ServiceDisplayPropertiesSource final : public WindowDisplayPropertiesSource {
public:
    DisplayProperties* GetDisplayProperties(wxWindow* window) override
    {
        MonitorService* service = MonitorService::Get();
        return service ? service->GetDisplayProperties(window) : nullptr;
    }
};

} // namespace

int MonitorList::Take()
{
    // Reset before the system is asked, so a failed call leaves an empty snapshot and not the
    // previous one.
    count = 0;
    monitors::DisplaySystem& system = monitors::GetDisplaySystem();
    std::vector<monitors::DisplayMonitor> found;
    if (!system.EnumMonitors(&found))
        return -1;
    for (const monitors::DisplayMonitor& m : found) {
        // Monitors beyond the fourth are left out without an error.
        if (count == kMaxMonitors)
            break;
        Entry& e = monitors[count++];
        e.handle = m.handle;
        e.description.clear();
        e.deviceName = Cut(m.deviceName);
        e.rect = m.rect;
        e.primary = m.primary;
    }
    monitors::DisplayDevice device;
    // Stops at the first index the system refuses, or after 256 devices. Devices are matched to
    // monitors by name; a monitor without a match keeps an empty description.
    for (std::uint32_t n = 0; n < 256 && system.GetDisplayDevice(n, &device); ++n)
        for (int i = 0; i < count; ++i)
            if (monitors[i].deviceName == device.name)
                monitors[i].description = Cut(device.description);
    return count;
}

Monitor* MonitorService::FindMonitorByName(const std::wstring& name)
{
    IteratorPtr<Monitor> it(CreateIterator());
    // The name includes the place in the listing, so a stored name stops matching when the
    // monitors change order, and the first monitor is returned instead.
    for (; !it->IsDone(); it->Next())
        if (it->Current()->GetInfo().name == name)
            return it->Current();
    return GetFirst();
}

Monitor* MonitorService::FindMonitorForWindow(monitors::NativeWindow window)
{
    const std::uintptr_t handle = monitors::GetDisplaySystem().MonitorOfWindow(window);
    if (!handle)
        return nullptr;
    for (const auto& [h, monitor] : m_byHandle)
        if (h == handle)
            return monitor;
    return nullptr;
}

std::int32_t MonitorService::GetAdapterForWindow(monitors::NativeWindow window)
{
    Monitor* monitor = FindMonitorForWindow(window);
    return monitor ? monitor->GetAdapter() : -1;
}

bool W32MonitorService::ListMonitors()
{
    MonitorList list;
    const int count = list.Take();
    // Only a negative count is a failure; a count of 0 succeeds with an empty list.
    if (count < 0) {
        TraceLog(L"Error initializing monitor list");
        return false;
    }
    TraceLog(L"Listing monitors");
    monitors::DisplaySystem& system = monitors::GetDisplaySystem();
    for (int i = 0; i < count; ++i) {
        const MonitorList::Entry& entry = list.monitors[i];
        monitors::DisplayMode mode;
        if (!system.GetCurrentMode(entry.deviceName, &mode)) {
            TraceLog(L"Error getting monitor info for monitor id = %d, name = %ls\n", i + 1, entry.deviceName);
            continue;
        }
        MonitorInfo info;
        // Each monitor has an adapter of its own, in listing order.
        info.adapter = GetCount();
        // The number in the name follows the snapshot, while the adapter counts only monitors
        // already appended. If the second of three has no current mode and is skipped, the third
        // is named "3- ..." but gets adapter 1.
        info.name = Cut(FormatWideString(L"%d- %ls", i + 1, entry.description));
        info.x = mode.x;
        info.y = mode.y;
        info.width = static_cast<std::int32_t>(mode.width);
        info.height = static_cast<std::int32_t>(mode.height);
        info.bitsPerPixel = static_cast<std::int32_t>(mode.bitsPerPixel);
        info.refreshRate = static_cast<std::int32_t>(mode.refreshRate);
        info.primary = entry.primary;
        TraceLog(L"   %ls (DeviceID: %ls)", info.name, entry.deviceName);
        auto* monitor = new W32Monitor(info, entry.deviceName);
        Append(monitor);
        m_byHandle.emplace_back(entry.handle, monitor);
    }
    return true;
}

bool W32MonitorService::RefreshMonitors()
{
    // Emptied before the monitors are deleted, so that no handle is left pointing at a deleted
    // one.
    m_byHandle.clear();
    Clear(false);
    return ListMonitors();
}

DisplayProperties* W32MonitorService::GetDisplayProperties(wxWindow* window)
{
    // A null window gives default properties, not null, so the caller has an object to delete
    // either way.
    auto* properties = new DisplayProperties;
    if (!window)
        return properties;
    const wxSize size = window->GetSize();
    properties->width = size.x;
    properties->height = size.y;
    properties->window = monitors::NativeWindowOf(window);
    properties->exclusive = 0;
    // Needs the native window stored just above; the adapter is -1 when the window's monitor is
    // not listed.
    properties->adapter = GetAdapterForWindow(properties->window);
    properties->outputWindow = false;
    return properties;
}

void InstallW32MonitorService()
{
    MonitorService::Install(new W32MonitorService);
    WindowAdapterLocator::Install(new ServiceAdapterLocator);
    WindowDisplayPropertiesSource::Install(new ServiceDisplayPropertiesSource);
}

void UninstallMonitorService()
{
    // Reverse order of installation: the two forwarders go before the service they ask.
    WindowDisplayPropertiesSource::Uninstall();
    WindowAdapterLocator::Uninstall();
    MonitorService::Uninstall();
}
