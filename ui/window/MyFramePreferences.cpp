#include "ui/window/MyFrame.h"

#include "core/FourCC.h"
#include "core/Trace.h"
#include "engine/EngineAdapter.h"
#include "engine/Preferences.h"
#include "gpu/display/MonitorService.h"
#include "sources/ffmpeg/FFMPEGMovieLoader.h"
#include "sources/quicktime/QuicktimeSystem.h"
#include "sources/VisualSourceService.h"
#include "ui/PVApplication.h"
#include "ui/dialogs/PreferencesDialog.h"

#include <wx/xrc/xmlres.h>

void MyFrame::OnPreferences(wxCommandEvent&)
{
    const bool fullScreen = EngineAdapter::GetInstance()->IsFullScreen();
    // Full screen on the only monitor covers the screen the dialog would be on.
    MonitorService* monitors = MonitorService::Get();
    if (fullScreen && monitors && monitors->GetCount() == 1)
        return;

    PreferencesDialog dialog;
    if (!wxXmlResource::Get()->LoadDialog(&dialog, this, "ID_PREFERENCES")) {
        TraceLog(L"The layout has no preferences dialog");
        return;
    }
    dialog.Init(fullScreen);
    dialog.ShowModal();

    // Whatever the answer: what the record now says takes effect at once.
    Preferences* preferences = Preferences::GetInstance();
    const bool brightness = !preferences->GetDisableBrightness();
    for (const char* name : {"ID_BRIGHTNESS_SLIDER", "ID_CONTRAST_SLIDER"})
        if (wxWindow* knob = FindWindow(XRCID(name)))
            knob->Enable(brightness);
    PVApplication::GetInstance()->SetBackground(preferences->GetBackground());
    const bool sound = preferences->GetQtSound();
    QuicktimeService::GetInstance()->SetSoundFlag(sound);
    // With the sound wanted, QuickTime files with sound go to the QuickTime player.
    if (VisualSourceService::GetInstance()->FindHandler(MakeFourCC("FFMG")))
        FFMPEGMovieLoader::SetQuickTimeAudioAllowed(!sound);
}
