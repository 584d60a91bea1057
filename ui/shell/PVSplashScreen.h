// The splash screen while the program starts: PVApplication opens it before
// the layout is loaded, writes every boot step into its log line, and hides
// it when the main window shows; the main window's close handler closes it.
//
// Contract: user-interface thread.
#pragma once

#include "core/Singleton.h"

class Path;
class VexSplashScreenWidget;
class wxWindowDestroyEvent;

class PVSplashScreen : public T_Singleton<PVSplashScreen> {
public:
    // Creates and shows the window on the picture; true.
    bool Open(const Path& picture);
    // Deletes the window, when there is one.
    void Close();
    // The window, or null before Open, after Close and once the toolkit
    // has deleted the window itself.
    VexSplashScreenWidget* GetWidget() const { return m_widget; }

private:
    friend class T_Singleton<PVSplashScreen>;
    PVSplashScreen() = default;
    ~PVSplashScreen() override;

    void OnWidgetDestroyed(wxWindowDestroyEvent& event);

    VexSplashScreenWidget* m_widget = nullptr;
};
