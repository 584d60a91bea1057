#include "ui/shell/PVSplashScreen.h"

#include "ui/shell/VexSplashScreenWidget.h"

bool PVSplashScreen::Open(const Path& picture)
{
    Close();
    m_widget = new VexSplashScreenWidget;
    // When start-up fails the toolkit skips the exit handler and deletes the
    // remaining top-level windows itself, long before this object goes at
    // exit: the pointer must not outlive the window.
    m_widget->Bind(wxEVT_DESTROY, &PVSplashScreen::OnWidgetDestroyed, this);
    return m_widget->Init(picture);
}

void PVSplashScreen::OnWidgetDestroyed(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == m_widget)
        m_widget = nullptr;
    event.Skip();
}

void PVSplashScreen::Close()
{
    if (!m_widget)
        return;
    // The deferred deletion below may come after this object has gone.
    m_widget->Unbind(wxEVT_DESTROY, &PVSplashScreen::OnWidgetDestroyed, this);
    // A top-level window goes through wxWidgets' own deferred deletion;
    // hidden, it paints no more meanwhile (at exit its picture may already
    // have gone with the bitmap cache).
    m_widget->Hide();
    m_widget->Destroy();
    m_widget = nullptr;
}

PVSplashScreen::~PVSplashScreen()
{
    Close();
}
