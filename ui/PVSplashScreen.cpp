#include "ui/PVSplashScreen.h"

#include "ui/VexSplashScreenWidget.h"

bool PVSplashScreen::Open(const Path& picture)
{
    Close();
    m_widget = new VexSplashScreenWidget;
    return m_widget->Init(picture);
}

void PVSplashScreen::Close()
{
    if (!m_widget)
        return;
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
