// Monitors for the engine's output choice without a display system: a
// monitor service holding as many fake monitors as a test asks for, each
// opening a full-screen "output window" that renders off screen (window 0)
// and noting what it was asked. Windowed output gets the display properties
// of the window's size as the test sets them. Under an X server a test may
// have them open the real output window instead, at the monitor's place
// with the output's size, into which the engine then renders.
//
//     FakeOutputMonitors monitors(2);          // installed as the service
//     monitors.At(1)->failStart = true;
//     FakeOutputMonitors shown(1, FakeOutputMonitors::kRealWindows);
#pragma once

#include "gpu/display/Monitor.h"
#include "gpu/display/MonitorService.h"
#include "platform/monitors/OutputWindow.h"

#include <string>
#include <vector>

class FakeOutputMonitor : public Monitor {
public:
    explicit FakeOutputMonitor(const MonitorInfo& info) : Monitor(info) {}

    bool StartFullScreen(const FullScreenRequest& request) override
    {
        requests.push_back(request);
        if (failStart)
            return false;
        delete m_displayProperties;
        m_displayProperties = new DisplayProperties;
        m_displayProperties->width = request.width;
        m_displayProperties->height = request.height;
        m_displayProperties->outputWindow = true;
        m_displayProperties->window = 0;
        if (realWindow) {
            CloseWindow();
            window = monitors::CreateOutputWindow("VideoOutput", m_info.x, m_info.y,
                                                  static_cast<std::uint32_t>(request.width),
                                                  static_cast<std::uint32_t>(request.height), 0);
            m_displayProperties->window = window;
        }
        m_displayProperties->exclusive = request.exclusive ? 1 : 0;
        m_displayProperties->adapter = m_info.adapter;
        return true;
    }
    bool StopFullScreen() override
    {
        ++stops;
        CloseWindow();
        delete m_displayProperties;
        m_displayProperties = nullptr;
        return true;
    }
    ~FakeOutputMonitor() override { CloseWindow(); }
    bool IsOpen() const { return m_displayProperties != nullptr; }

    bool realWindow = false;
    monitors::NativeWindow window = 0; // the real output window while open
    bool failStart = false;
    std::vector<FullScreenRequest> requests;
    int stops = 0;

private:
    void CloseWindow()
    {
        if (window)
            monitors::DestroyOutputWindow(window);
        window = 0;
    }
};

class FakeOutputMonitorService : public MonitorService {
public:
    bool ListMonitors() override { return true; }
    bool RefreshMonitors() override { return true; }
    DisplayProperties* GetDisplayProperties(wxWindow* window) override
    {
        windowsAsked.push_back(window);
        auto* properties = new DisplayProperties;
        properties->width = windowSize.width;
        properties->height = windowSize.height;
        properties->outputWindow = true;  // the engine must clear it
        return properties;
    }

    IntSize windowSize{160, 120};
    std::vector<wxWindow*> windowsAsked;
};

// Installs a service with count monitors named "1- Fake 1", "2- Fake 2"...,
// side by side, and uninstalls it at the end of the scope.
class FakeOutputMonitors {
public:
    enum Windows { kOffScreen, kRealWindows };

    explicit FakeOutputMonitors(int count, Windows windows = kOffScreen)
    {
        service = new FakeOutputMonitorService;
        for (int i = 0; i < count; ++i) {
            MonitorInfo info;
            info.name = std::to_wstring(i + 1) + L"- Fake " + std::to_wstring(i + 1);
            info.x = 640 * i;
            info.width = 640;
            info.height = 480;
            info.primary = i == 0;
            auto* monitor = new FakeOutputMonitor(info);
            monitor->realWindow = windows == kRealWindows;
            service->Append(monitor);
        }
        MonitorService::Install(service);
    }
    FakeOutputMonitors(const FakeOutputMonitors&) = delete;
    FakeOutputMonitors& operator=(const FakeOutputMonitors&) = delete;
    ~FakeOutputMonitors() { MonitorService::Uninstall(); }

    FakeOutputMonitor* At(int index)
    {
        IteratorPtr<Monitor> it(service->CreateIterator());
        for (int i = 0; !it->IsDone(); it->Next(), ++i)
            if (i == index)
                return static_cast<FakeOutputMonitor*>(it->Current());
        return nullptr;
    }

    FakeOutputMonitorService* service;  // owned by the service slot
};
