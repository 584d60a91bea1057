// The shell family: the wxWidgets application that boots the program, the
// start-up window and the unattended run. It uses the top of ui/ (the
// application object); the boot also makes the main window of ui/window.

// The wxWidgets application object: it installs the platform services,
// creates the application object and has it boot, and takes everything down
// again in a fixed order at exit. It also feeds the key events that no window
// handled to the keyboard controller source, and routes the toolkit's idle
// walk through the application object.
//
// Contract: user-interface thread.
#pragma once

#include "ui/PVApplication.h"

#include <wx/app.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class wxLog;
class wxWindow;

// What the program and its tests choose at boot.
struct BootOptions {
    // The log target of wxWidgets, owned by it once installed; a ToolkitLog
    // (the program's log, core/ToolkitLog.h) when null.
    std::function<wxLog*()> logTarget;
    // The folder that the alias "res" names.
    std::wstring resourceFolder = L"bin:";
    // Makes the main window; BootApp makes a MyFrame from the layout when
    // none is given. Without a window start-up fails.
    PVApplication::ViewFactory views;
};

class AbstractBootApp : public wxApp {
public:
    AbstractBootApp();

    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    // A key that the loaded mapping plays goes to the keyboard source before
    // any window sees it, wherever the focus is in the program's windows, so
    // that no toolkit binding acts on it (the menu-bar key, buttons, lists,
    // type-to-find). Left to the toolkit: keys nobody mapped, Escape (which
    // leaves full screen and closes menus), keys with a modifier, typed
    // text, and the keys of a dialog or of an open menu. The release of a
    // key the mapping heard pressed goes to the mapping wherever it comes.
    // A menu opening lets go of the held keys (ReleaseHeldKeys).
    int FilterEvent(wxEvent& event) override;
    // Leaving the program lets go of every held key.
    void OnActivateApp(wxActivateEvent& event);

    // The one rule for held keys: every press that reached the keyboard
    // source gets its release. A release is paired with its press by the
    // physical key (the X key code), not by the name the key has now, which
    // for the keypad follows Num Lock. Whatever takes the keyboard from the
    // program's windows calls this as it does (a menu opening; once BootApp
    // has started, another window's toolkit grab: a popup, a modal dialog, a
    // drag; leaving for another application): the releases would go there,
    // so the keys the source heard are released here, and every held key is
    // forgotten.
    void ReleaseHeldKeys();

    // The application object's idle walk of the window; false without one.
    bool SendIdleEvents(wxWindow* window, wxIdleEvent& event);
    bool ProcessIdle() override;

    // The key codes of the held keys, in the order they went down.
    std::vector<std::int32_t> GetHeldKeys() const;

    // Whether the window is a text-entry control (whose keys are typed text).
    static bool IsTextControl(const wxWindow* window);

protected:
    // Whether the window with the keyboard focus is a text-entry control.
    virtual bool TextControlHasFocus();

private:
    struct HeldKey {
        // The X key code, 0 for a key event the toolkit did not make.
        std::uint32_t physical;
        std::int32_t code;
        // The name the key had as it went down, and whether the keyboard
        // source heard that press.
        std::wstring name;
        bool heard;
    };
    void OnChar(wxKeyEvent& event);
    // Whether a press of the key may reach the keyboard source: not typed
    // text, no Shift, Control or Meta, not in a dialog nor an open menu.
    bool ReachesKeyboard(const wxKeyEvent& event);
    // Whether the key event is one FilterEvent keeps for the mapping.
    bool IsPlayedKey(const wxKeyEvent& event);
    std::vector<HeldKey>::iterator FindHeld(const wxKeyEvent& event);

    std::vector<HeldKey> m_heldKeys;

    wxDECLARE_EVENT_TABLE();
};

class BootApp : public AbstractBootApp {
public:
    BootApp();
    explicit BootApp(BootOptions options);
    ~BootApp() override;

    bool OnInit() override;
    int OnExit() override;

    // OnInit's work over the given command line (the program's path first).
    bool Start(const std::vector<std::wstring>& arguments);

protected:
    // Creates and installs the application object (step 2 of start-up).
    virtual PVApplication* CreateApplication();

private:
    BootOptions m_options;
    // Whether Start has had the toolkit's grabs release the held keys.
    bool m_watchingGrabs = false;
};
