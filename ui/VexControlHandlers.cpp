/*
 * Ties the program's control classes to wxWidgets' XML layout loader. A constant table pairs the
 * class information of each control with a function that makes its handler, or with null.
 * RegisterVexControls walks that table once and hands a new handler to the global wxXmlResource
 * for each row that has a maker. From then on the loader itself picks the handler whose class name
 * equals the one in the layout node, and that handler creates the control.
 */
#include "ui/VexControlHandlers.h"

#include "ui/panel/CellParamPanel.h"
#include "ui/panel/PVMaskingControl.h"
#include "ui/panel/PVPlaybackControl.h"
#include "ui/window/PVSplitterWindow.h"
#include "ui/controls/PVVolumeSlider.h"
#include "ui/dialogs/PreferencesDialog.h"
#include "ui/controls/VexAudioMonitor.h"
#include "ui/cells/VexBankWidget.h"
#include "ui/controls/VexButton.h"
#include "ui/cells/VexCell.h"
#include "ui/window/VexDeckPreview.h"
#include "ui/browsers/VexEffectLibrary.h"
#include "ui/window/VexEffectSelect.h"
#include "ui/browsers/VexFileBrowser.h"
#include "ui/window/VexInformationZone.h"
#include "ui/controls/VexMixerSlider.h"
#include "ui/window/VexPanel.h"
#include "ui/controls/VexProgressBar.h"
#include "ui/controls/VexProgressWheel.h"
#include "ui/controls/VexRotaryButton.h"
#include "ui/browsers/VexSourceLibrary.h"
#include "ui/controls/VexSpeedBar.h"
#include "ui/controls/VexStaticBitmap.h"
#include "ui/controls/VexToggleButton.h"
#include "ui/cells/VexTrashButton.h"
#include "ui/browsers/VexVisualLibrary.h"
#include "ui/browsers/VexVisualLibraryItem.h"

#include <iterator>

// A row with a maker needs a class whose Create takes parent, id, bitmap, position, size, style
// and name, because the handler template calls it with exactly these. Changing a row's maker to
// null leaves nodes that name the class directly without their handler.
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

// The header declares the array without a bound, so code elsewhere cannot size it and needs this
// count.
const int kVexControlClassCount = int(std::size(kVexControlClasses));

void RegisterVexControls()
{
    static bool registered = false;
    if (registered)
        return;
    // The loader keeps the handlers it is given and takes ownership of them, so a second pass
    // would add another set.
    registered = true;
    // Of the 27 rows 11 have no maker, so 16 handlers are added.
    for (const VexControlClass& entry : kVexControlClasses)
        if (entry.makeHandler)
            wxXmlResource::Get()->AddHandler(entry.makeHandler());
}
