// A scripted display system: monitors, devices and modes as a test sets
// them, windows placed on monitors by handle, and mode changes that arrive
// after a number of reads.
#pragma once

#include "platform/monitors/Displays.h"

#include <map>
#include <string>
#include <vector>

// Answers display queries from a list of screens that a test fills and alters, and takes the place
// of the current display system from construction to destruction. Enumeration follows the order of
// that list, and windows are looked up in a map of handles. A mode set is recorded and then held
// back; reading the current mode counts up until the change is due, so a slow switch can be played
// without a clock.
class FakeDisplays : public monitors::DisplaySystem {
public:
    struct Screen {
        monitors::DisplayMonitor monitor;
        std::wstring description;
        monitors::DisplayMode mode;
        std::vector<monitors::DisplayMode> modes;
        // Cleared, each flag makes one query fail for this screen alone, while the screen is still
        // enumerated.
        bool modeReadable = true;
        bool modesListable = true;
    };

    // The system in place before is kept and put back by the destructor, so nested instances must
    // end in the reverse order of their creation.
    FakeDisplays() { m_previous = monitors::SetDisplaySystem(this); }
    ~FakeDisplays() override { monitors::SetDisplaySystem(m_previous); }

    // A monitor at (x, y) with its current mode; handles count from 1.
    Screen& Add(const std::wstring& device, const std::wstring& description, int x, int y, unsigned width,
                unsigned height, bool primary)
    {
        Screen s;
        s.monitor.handle = screens.size() + 1;
        s.monitor.deviceName = device;
        s.monitor.rect = {x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
        s.monitor.primary = primary;
        s.description = description;
        // 32 bits per pixel at 60 Hz, and at first the only mode listed.
        s.mode = {x, y, width, height, 32, 60};
        s.modes = {s.mode};
        screens.push_back(s);
        // The reference points into the vector, so another Add can make it invalid; change the
        // screen before adding the next.
        return screens.back();
    }

    bool EnumMonitors(std::vector<monitors::DisplayMonitor>* out) override
    {
        out->clear();
        if (enumFails)
            return false;
        for (const Screen& s : screens)
            out->push_back(s.monitor);
        return true;
    }
    bool GetDisplayDevice(std::uint32_t index, monitors::DisplayDevice* device) override
    {
        if (index >= screens.size())
            return false;
        device->name = screens[index].monitor.deviceName;
        device->description = screens[index].description;
        return true;
    }
    bool GetCurrentMode(const std::wstring& name, monitors::DisplayMode* mode) override
    {
        Screen* s = Find(name);
        if (!s || !s->modeReadable)
            return false;
        ++modeReads;
        // Checked after counting, so the read that reaches the limit already returns the new size.
        // With one read made and a delay of 3, the limit is 4: reads 2 and 3 give the old size,
        // read 4 the new.
        if (pendingAfterReads >= 0 && modeReads >= pendingAfterReads) {
            // Only the size is taken over; position, depth and rate stay.
            s->mode.width = pending.width;
            s->mode.height = pending.height;
            pendingAfterReads = -1;
        }
        *mode = s->mode;
        return true;
    }
    bool ListModes(const std::wstring& name, std::vector<monitors::DisplayMode>* out) override
    {
        Screen* s = Find(name);
        if (!s || !s->modesListable)
            return false;
        *out = s->modes;
        return true;
    }
    bool SetMode(const std::wstring& name, const monitors::DisplayMode& mode) override
    {
        // Recorded before any check, so refused requests are in the list too.
        setModes.push_back(mode);
        Screen* s = Find(name);
        if (!s || refuseModes)
            return false;
        if (applyModesAfterReads < 0)
            return true;  // the switch never shows
        pending = mode;
        pendingAfterReads = modeReads + applyModesAfterReads;
        return true;
    }
    // A window not in the map counts as on the primary monitor; without a primary the answer is 0,
    // which is no screen's handle.
    std::uintptr_t MonitorOfWindow(monitors::NativeWindow window) override
    {
        const auto it = windows.find(window);
        if (it != windows.end())
            return it->second;
        for (const Screen& s : screens)
            if (s.monitor.primary)
                return s.monitor.handle;
        return 0;
    }

    Screen* Find(const std::wstring& name)
    {
        for (Screen& s : screens)
            if (s.monitor.deviceName == name)
                return &s;
        return nullptr;
    }

    std::vector<Screen> screens;
    std::map<monitors::NativeWindow, std::uintptr_t> windows;  // window -> monitor handle
    bool enumFails = false;
    bool refuseModes = false;
    // A mode set shows from the n-th read of the current mode after it;
    // -1: never.
    int applyModesAfterReads = 0;
    std::vector<monitors::DisplayMode> setModes;

private:
    // Counted over all screens and never reset; the limit for a pending mode is set relative to
    // it.
    int modeReads = 0;
    int pendingAfterReads = -1;
    monitors::DisplayMode pending;
    monitors::DisplaySystem* m_previous = nullptr;
};
