// The interface of the one application object of the process. The platform
// layer and the players reach the application only through it: the start-up
// and exit sequence initialises it and has it install and uninstall its
// services, worker threads wake the user-interface thread and have it run
// pending work, and the wx application forwards its idle handling to it.
//
// Constructing it starts the program clock: program time 0 is the moment the
// application object is created. It is reached through ApplicationBase::Get()
// once installed.
//
// Idle forwarding: wxWidgets 3.2 walks the windows from wxApp::ProcessIdle. The
// wx application overrides ProcessIdle, runs wxAppConsole::ProcessIdle for its
// own idle event, and hands every top-level window (skipping those pending
// deletion) with one wxIdleEvent to SendIdleEvents below; more idle time is
// wanted when any of them returns true.
#pragma once

#include "core/Singleton.h"

#include <string>

class wxFrame;
class wxIdleEvent;
class wxWindow;

class ApplicationBase : public T_Installable<ApplicationBase> {
public:
    ApplicationBase();

    // The command line; false ends start-up.
    virtual bool Init(int argc, wchar_t** argv) = 0;
    // The application's own services, after the platform services; false ends
    // start-up.
    virtual bool InstallServices() = 0;
    // After a failed start-up and at exit.
    virtual void Terminate() = 0;
    virtual void UninstallServices() = 0;
    // The main window, or null before it exists.
    virtual wxFrame* GetFrame() = 0;
    virtual void OpenFile(const std::wstring& path) = 0;
    // Wakes the user-interface thread; any thread, never waits.
    virtual void PostWakeUp() = 0;
    // Runs pending work when called on the user-interface thread; elsewhere it
    // does nothing and returns false.
    virtual bool ProcessMainThreadWork() = 0;

    // The product's title, with its version when asked; empty here.
    virtual std::wstring GetTitle(bool withVersion);
    virtual int GetMajorVersion() { return 0; }
    virtual int GetMinorVersion() { return 0; }
    virtual const char* GetBuildString() { return "0"; }

    // The idle walk over window and its descendants: the window's internal idle
    // handling, then, when the idle mode sends idle events to this window (all
    // windows, or only those with wxWS_EX_PROCESS_IDLE), the event with the
    // window as its object; then every child in the order of its child list.
    // True when the window or any descendant asked for more idle time.
    // User-interface thread.
    virtual bool SendIdleEvents(wxWindow* window, wxIdleEvent& event);
};
