// Reading back what the X server shows in a window, for the x11 tests.
// Include it last: Xlib's macros (None, Status, ...) clash with other names.
#pragma once

#include <wx/utils.h>
#include <wx/window.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The window's pixel at (x, y) as 0xRRGGBB; 0xDEADBEEF when it cannot be read.
inline unsigned long WindowPixel(Display* display, Window window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xDEADBEEF;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

// The pixel at the window's client point (x, y) as the X server shows it on the screen.
inline unsigned long ShownPixel(wxWindow* window, int x, int y)
{
    const wxPoint screen = window->ClientToScreen(wxPoint(x, y));
    Display* display = wxGetX11Display();
    return WindowPixel(display, DefaultRootWindow(display), screen.x, screen.y);
}
