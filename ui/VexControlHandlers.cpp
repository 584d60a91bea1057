#include "ui/VexControlHandlers.h"

#include "ui/CellParamPanel.h"
#include "ui/PVMaskingControl.h"
#include "ui/PVPlaybackControl.h"
#include "ui/PVSplitterWindow.h"
#include "ui/PVVolumeSlider.h"
#include "ui/PreferencesDialog.h"
#include "ui/VexAudioMonitor.h"
#include "ui/VexBankWidget.h"
#include "ui/VexButton.h"
#include "ui/VexCell.h"
#include "ui/VexDeckPreview.h"
#include "ui/VexEffectLibrary.h"
#include "ui/VexEffectSelect.h"
#include "ui/VexFileBrowser.h"
#include "ui/VexInformationZone.h"
#include "ui/VexMixerSlider.h"
#include "ui/VexPanel.h"
#include "ui/VexProgressBar.h"
#include "ui/VexProgressWheel.h"
#include "ui/VexRotaryButton.h"
#include "ui/VexSourceLibrary.h"
#include "ui/VexSpeedBar.h"
#include "ui/VexStaticBitmap.h"
#include "ui/VexToggleButton.h"
#include "ui/VexTrashButton.h"
#include "ui/VexVisualLibrary.h"
#include "ui/VexVisualLibraryItem.h"

#include <iterator>

const VexControlClass kVexControlClasses[] = {
    {wxCLASSINFO(VexButton), nullptr},
    {wxCLASSINFO(VexDeckPreview), &MakeVexControlHandler<VexDeckPreview>},
    {wxCLASSINFO(VexInformationZone), nullptr},
    {wxCLASSINFO(VexPanel), nullptr},
    {wxCLASSINFO(VexStaticBitmap), &MakeVexControlHandler<VexStaticBitmap>},
    {wxCLASSINFO(VexToggleButton), &MakeVexControlHandler<VexToggleButton>},
    {wxCLASSINFO(PVSplitterWindow), nullptr},
    {wxCLASSINFO(VexMixerSlider), &MakeVexControlHandler<VexMixerSlider>},
    {wxCLASSINFO(VexRotaryButton), &MakeVexControlHandler<VexRotaryButton>},
    {wxCLASSINFO(VexProgressBar), &MakeVexControlHandler<VexProgressBar>},
    {wxCLASSINFO(VexSpeedBar), &MakeVexControlHandler<VexSpeedBar>},
    {wxCLASSINFO(PVVolumeSlider), &MakeVexControlHandler<PVVolumeSlider>},
    {wxCLASSINFO(VexProgressWheel), &MakeVexControlHandler<VexProgressWheel>},
    {wxCLASSINFO(VexCell), &MakeVexControlHandler<VexCell>},
    {wxCLASSINFO(VexTrashButton), &MakeVexControlHandler<VexTrashButton>},
    {wxCLASSINFO(VexAudioMonitor), &MakeVexControlHandler<VexAudioMonitor>},
    {wxCLASSINFO(VexBankWidget), &MakeVexControlHandler<VexBankWidget>},
    {wxCLASSINFO(PVMaskingControl), &MakeVexControlHandler<PVMaskingControl>},
    {wxCLASSINFO(PVPlaybackControl), &MakeVexControlHandler<PVPlaybackControl>},
    {wxCLASSINFO(VexEffectLibrary), nullptr},
    {wxCLASSINFO(VexFileBrowser), nullptr},
    {wxCLASSINFO(VexSourceLibrary), nullptr},
    {wxCLASSINFO(CellParamPanel), nullptr},
    {wxCLASSINFO(VexVisualLibraryItem), &MakeVexControlHandler<VexVisualLibraryItem>},
    {wxCLASSINFO(VexVisualLibrary), nullptr},
    {wxCLASSINFO(VexEffectSelect), nullptr},
    {wxCLASSINFO(PreferencesDialog), nullptr},
};

const int kVexControlClassCount = int(std::size(kVexControlClasses));

void RegisterVexControls()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    for (const VexControlClass& entry : kVexControlClasses)
        if (entry.makeHandler)
            wxXmlResource::Get()->AddHandler(entry.makeHandler());
}
