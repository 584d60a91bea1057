// The platform services every other part of the program relies on, installed
// in a fixed order before the application object exists and deleted in a
// fixed order once every singleton is gone. The list lives in the engine's
// library because it names services of the sources and GPU layers that the
// core cannot link.
//
// Contract: user-interface thread, while no other thread of the program runs
// (installation before the application object is made, shutdown after the
// render thread, the players' workers and the device callbacks have ended).
#pragma once

class W32System;
class wxLog;

// Installs the system, COM for the thread, wxWidgets' image handlers, the log
// target (owned by wxWidgets from here on; logging is enabled), the controller
// service as the first singleton, then trace, strings, thread runner, memory,
// files, clock, QuickTime, monitors (empty list, with the GPU layer's window
// locator and display properties source) and blitter, and sets the alias
// "bin" to the executable's folder. Returns the installed system object.
//
// The application passes one that writes to the program's log
// (core/ToolkitLog.h); tools and tests pass one that writes to the standard
// error stream. None shows a box, so that nothing waits on one.
W32System* InstallPlatformServices(wxLog* logTarget);

// Deletes every singleton (newest first), then the resources, monitor,
// blitter, QuickTime, thread-runner, trace, clock, file-system, memory and
// system services in that order, and ends COM for the thread. The string
// service stays installed until the process ends.
void ShutdownPlatformServices();
