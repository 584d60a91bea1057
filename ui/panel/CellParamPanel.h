// The cell panel family: the panel of the selected cell's parameters, with
// its masking and playback controls. It uses the top of ui/ and the skinned
// controls of ui/controls.

// The cell parameter panel ("ID_CP_PANEL"): shows the application's current
// cell and edits its blending, masking and play modes, key range, effect
// parameters, text and played segment. The panel keeps no copy of the cell:
// each change copies the cell's parameters, changes the edited fields and
// hands the copy with its change bits to one sink, by default
// PVApplication::SetCellParams, which stores it and tells the engine.
//
// Its child controls come from the layout and are found by their ids under
// the window given to Init: the preview "ID_CP_PREVIEW", the labels
// "ID_CP_BLENDING_LABEL", "ID_CP_MASKING_LABEL" and "ID_CP_PLAYMODE_LABEL",
// the blend buttons "ID_CP_BLENDING_MIX", "_ADD", "_SUB", "_MULT", "_MAX" and
// "_MIN" (modes 0 to 5), the mask buttons "ID_CP_MASKING_NONE", "_LUMA" and
// "_CHROMA" (modes 0 to 2) with the mask editor "ID_CP_MASKING", the
// play-mode buttons "ID_CP_PLAYMODE_ONCE", "_LOOP" and "_PONG" (modes 0 to 2),
// the effect's "ID_CP_EFFECT_NAME", "ID_CP_EFFECT_ICON", the knobs
// "ID_CP_EFFECT_PARAM1" and "_PARAM2" with their names "..._NAME", the
// segment editor "ID_CP_SEGMENT" and the text "ID_CP_TEXT". A control the
// layout lacks is left alone.
//
// Showing a cell changes nothing in it: the text is set without its change
// event, so the text is stored only when the user types. The preview of a
// still whose picture is still decoded aside stays empty until it is there,
// and the panel shows the current cell again then. Nothing is edited
// without a current cell or while a project loads, and a load shows no cell:
// without one nothing of the cell shown before stays (its effect, modes and
// text go).
//
// Contract: user-interface thread only.
#pragma once

#include "engine/CellParams.h"
#include "ui/PictureWait.h"

#include <wx/scrolwin.h>

#include <functional>

class Effect;
class PVMaskingControl;
class PVPlaybackControl;
class VexRotaryButton;
class VexStaticBitmap;
class VexToggleButton;
class wxStaticText;
class wxTextCtrl;

namespace Pavo {
class Cell;
}

class CellParamPanel : public wxScrolledWindow {
public:
    using Sink = std::function<void(Pavo::Cell* cell, const CellParams& params, CellParamsChange changes)>;

    static constexpr int kBlendButtons = 6;
    static constexpr int kModeButtons = 3;

    CellParamPanel() = default;

    // Finds the controls under the main window (under the panel without
    // one), gives the labels the GUI font, loads the editors' pictures, gives
    // the knobs their help topic, takes the controls' events and shows the
    // current cell. Once, as the main window starts.
    void Init(wxWindow* mainWindow);
    // Shows the current cell, then repaints what is pending as any window.
    void Update() override;

    // Replaces where the changes go; null gives them to the application again.
    void SetSink(Sink sink) { m_sink = std::move(sink); }

    // The mask editor's mode for a cell's masking mode: 4 none, 1 luminance,
    // 3 chrominance.
    static int MaskEditorMode(std::int32_t maskingMode);

    void OnBlending(wxCommandEvent& event);
    void OnMasking(wxCommandEvent& event);
    void OnPlayMode(wxCommandEvent& event);
    void OnMaskRange(wxScrollEvent& event);
    void OnParam1(wxScrollEvent& event);
    void OnParam2(wxScrollEvent& event);
    void OnSegment(wxScrollEvent& event);
    void OnText(wxCommandEvent& event);

private:
    void ShowCell();
    // The effect's name, icon, parameter names and knobs; "--" and nothing
    // without one.
    void ShowEffect(Effect* effect, const CellParams& params);
    // The current cell, or null while a project loads.
    Pavo::Cell* EditedCell() const;
    // Hands the edited copy of the cell's parameters to the sink.
    void Send(Pavo::Cell* cell, const CellParams& params, CellParamsChange changes);
    // The button that sent the event becomes the group's only one on; its
    // index, or -1 when it is none of the group.
    static int SelectButton(VexToggleButton* const* buttons, int count, const wxCommandEvent& event);
    void BindScroll(int id, void (CellParamPanel::*handler)(wxScrollEvent&));

    VexStaticBitmap* m_preview = nullptr;
    wxStaticText* m_blendLabel = nullptr;
    VexToggleButton* m_blendButtons[kBlendButtons] = {};
    wxStaticText* m_maskLabel = nullptr;
    VexToggleButton* m_maskButtons[kModeButtons] = {};
    PVMaskingControl* m_maskEditor = nullptr;
    wxStaticText* m_playModeLabel = nullptr;
    VexToggleButton* m_playModeButtons[kModeButtons] = {};
    wxStaticText* m_effectName = nullptr;
    wxStaticText* m_param1Name = nullptr;
    VexRotaryButton* m_param1 = nullptr;
    wxStaticText* m_param2Name = nullptr;
    VexRotaryButton* m_param2 = nullptr;
    VexStaticBitmap* m_effectIcon = nullptr;
    PVPlaybackControl* m_segment = nullptr;
    wxTextCtrl* m_text = nullptr;
    // The shown cell's still while its picture is decoded aside.
    PictureWait m_pictureWait;

    Sink m_sink;

    wxDECLARE_DYNAMIC_CLASS(CellParamPanel);
};
