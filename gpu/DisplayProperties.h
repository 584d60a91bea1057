// The output a renderer is made for, and where presentation learns whether
// the output window still lies on the renderer's adapter.
#pragma once

#include "core/Singleton.h"
#include "platform/d3d9/Types.h"

#include <cstdint>

struct DisplayProperties {
    std::int32_t width = 0, height = 0;  // the back-buffer size
    bool outputWindow = false;           // the full-screen output window of a monitor
    d3d9::NativeWindow window = 0;       // X11 window id; 0 renders off screen
    std::int32_t exclusive = 0;          // exclusive full screen, 0 or 1
    std::int32_t adapter = 0;            // -1 when no listed monitor holds the window
};

// Answers the adapter of the monitor that holds a window; the monitor
// service installs one. Called on the render thread at every presentation.
// With none installed a window counts as staying on its adapter.
class WindowAdapterLocator : public T_Installable<WindowAdapterLocator> {
public:
    virtual std::int32_t GetAdapterForWindow(d3d9::NativeWindow window) = 0;
};
