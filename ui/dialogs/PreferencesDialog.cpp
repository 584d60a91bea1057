/*
 * Moves the preferences record between Preferences and the dialog's controls. Init finds the
 * controls and fills them from a copy of the record; OnOK takes a fresh copy, overwrites the
 * fields whose controls exist, stores it and saves it. A control the layout lacks stays null and
 * is passed over. The resolution list depends on the chosen monitor and is refilled whenever the
 * user picks another. The controller's contrast goes its own way: it is sent while the slider
 * moves and once more on OK.
 */
#include "ui/dialogs/PreferencesDialog.h"

#include "control/ControlRoom.h"
#include "control/midi/DravonStager.h"
#include "core/files/Path.h"
#include "core/Trace.h"
#include "effects/transitions/TransitionLibrary.h"
#include "engine/Preferences.h"
#include "gpu/GPULevelService.h"
#include "gpu/display/MonitorService.h"
#include "ui/Dialogs.h"
#include "ui/PVApplication.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cwchar>

wxIMPLEMENT_DYNAMIC_CLASS(PreferencesDialog, wxDialog);

wxBEGIN_EVENT_TABLE(PreferencesDialog, wxDialog)
    EVT_BUTTON(wxID_OK, PreferencesDialog::OnOK)
    EVT_BUTTON(XRCID("ID_PREFS_BGSELECT"), PreferencesDialog::OnSelectBackground)
    EVT_CHOICE(XRCID("ID_PREFS_MONITORS"), PreferencesDialog::OnMonitorChosen)
    EVT_COMMAND_SCROLL(XRCID("ID_PREFS_LCDCONTRAST"), PreferencesDialog::OnLcdContrast)
wxEND_EVENT_TABLE()

namespace {

// The controller's own service, null while no controller is connected.
DravonStager* Stager()
{
    ControlRoom* room = ControlRoom::PeekInstance();
    return room ? room->GetStager() : nullptr;
}

wxString SizeText(std::int32_t width, std::int32_t height)
{
    // Uses the same ToString as the entries of the resolution list, so that SelectText can find a
    // stored size by exact text.
    return wxString(MonitorResolution{width, height}.ToString());
}

// Selects the entry of exactly that text; false when there is none.
bool SelectText(wxChoice* choice, const wxString& text)
{
    const int index = choice->FindString(text, true);
    if (index == wxNOT_FOUND)
        return false;
    choice->SetSelection(index);
    return true;
}

// "Monitor 1: screen (1920x1080)" for the monitor listed as "1- screen"; a
// name of another form stands as it is, before the size.
wxString MonitorLabel(const MonitorInfo& info)
{
    const std::wstring& name = info.name;
    const std::size_t dash = name.find(L"- ");
    // For "1- screen" the dash is at 1, the part before it is all digits, and the place starts at
    // 3, after "- ". The test for a dash above 0 is needed because all_of is true for an empty
    // range: "- screen" would otherwise count as numbered.
    const bool numbered = dash != std::wstring::npos && dash > 0 &&
                          std::all_of(name.begin(), name.begin() + std::ptrdiff_t(dash), [](wchar_t c) {
                              return c >= L'0' && c <= L'9';
                          });
    const wxString place = numbered ? wxString("Monitor ") + wxString(name.substr(0, dash)) + ": " +
                                          wxString(name.substr(dash + 2))
                                    : wxString(name);
    return wxString::Format("%s (%s)", place, SizeText(info.width, info.height));
}

void EnableControl(wxWindow* window, bool enable)
{
    if (window)
        window->Enable(enable);
}

} // namespace

void PreferencesDialog::Init(bool fullScreen)
{
    // Means that the slider has not been moved since Init; OnOK then sends no contrast.
    m_lcdContrast = -1;
    FindControls();

    const PreferencesData data = Preferences::GetInstance()->GetData();

    if (m_background)
        m_background->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
            // Runs for the user's own edits. ShowBackground writes with ChangeValue, which sends
            // no text event, and therefore sets the tooltip itself.
            m_background->SetToolTip(m_background->GetValue());
            event.Skip();
        });
    if (m_monitors) {
        m_monitors->Clear();
        m_monitorNames.clear();
        if (MonitorService* service = MonitorService::Get()) {
            IteratorPtr<Monitor> it(service->CreateIterator());
            for (; !it->IsDone(); it->Next()) {
                m_monitors->Append(MonitorLabel(it->Current()->GetInfo()));
                // Appended in step with the labels, so that a selection index also finds the name.
                // The label is reworded for display and could not be looked up as a monitor name.
                m_monitorNames.push_back(it->Current()->GetInfo().name);
            }
        }
        // When the stored monitor is not in the list, the last entry is selected instead: index 2
        // of three.
        const auto chosen = std::find(m_monitorNames.begin(), m_monitorNames.end(), data.selectedMonitor);
        if (chosen != m_monitorNames.end())
            m_monitors->SetSelection(int(chosen - m_monitorNames.begin()));
        else if (m_monitors->GetCount() > 0)
            m_monitors->SetSelection(int(m_monitors->GetCount()) - 1);
    }
    // Has to follow the selection above, since it lists the modes of the chosen monitor.
    // SetSelection sends no choice event, so OnMonitorChosen does not do this on its own.
    FillResolutions();

    // The three controls are only disabled after filling, not cleared: OnOK still reads their
    // values.
    if (fullScreen) {
        EnableControl(m_monitors, false);
        EnableControl(m_resolutions, false);
        EnableControl(m_exclusive, false);
    }

    ShowBackground(wxString(data.background));
    if (m_beatCount)
        m_beatCount->SetValue(data.beatCount);
    if (m_slideshowTime)
        m_slideshowTime->SetValue(data.slideshowTime);
    const std::pair<wxCheckBox*, bool> boxes[] = {{m_exclusive, data.exclusiveMode},
                                                  {m_disableBrightness, data.disableBrightness},
                                                  {m_copyOnA, data.maskOnA},
                                                  {m_qtSound, data.qtSound}};
    for (const auto& [box, value] : boxes)
        if (box)
            box->SetValue(value);

    if (m_gpuLevel) {
        const GPULevelService* level = GPULevelService::GetInstance();
        // Level 0 is shown as a number only when the service reports full support; any other level
        // is shown as it is.
        m_gpuLevel->SetLabel(level->GetLevel() != 0 || level->IsFullySupported()
                                 ? wxString::Format("%d", int(level->GetLevel()))
                                 : wxString("not fully supported"));
    }

    // The cast truncates, and OnOK divides by 3.0, so the slightly larger factor keeps a float
    // just under a whole step from dropping to the one below. Slider position 2 is stored as about
    // 0.667, which gives 2.07 and shows 2 again. This round trip holds for positions 0 to 29; at
    // 30 it would give 31.
    if (m_previewQuality)
        m_previewQuality->SetValue(int(data.previewQuality * 3.1f));

    // An unticked purge still shows a sensible value to tick it back with.
    const auto showPurge = [](wxCheckBox* box, wxSpinCtrl* spin, std::int32_t value, int fallback) {
        // Zero and negative values both mean no purge. A stored -1 for the timer shows an unticked
        // box beside 15.
        if (box)
            box->SetValue(value > 0);
        if (spin)
            spin->SetValue(value > 0 ? int(value) : fallback);
    };
    showPurge(m_purgeTimerEnable, m_purgeTimer, data.autoPurgeTimer, 15);
    showPurge(m_purgeMemoryEnable, m_purgeMemory, data.autoPurgeMemory, 30);

    FillTransitions(data);
    ShowController(data);
}

void PreferencesDialog::FindControls()
{
    // Deduces the control class from the member passed in. The cast gives null both for a missing
    // control and for one of another class, so either case is logged and the rest of the dialog
    // treats it as absent.
    const auto find = [this]<class T>(T*& control, const char* id) {
        control = wxDynamicCast(FindWindow(XRCID(id)), T);
        if (!control)
            TraceLog(L"The preferences dialog has no control %S", id);
    };
    find(m_background, "ID_PREFS_BACKGROUND");
    find(m_monitors, "ID_PREFS_MONITORS");
    find(m_resolutions, "ID_PREFS_RESOLUTIONS");
    find(m_exclusive, "ID_PREFS_EXCLUSIVE");
    find(m_disableBrightness, "ID_PREFS_DISABLEBRIGHTNESS");
    find(m_copyOnA, "ID_PREFS_COPYONA");
    find(m_beatCount, "ID_PREFS_BEATCOUNT");
    find(m_slideshowTime, "ID_PREFS_SLIDESHOWTIME");
    find(m_gpuLevel, "ID_PREFS_GPULEVEL");
    find(m_previewQuality, "ID_PREFS_PREVIEW_Q");
    find(m_qtSound, "ID_PREFS_QTSOUND");
    find(m_transition2, "ID_PREFS_TRANSITION2");
    find(m_transition3, "ID_PREFS_TRANSITION3");
    find(m_controllerStatus, "ID_PREFS_CTRL_STATUS");
    find(m_controllerFirmware, "ID_PREFS_CTRL_FIRMWARE");
    find(m_lcdContrastSlider, "ID_PREFS_LCDCONTRAST");
    find(m_scratchSensitivity, "ID_PREFS_SCRATCHSENSITIVITY");
    find(m_slideSensitivity, "ID_PREFS_SLIDESENSITIVITY");
    find(m_purgeTimerEnable, "ID_PREFS_PURGE_TIMER_ENABLE");
    find(m_purgeTimer, "ID_PREFS_PURGE_TIMER");
    find(m_purgeMemoryEnable, "ID_PREFS_PURGE_MEMORY_ENABLE");
    find(m_purgeMemory, "ID_PREFS_PURGE_MEMORY");
}

void PreferencesDialog::FillTransitions(const PreferencesData& data)
{
    if (!m_transition2 || !m_transition3)
        return;
    // Emptied first, so that filling again cannot list a transition twice.
    m_transition2->Clear();
    m_transition3->Clear();
    IteratorPtr<TransitionEffect> it(TransitionLibrary::GetInstance()->CreateIterator());
    for (; !it->IsDone(); it->Next()) {
        m_transition2->Append(it->Current()->GetName());
        m_transition3->Append(it->Current()->GetName());
    }
    // The GPU level may have left fewer transitions than the defaults need.
    if (data.transition2.empty() && m_transition2->GetCount() > 2)
        m_transition2->SetSelection(2);
    // The defaults are places in the library's order, not names: the third entry for the one
    // choice and the fourth for the other. Index 3 therefore needs at least four entries.
    if (data.transition3.empty() && m_transition3->GetCount() > 3)
        m_transition3->SetSelection(3);
    if (!data.transition2.empty())
        SelectText(m_transition2, wxString(data.transition2));
    if (!data.transition3.empty())
        SelectText(m_transition3, wxString(data.transition3));
}

void PreferencesDialog::ShowController(const PreferencesData& data)
{
    const DravonStager* stager = Stager();
    if (m_controllerStatus)
        m_controllerStatus->SetLabel(stager ? "connected" : "offline");
    if (m_controllerFirmware)
        m_controllerFirmware->SetLabel(stager ? wxString::Format("%2.2f", double(stager->GetFirmwareVersion()))
                                              : wxString("--"));
    // Without a controller there is nothing to receive the contrast. The two sensitivities below
    // are still filled from the record while disabled, so OnOK writes them back unchanged.
    if (!stager)
        EnableControl(m_lcdContrastSlider, false);
    if (m_scratchSensitivity)
        m_scratchSensitivity->SetValue(data.scratchSensitivity);
    if (m_slideSensitivity)
        m_slideSensitivity->SetValue(data.slideSensitivity);
    EnableControl(m_scratchSensitivity, stager != nullptr);
    EnableControl(m_slideSensitivity, stager != nullptr);
}

void PreferencesDialog::FillResolutions()
{
    MonitorService* service = MonitorService::Get();
    if (!m_resolutions || !service)
        return;
    Monitor* monitor = service->FindMonitorByName(ChosenMonitor());
    // Returns before the list is cleared, so an unknown monitor leaves the entries as they were.
    if (!monitor)
        return;
    m_resolutions->Clear();
    IteratorPtr<MonitorResolution> it(monitor->GetResolutions().CreateIterator());
    for (; !it->IsDone(); it->Next())
        m_resolutions->Append(wxString(it->Current()->ToString()));
    const PreferencesData data = Preferences::GetInstance()->GetData();
    // Tries the stored size, then 800x600, then the first entry. An empty list ends with no
    // selection; OnOK then reads an empty text and keeps the old size.
    if (!SelectText(m_resolutions, SizeText(data.width, data.height)) &&
        !SelectText(m_resolutions, SizeText(800, 600)) && m_resolutions->GetCount() > 0)
        m_resolutions->SetSelection(0);
}

void PreferencesDialog::OnMonitorChosen(wxCommandEvent&)
{
    // The refill selects by the stored size again, so a resolution picked but not yet confirmed is
    // not carried over to the new monitor.
    FillResolutions();
}

std::wstring PreferencesDialog::ChosenMonitor() const
{
    const int index = m_monitors ? m_monitors->GetSelection() : wxNOT_FOUND;
    // The sign is tested before the cast: wxNOT_FOUND is -1 and would become a huge unsigned
    // index. Without a selection the name is empty.
    return index >= 0 && std::size_t(index) < m_monitorNames.size() ? m_monitorNames[std::size_t(index)]
                                                                     : std::wstring();
}

void PreferencesDialog::ShowBackground(const wxString& path)
{
    if (!m_background)
        return;
    m_background->ChangeValue(path);
    // A path longer than the field shows its end: the name of the file or
    // folder, which tells it apart.
    m_background->SetInsertionPointEnd();
    m_background->SetToolTip(path);
}

void PreferencesDialog::OnOK(wxCommandEvent&)
{
    // Starts from the current record, so that fields without a control in this dialog keep their
    // values.
    PreferencesData data = Preferences::GetInstance()->GetData();
    if (m_monitors)
        data.selectedMonitor = ChosenMonitor();
    if (m_exclusive)
        data.exclusiveMode = m_exclusive->GetValue();
    if (m_resolutions) {
        // A text that is no size, or a mode of "0x0", would leave the engine
        // without an output size: the old one is kept.
        int width = 0, height = 0;
        const int read = std::swscanf(m_resolutions->GetStringSelection().wc_str(), L"%dx%d", &width, &height);
        // "1920x1080" reads two numbers and sets both. "1920" reads one and changes only the
        // width. "1920x0" is refused as a whole, and an empty text reads none.
        if (read >= 1 && width >= 1 && (read < 2 || height >= 1)) {
            data.width = width;
            if (read == 2)
                data.height = height;
        }
    }
    if (m_background)
        data.background = m_background->GetValue().ToStdWstring();
    if (m_beatCount)
        data.beatCount = m_beatCount->GetValue();
    if (m_slideshowTime)
        data.slideshowTime = m_slideshowTime->GetValue();
    if (m_previewQuality)
        data.previewQuality = float(m_previewQuality->GetValue() / 3.0);
    if (m_disableBrightness)
        data.disableBrightness = m_disableBrightness->GetValue();
    if (m_copyOnA)
        data.maskOnA = m_copyOnA->GetValue();
    if (m_qtSound)
        data.qtSound = m_qtSound->GetValue();
    if (m_transition2)
        data.transition2 = m_transition2->GetStringSelection().ToStdWstring();
    if (m_transition3)
        data.transition3 = m_transition3->GetStringSelection().ToStdWstring();
    // An unticked box is stored as -1, which Init shows as unticked again. If either control is
    // missing, the old value stays, because half of the pair cannot tell what the user wants. The
    // casts give every return the same type, as the lambda's deduced result requires.
    const auto purge = [](wxCheckBox* box, wxSpinCtrl* spin, std::int32_t old) {
        if (!box || !spin)
            return old;
        return box->GetValue() ? std::int32_t(spin->GetValue()) : std::int32_t(-1);
    };
    data.autoPurgeMemory = purge(m_purgeMemoryEnable, m_purgeMemory, data.autoPurgeMemory);
    data.autoPurgeTimer = purge(m_purgeTimerEnable, m_purgeTimer, data.autoPurgeTimer);
    if (m_scratchSensitivity)
        data.scratchSensitivity = m_scratchSensitivity->GetValue();
    if (m_slideSensitivity)
        data.slideSensitivity = m_slideSensitivity->GetValue();

    Preferences* preferences = Preferences::GetInstance();
    preferences->SetData(data);
    // The new record applies for this run even when the file stays as it was.
    if (!preferences->Save())
        Dialogs::Current().MessageBox(
            wxString::Format("The preferences file %s could not be written. The new preferences apply, "
                             "but they are not saved.",
                             wxString(Path(Preferences::kFileName).GetFullPath())),
            "Sorvex Pavo", wxOK | wxICON_ERROR, this);

    // The cast loses nothing, because OnLcdContrast has clamped the value to 0 to 127. The second
    // argument is true here and false for the steps sent during the slide.
    if (DravonStager* stager = Stager(); stager && m_lcdContrast >= 0)
        stager->SendParameter(std::uint8_t(m_lcdContrast), true);

    // This handler stands in for wxDialog's own wxID_OK handling, so it must close the dialog
    // itself. It does so after a failed save too, once the message has been dismissed.
    SetReturnCode(wxID_OK);
    EndDialog(wxID_OK);
}

void PreferencesDialog::OnSelectBackground(wxCommandEvent&)
{
    const wxString folder(PVApplication::GetInstance() ? PVApplication::GetInstance()->GetLastFolder() : L"");
    // An empty result means that the user cancelled, and the field keeps its text. A chosen path
    // only fills the field; it reaches the record on OK.
    const wxString path = Dialogs::Current().ChooseFile(this, "Choose a file", folder, wxEmptyString,
                                                        wxFileSelectorDefaultWildcardStr,
                                                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (!path.empty())
        ShowBackground(path);
}

void PreferencesDialog::OnLcdContrast(wxScrollEvent&)
{
    DravonStager* stager = Stager();
    if (!stager || !m_lcdContrastSlider)
        return;
    // The controller takes 7-bit values, whatever range the layout gives.
    m_lcdContrast = std::clamp(m_lcdContrastSlider->GetValue(), 0, 127);
    // Sent at each scroll event, so the change takes effect before OK; the member keeps the last
    // value for OnOK to send again.
    stager->SendParameter(std::uint8_t(m_lcdContrast), false);
}
