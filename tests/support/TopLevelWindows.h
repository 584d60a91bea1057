// The top-level windows of an X display told apart by their names, as the
// window tests and the benchmarks that drive the real program find the main
// window and the full-screen output.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>

// The first child of the root window whose name satisfies wanted; 0 without
// one.
inline ::Window FindTopLevelWindow(Display* display, const std::function<bool(const std::string&)>& wanted)
{
    ::Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (wanted(name))
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}
