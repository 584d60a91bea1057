/*
 * Shows the modal preferences dialog and, once it closes, hands the stored preferences on to the
 * brightness and contrast sliders, the application's background, the QuickTime sound flag and the
 * loaders. When the dialog is not shown, none of them is touched.
 */
#include "ui/window/MyFrame.h"

#include "core/Trace.h"
#include "engine/EngineAdapter.h"
#include "engine/EngineBoot.h"
#include "engine/Preferences.h"
#include "gpu/display/MonitorService.h"
#include "sources/quicktime/QuicktimeSystem.h"
#include "ui/PVApplication.h"
#include "ui/dialogs/PreferencesDialog.h"

#include <wx/xrc/xmlres.h>

void MyFrame::OnPreferences(wxCommandEvent&)
{
    const bool fullScreen = EngineAdapter::GetInstance()->IsFullScreen();
    // Full screen on the only monitor covers the screen the dialog would be on.
    MonitorService* monitors = MonitorService::Get();
    // A missing monitor service does not block the dialog; in full screen only a count of exactly
    // one does.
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
    // The preference is a disable flag, hence the inversion. A slider the layout lacks is skipped.
    const bool brightness = !preferences->GetDisableBrightness();
    for (const char* name : {"ID_BRIGHTNESS_SLIDER", "ID_CONTRAST_SLIDER"})
        if (wxWindow* knob = FindWindow(XRCID(name)))
            knob->Enable(brightness);
    PVApplication::GetInstance()->SetBackground(preferences->GetBackground());
    const bool sound = preferences->GetQtSound();
    QuicktimeService::GetInstance()->SetSoundFlag(sound);
    ApplyLoaderPreferences(sound);
}
