/*
 * Opens and closes a full-screen output window on one display, switching the display's resolution
 * first when the request asks for it. StartFullScreen looks the device up in a freshly taken
 * monitor list, sets the mode and waits for it, copies the resulting mode into the monitor info,
 * then creates the window and the display properties. StopFullScreen goes back: saved mode first,
 * then window and properties. The flag m_resolutionChanged links the two, telling that m_savedMode
 * still has to be restored.
 */
#include "gpu/display/W32Monitor.h"

#include "core/Trace.h"
#include "gpu/display/MonitorService.h"
#include "platform/d3d9/Types.h"
#include "platform/monitors/OutputWindow.h"

#include <wx/app.h>
#include <wx/window.h>

#include <chrono>
#include <thread>

namespace {

// DISP_CHANGE_FAILED, the code a refused mode change reports.
constexpr std::uint32_t kModeChangeFailed = 0xFFFFFFFFu;
constexpr std::int32_t kFirstModeWaitMs = 500;
constexpr std::int32_t kModePollMs = 100;

// One wait function shared by all monitors; as a function-local static it is constructed on first
// use, whichever caller comes first.
W32Monitor::ModeWait& Wait()
{
    static W32Monitor::ModeWait wait;
    return wait;
}

void WaitFor(std::int32_t milliseconds)
{
    if (Wait())
        Wait()(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Gives 0 when there is no GUI application or no top window yet; StartFullScreen passes that on to
// CreateOutputWindow as it is.
monitors::NativeWindow MainWindow()
{
    // A console application object has no windows.
    auto* app = dynamic_cast<wxApp*>(wxAppConsole::GetInstance());
    wxWindow* top = app ? app->GetTopWindow() : nullptr;
    return top ? monitors::NativeWindowOf(top) : 0;
}

} // namespace

W32Monitor::W32Monitor(const MonitorInfo& info, const std::wstring& deviceId) : Monitor(info), m_deviceId(deviceId)
{
    ListResolutions();
}

W32Monitor::~W32Monitor()
{
    if (m_window)
        monitors::DestroyOutputWindow(m_window);
}

void W32Monitor::SetModeWait(ModeWait wait)
{
    Wait() = std::move(wait);
}

// Keeps one entry per size, the first one met. Modes that differ only in refresh rate or colour
// depth collapse: 1920 by 1080 at 60 Hz and at 50 Hz give a single resolution.
void W32Monitor::AddResolution(std::int32_t width, std::int32_t height)
{
    IteratorPtr<MonitorResolution> it(m_resolutions.CreateIterator());
    for (; !it->IsDone(); it->Next())
        if (it->Current()->width == width && it->Current()->height == height)
            return;
    auto* resolution = new MonitorResolution;
    resolution->width = width;
    resolution->height = height;
    m_resolutions.Append(resolution);
}

void W32Monitor::ListResolutions()
{
    std::vector<monitors::DisplayMode> modes;
    if (!monitors::GetDisplaySystem().ListModes(m_deviceId, &modes)) {
        TraceLog(L"Error in EnumAdapterModes (to list monitor resolutions), code=0x%08X",
                 static_cast<std::uint32_t>(d3d9::kErrNotAvailable));
        AddResolution(640, 480);
        AddResolution(800, 600);
        AddResolution(1024, 768);
        return;
    }
    for (const monitors::DisplayMode& mode : modes)
        AddResolution(static_cast<std::int32_t>(mode.width), static_cast<std::int32_t>(mode.height));
}

bool W32Monitor::WaitForMode(std::int32_t index, std::uint32_t width, std::uint32_t height)
{
    WaitFor(kFirstModeWaitMs);
    for (std::int32_t waited = 0;; waited += kModePollMs) {
        monitors::DisplayMode mode;
        if (!monitors::GetDisplaySystem().GetCurrentMode(m_deviceId, &mode)) {
            TraceLog(L"Error getting monitor info for monitor id = %d, name = %ls\n", index, m_deviceId);
            return false;
        }
        if (mode.width == width && mode.height == height)
            return true;
        // Only the polling waits are counted, not the first one. The mode is read with waited at
        // 0, 100 and so on up to 5000, so a switch that never happens costs 51 reads and 5500 ms
        // of waiting. The check follows the read, so the last wait is still followed by a read.
        if (waited >= kModeChangeLimitMs) {
            TraceLog(L"Error: the resolution of monitor %ls did not change to %dx%d", m_info.name, width, height);
            return false;
        }
        WaitFor(kModePollMs);
    }
}

bool W32Monitor::StartFullScreen(const FullScreenRequest& request)
{
    TraceLog(L"Starting fullscreen on monitor %ls (DeviceID=\"%ls\")", m_info.name, m_deviceId);
    m_lastRequest = request;
    monitors::DisplaySystem& system = monitors::GetDisplaySystem();

    MonitorList list;
    const int count = list.Take();
    if (count < 0) {
        TraceLog(L"Error listing monitors when starting fullscreen on monitor %ls", m_deviceId);
        return false;
    }
    int found = -1;
    monitors::DisplayMode mode;
    // Stops at the first entry with this device name whose mode can be read. A failed read leaves
    // found at -1, so the start ends below as if the monitor were absent.
    for (int i = 0; i < count && found < 0; ++i) {
        if (list.monitors[i].deviceName != m_deviceId)
            continue;
        if (!system.GetCurrentMode(m_deviceId, &mode)) {
            TraceLog(L"Error getting monitor info for monitor id = %d, name = %ls\n", i + 1, m_deviceId);
            continue;
        }
        found = i;
    }
    if (found < 0) {
        TraceLog(L"The monitor selected for display has been disabled (not found in MonitorList)");
        return false;
    }

    const auto requestedWidth = static_cast<std::uint32_t>(request.width);
    const auto requestedHeight = static_cast<std::uint32_t>(request.height);
    // The mode is switched only for a non-exclusive request that asks for it and differs in size.
    // On a 1920 by 1080 display, a request for 1280 by 720 switches, while one for 1920 by 1080
    // leaves the mode and the flag alone.
    if (!request.exclusive && request.switchResolution &&
        (mode.width != requestedWidth || mode.height != requestedHeight)) {
        m_savedMode = mode;
        // Starts from the current mode so that position, colour depth and refresh rate carry over;
        // only the size is replaced.
        monitors::DisplayMode wanted = mode;
        wanted.width = requestedWidth;
        wanted.height = requestedHeight;
        if (!system.SetMode(m_deviceId, wanted)) {
            TraceLog(L"Error setting monitor resolution (ChangeDisplaySettingsEx), code=0x%08X", kModeChangeFailed);
            return false;
        }
        // Set before the wait, so that if the mode neither arrives nor can be put back,
        // StopFullScreen still knows to restore it.
        m_resolutionChanged = true;
        if (!WaitForMode(found + 1, requestedWidth, requestedHeight)) {
            // The switch did not come through: put the old mode back.
            if (system.SetMode(m_deviceId, m_savedMode))
                m_resolutionChanged = false;
            return false;
        }
        // Read again because everything below, from the monitor info to the window rectangle, must
        // describe the mode now in force, not the one before the switch.
        if (!system.GetCurrentMode(m_deviceId, &mode)) {
            TraceLog(L"Error getting monitor info for monitor id = %d, name = %ls\n", found + 1, m_deviceId);
            return false;
        }
    }

    m_info.x = mode.x;
    m_info.y = mode.y;
    m_info.width = static_cast<std::int32_t>(mode.width);
    m_info.height = static_cast<std::int32_t>(mode.height);
    m_info.bitsPerPixel = static_cast<std::int32_t>(mode.bitsPerPixel);
    m_info.refreshRate = static_cast<std::int32_t>(mode.refreshRate);
    m_info.primary = list.monitors[found].primary;

    // A second start without a stop in between replaces the earlier window, so a monitor holds at
    // most one.
    if (m_window) {
        monitors::DestroyOutputWindow(m_window);
        m_window = 0;
    }
    m_window = monitors::CreateOutputWindow("VideoOutput", mode.x, mode.y, mode.width, mode.height, MainWindow());
    if (!m_window) {
        TraceLog(L"Error opening fullscreen window on %ls", m_info.name);
        return false;
    }

    // The properties carry the requested size, while the window covers the display's mode. Without
    // a switch they can differ: a request for 1280 by 720 on a 1920 by 1080 display gives a 1920
    // by 1080 window and properties of 1280 by 720.
    delete m_displayProperties;
    m_displayProperties = new DisplayProperties;
    m_displayProperties->window = m_window;
    m_displayProperties->width = request.width;
    m_displayProperties->height = request.height;
    m_displayProperties->exclusive = request.exclusive ? 1 : 0;
    MonitorService* service = MonitorService::Get();
    // The adapter is looked up by window, so the window must exist by now; without a monitor
    // service the adapter from the monitor info is used.
    m_displayProperties->adapter = service ? service->GetAdapterForWindow(m_window) : m_info.adapter;
    m_displayProperties->outputWindow = true;
    return true;
}

bool W32Monitor::StopFullScreen()
{
    // The mode goes back first. If that fails, the window, the properties and the flag all stay,
    // so a later call can try again.
    if (m_resolutionChanged) {
        if (!monitors::GetDisplaySystem().SetMode(m_deviceId, m_savedMode)) {
            TraceLog(L"Error setting monitor resolution (ChangeDisplaySettingsEx), code=0x%08X", kModeChangeFailed);
            return false;
        }
        m_resolutionChanged = false;
    }
    if (m_window) {
        monitors::DestroyOutputWindow(m_window);
        m_window = 0;
    }
    // Deleting null does nothing, so stopping a monitor that was never started succeeds.
    delete m_displayProperties;
    m_displayProperties = nullptr;
    return true;
}
