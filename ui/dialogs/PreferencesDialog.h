// The dialogs family: the about, preferences and start-up dialogs. It uses the
// top of ui/ only (the message boxes of Dialogs.h stay at the top).

// The preferences dialog: the layout's "ID_PREFERENCES" filled from the
// preferences record, with the controller's and the graphics card's state.
// OK writes the edited copy back as the record and to the preferences file;
// Cancel leaves the record and the file alone (the controller's display
// keeps the contrast last sent to it, which was not stored there).
//
// Contract: user-interface thread only. The main window's command loads the
// dialog from the layout, calls Init, shows it modally and then applies what
// takes effect at once (background, sound, brightness controls). The ranges
// of the spin controls and sliders are the layout's.
//
// The monitor choice reads "Monitor 1: DELL U2415 (1920x1080)"; the record
// keeps the monitor's listing name ("1- DELL U2415"), which the engine looks
// the monitor up by. The background field shows the end of its path (the
// file's or folder's own name) and the whole path as its tooltip.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <string>
#include <vector>

struct PreferencesData;
class wxCheckBox;
class wxChoice;
class wxScrollEvent;
class wxSlider;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

class PreferencesDialog : public wxDialog {
public:
    PreferencesDialog() = default;

    // Finds the controls and fills them from the record; with the output
    // full screen the monitor, resolution and exclusive controls are
    // disabled, since they only take effect when full screen next starts.
    void Init(bool fullScreen);
    // Refills the resolutions with the selected monitor's display modes and
    // selects the record's size, else 800x600, else the first mode. Without
    // a monitor the choice stays as the layout made it.
    void FillResolutions();

    void OnOK(wxCommandEvent& event);
    void OnSelectBackground(wxCommandEvent& event);
    void OnLcdContrast(wxScrollEvent& event);

private:
    // Init's parts: the layout's controls found, the transition choices
    // filled and the controller's state shown from the record.
    void FindControls();
    void FillTransitions(const PreferencesData& data);
    void ShowController(const PreferencesData& data);
    void OnMonitorChosen(wxCommandEvent& event);
    // The listing name of the chosen monitor, empty without one.
    std::wstring ChosenMonitor() const;
    void ShowBackground(const wxString& path);

    wxTextCtrl* m_background = nullptr;
    wxChoice* m_monitors = nullptr;
    std::vector<std::wstring> m_monitorNames; // the listing name of each entry
    wxChoice* m_resolutions = nullptr;
    wxCheckBox* m_exclusive = nullptr;
    wxCheckBox* m_disableBrightness = nullptr;
    wxCheckBox* m_copyOnA = nullptr;
    wxSpinCtrl* m_beatCount = nullptr;
    wxSpinCtrl* m_slideshowTime = nullptr;
    wxStaticText* m_gpuLevel = nullptr;
    wxSlider* m_previewQuality = nullptr;
    wxCheckBox* m_qtSound = nullptr;
    wxChoice* m_transition2 = nullptr;
    wxChoice* m_transition3 = nullptr;
    wxStaticText* m_controllerStatus = nullptr;
    wxStaticText* m_controllerFirmware = nullptr;
    wxSlider* m_lcdContrastSlider = nullptr;
    wxSlider* m_scratchSensitivity = nullptr;
    wxSlider* m_slideSensitivity = nullptr;
    wxCheckBox* m_purgeTimerEnable = nullptr;
    wxSpinCtrl* m_purgeTimer = nullptr;
    wxCheckBox* m_purgeMemoryEnable = nullptr;
    wxSpinCtrl* m_purgeMemory = nullptr;
    // The contrast last sent while this showing lasts; -1 until the slider moved.
    std::int32_t m_lcdContrast = -1;

    wxDECLARE_DYNAMIC_CLASS(PreferencesDialog);
    wxDECLARE_EVENT_TABLE();
};
