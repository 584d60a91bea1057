/*
 * Shows the current cell's parameters in the panel's controls and sends the user's edits back.
 * ShowCell runs one way: it fetches the cell, enables what applies to its visual and the graphics
 * level, fills the controls and leaves the effect to ShowEffect. The handlers run the other way:
 * EditedCell gives the cell, a copy of its parameters takes the control's value, and Send passes
 * it on with a bit naming what changed. Init must come first, because it finds the controls and
 * binds the handlers; a control it did not find stays null and is skipped.
 */
#include "ui/panel/CellParamPanel.h"

#include "effects/Effect.h"
#include "engine/Cell.h"
#include "engine/project/ProjectGuard.h"
#include "gpu/GPULevelService.h"
#include "sources/MoviePlayer.h"
#include "sources/VisualSource.h"
#include "ui/InformationManager.h"
#include "ui/PVApplication.h"
#include "ui/panel/PVMaskingControl.h"
#include "ui/panel/PVPlaybackControl.h"
#include "ui/controls/VexRotaryButton.h"
#include "ui/controls/VexStaticBitmap.h"
#include "ui/controls/VexToggleButton.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/xrc/xmlres.h>

wxIMPLEMENT_DYNAMIC_CLASS(CellParamPanel, wxScrolledWindow);

namespace {

constexpr HelpTopic kPanelTopic = 15;
constexpr HelpTopic kKnobTopic = 30;
const wchar_t kNoName[] = L"--";

// The position in each of these tables is the mode number stored in the cell, so changing the
// order changes what the buttons mean. "ID_CP_BLENDING_MULT" at index 3, for example, stores
// blending mode 3.
const char* const kBlendIds[CellParamPanel::kBlendButtons] = {"ID_CP_BLENDING_MIX", "ID_CP_BLENDING_ADD",
                                                              "ID_CP_BLENDING_SUB", "ID_CP_BLENDING_MULT",
                                                              "ID_CP_BLENDING_MAX", "ID_CP_BLENDING_MIN"};
const char* const kMaskIds[CellParamPanel::kModeButtons] = {"ID_CP_MASKING_NONE", "ID_CP_MASKING_LUMA",
                                                            "ID_CP_MASKING_CHROMA"};
const char* const kPlayModeIds[CellParamPanel::kModeButtons] = {"ID_CP_PLAYMODE_ONCE", "ID_CP_PLAYMODE_LOOP",
                                                                "ID_CP_PLAYMODE_PONG"};

// Each kind of scroll movement is an event type of its own and Bind takes one type at a time, so
// BindScroll goes through this list for every control.
const wxEventTypeTag<wxScrollEvent> kScrollEvents[] = {
    wxEVT_SCROLL_TOP,      wxEVT_SCROLL_BOTTOM,     wxEVT_SCROLL_LINEUP,       wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
    wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED,
};

// Gives null both when no window has the id and when the window is of another class, so callers
// need a single null test.
template <class T> T* Find(wxWindow* root, const char* id)
{
    return wxDynamicCast(root->FindWindow(XRCID(id)), T);
}

void EnableWindow(wxWindow* window, bool enable)
{
    if (window)
        window->Enable(enable);
}

void SetText(wxStaticText* label, const wxString& text)
{
    if (label)
        label->SetLabel(text);
}

void GiveFont(wxWindow* window, const wxFont& font)
{
    if (window)
        window->SetFont(font);
}

// Each button on when its index is the mode.
void ShowMode(VexToggleButton* const* buttons, int count, std::int32_t mode)
{
    // A mode that matches no index turns the whole group off; ShowCell passes -1 for this when
    // there is no cell.
    for (int i = 0; i < count; ++i)
        if (buttons[i])
            buttons[i]->SetState(i == mode);
}

void EnableGroup(VexToggleButton* const* buttons, int count, wxStaticText* label, bool enable)
{
    for (int i = 0; i < count; ++i)
        EnableWindow(buttons[i], enable);
    EnableWindow(label, enable);
}

} // namespace

// Every masking mode other than the two keyed ones, unknown values included, falls to the default
// and gives 4.
int CellParamPanel::MaskEditorMode(std::int32_t maskingMode)
{
    switch (maskingMode) {
    case MaskingModeLuminance:
        return 1;
    case MaskingModeChrominance:
        return 3;
    default:
        return 4;
    }
}

void CellParamPanel::Init(wxWindow* mainWindow)
{
    wxWindow* root = mainWindow ? mainWindow : this;
    m_preview = Find<VexStaticBitmap>(root, "ID_CP_PREVIEW");
    m_blendLabel = Find<wxStaticText>(root, "ID_CP_BLENDING_LABEL");
    for (int i = 0; i < kBlendButtons; ++i)
        m_blendButtons[i] = Find<VexToggleButton>(root, kBlendIds[i]);
    m_maskLabel = Find<wxStaticText>(root, "ID_CP_MASKING_LABEL");
    for (int i = 0; i < kModeButtons; ++i) {
        m_maskButtons[i] = Find<VexToggleButton>(root, kMaskIds[i]);
        m_playModeButtons[i] = Find<VexToggleButton>(root, kPlayModeIds[i]);
    }
    m_maskEditor = Find<PVMaskingControl>(root, "ID_CP_MASKING");
    m_playModeLabel = Find<wxStaticText>(root, "ID_CP_PLAYMODE_LABEL");
    m_effectName = Find<wxStaticText>(root, "ID_CP_EFFECT_NAME");
    m_param1Name = Find<wxStaticText>(root, "ID_CP_EFFECT_PARAM1_NAME");
    m_param1 = Find<VexRotaryButton>(root, "ID_CP_EFFECT_PARAM1");
    m_param2Name = Find<wxStaticText>(root, "ID_CP_EFFECT_PARAM2_NAME");
    m_param2 = Find<VexRotaryButton>(root, "ID_CP_EFFECT_PARAM2");
    m_effectIcon = Find<VexStaticBitmap>(root, "ID_CP_EFFECT_ICON");
    m_segment = Find<PVPlaybackControl>(root, "ID_CP_SEGMENT");
    m_text = Find<wxTextCtrl>(root, "ID_CP_TEXT");

    // The label pointers must already be found here; GiveFont passes over the null ones.
    if (PVApplication* application = PVApplication::GetInstance()) {
        const wxFont font = application->GetGuiFont();
        GiveFont(root->FindWindow(XRCID("ID_CP_MASKING_PTEXT")), font);
        GiveFont(root->FindWindow(XRCID("ID_CP_TEXT_LABEL")), font);
        for (wxWindow* label : {m_blendLabel, m_maskLabel, m_playModeLabel, m_effectName, m_param1Name, m_param2Name})
            GiveFont(label, font);
    }
    if (m_maskEditor)
        m_maskEditor->Init(L"top_left_cursor.png", L"top_right_cursor.png", L"bottom_left_cursor.png",
                           L"bottom_right_cursor.png");
    if (m_segment)
        m_segment->Init(L"begin_frame.png", L"end_frame.png", L"left.gif", L"right.gif", L"center.gif");
    for (VexRotaryButton* knob : {m_param1, m_param2})
        if (knob)
            knob->SetTopic(kKnobTopic);
    for (wxStaticText* label : {m_blendLabel, m_maskLabel, m_playModeLabel})
        SetText(label, wxEmptyString);

    // The blend group's handler also takes "ID_CP_BLENDING_NONE", which no
    // button of this panel carries.
    Bind(wxEVT_TOGGLEBUTTON, &CellParamPanel::OnBlending, this, XRCID("ID_CP_BLENDING_NONE"));
    // The handlers are bound on the panel, not on the controls. Command and scroll events climb
    // from a child to its parents, so a control's events arrive only if it sits somewhere below
    // this panel, even though the search above starts at the main window.
    for (const char* id : kBlendIds)
        Bind(wxEVT_TOGGLEBUTTON, &CellParamPanel::OnBlending, this, XRCID(id));
    for (const char* id : kMaskIds)
        Bind(wxEVT_TOGGLEBUTTON, &CellParamPanel::OnMasking, this, XRCID(id));
    for (const char* id : kPlayModeIds)
        Bind(wxEVT_TOGGLEBUTTON, &CellParamPanel::OnPlayMode, this, XRCID(id));
    BindScroll(XRCID("ID_CP_MASKING"), &CellParamPanel::OnMaskRange);
    BindScroll(XRCID("ID_CP_EFFECT_PARAM1"), &CellParamPanel::OnParam1);
    BindScroll(XRCID("ID_CP_EFFECT_PARAM2"), &CellParamPanel::OnParam2);
    BindScroll(XRCID("ID_CP_SEGMENT"), &CellParamPanel::OnSegment);
    Bind(wxEVT_TEXT, &CellParamPanel::OnText, this, XRCID("ID_CP_TEXT"));
    // Enter and leave events do not climb to parents, so these two concern the panel's own window.
    // Both skip the event to let the default handling go on.
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& event) {
        InformationManager::GetInstance()->SetInfo(this, kPanelTopic);
        event.Skip();
    });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
        InformationManager::GetInstance()->ClearInfo(this, kPanelTopic);
        event.Skip();
    });

    // Comes last, since it fills the controls found above.
    ShowCell();
}

void CellParamPanel::BindScroll(int id, void (CellParamPanel::*handler)(wxScrollEvent&))
{
    for (const auto& type : kScrollEvents)
        Bind(type, handler, this, id);
}

// The controls are brought up to date first, so that the repaint already shows the new values.
void CellParamPanel::Update()
{
    ShowCell();
    wxScrolledWindow::Update();
}

// Works in three steps: decide what the cell allows, enable or disable the controls to match, then
// fill in the values. Later steps narrow what the earlier ones enabled, so their order matters:
// the mask editor, for instance, is enabled for the graphics level and then disabled again when
// the cell's masking mode is none.
void CellParamPanel::ShowCell()
{
    PVApplication* application = PVApplication::GetInstance();
    // A busy project counts as having no cell, so the cell is not even asked for while it may be
    // changing.
    Pavo::Cell* cell =
        application && !ProjectGuard::IsBusy() ? application->GetCurrentCell() : nullptr;
    VisualSource* visual = cell ? cell->GetVisual() : nullptr;
    // Masking needs a graphics level of at least 2; at level 1 the mask controls are disabled
    // whatever the cell holds.
    const bool masking = GPULevelService::GetInstance()->GetLevel() > 1;
    const VisualKind kind = visual ? visual->GetKind() : VisualKindStill;
    const bool playMode = visual && (kind == VisualKindMovie || kind == VisualKindFlash);
    // The text field is for movie players that accept text. For other visuals the pointer stays
    // null and the field is disabled.
    auto* movie = playMode ? dynamic_cast<MoviePlayer*>(visual) : nullptr;
    const bool text = movie && movie->AcceptsText();

    EnableWindow(m_preview, cell);
    EnableGroup(m_blendButtons, kBlendButtons, m_blendLabel, cell);
    EnableWindow(m_text, text);
    EnableGroup(m_maskButtons, kModeButtons, m_maskLabel, cell && masking);
    EnableWindow(m_maskEditor, cell && masking);
    EnableGroup(m_playModeButtons, kModeButtons, m_playModeLabel, cell && playMode);
    EnableWindow(m_segment, cell && playMode);
    for (wxWindow* window : {static_cast<wxWindow*>(m_effectName), static_cast<wxWindow*>(m_param1Name),
                             static_cast<wxWindow*>(m_param1), static_cast<wxWindow*>(m_param2Name),
                             static_cast<wxWindow*>(m_param2)})
        EnableWindow(window, cell);
    if (!cell)
        SetText(m_blendLabel, wxEmptyString);
    if (!masking)
        SetText(m_maskLabel, wxEmptyString);
    if (!playMode)
        SetText(m_playModeLabel, wxEmptyString);

    // With no visual there is no picture left to wait for, so a wait begun for an earlier cell is
    // dropped. When there is a visual, Ready below takes over the wait.
    if (!cell || !visual)
        m_pictureWait.Cancel();
    if (!cell) {
        // Nothing of the cell shown before stays: a project opened or made
        // leaves no cell selected.
        if (m_preview)
            m_preview->SetPicture(nullptr);
        ShowMode(m_blendButtons, kBlendButtons, -1);
        ShowMode(m_maskButtons, kModeButtons, -1);
        ShowMode(m_playModeButtons, kModeButtons, -1);
        SetText(m_maskLabel, wxEmptyString);
        if (m_text)
            m_text->ChangeValue(wxEmptyString);
        // The default parameters only fill the argument: without an effect, ShowEffect shows none
        // of their values.
        ShowEffect(nullptr, CellParams());
        return;
    }

    const CellParams params = cell->GetParams();
    ShowMode(m_blendButtons, kBlendButtons, params.blendingMode);
    SetText(m_blendLabel, BlendingModeName(params.blendingMode));
    // When masking is unavailable the buttons keep their last state, disabled, and the label has
    // already been emptied above.
    if (masking) {
        ShowMode(m_maskButtons, kModeButtons, params.maskingMode);
        SetText(m_maskLabel, MaskingModeName(params.maskingMode));
        if (m_maskEditor) {
            // Overrides the enabling done above for the graphics level: without a masking mode
            // there is no key range to edit.
            m_maskEditor->Enable(params.maskingMode != MaskingModeNone);
            m_maskEditor->SetMode(MaskEditorMode(params.maskingMode));
            m_maskEditor->SetCentre(params.maskCenter);
            m_maskEditor->SetWidth(params.maskWidth);
            m_maskEditor->SetSmoothness(params.maskSmooth);
        }
    }
    if (playMode) {
        ShowMode(m_playModeButtons, kModeButtons, params.playMode);
        SetText(m_playModeLabel, PlayModeName(params.playMode));
    }
    // Without its change event: showing a cell is no edit of it.
    if (m_text)
        m_text->ChangeValue(params.text);

    if (visual) {
        // The segment is filled in for every visual, also for one without a play mode, where the
        // control is shown disabled.
        if (m_segment) {
            m_segment->SetBegin(params.startFrame);
            m_segment->SetEnd(params.endFrame);
        }
        if (m_preview) {
            // A still still decoding is shown again once its picture is there.
            const bool ready = m_pictureWait.Ready(visual, [this] { ShowCell(); });
            m_preview->SetPicture(ready ? visual->GetThumbnailFrame() : nullptr);
        }
    } else {
        if (m_preview)
            m_preview->SetPicture(nullptr);
        // A cell without a visual has nothing to blend or mask, so the groups enabled above for
        // the cell are disabled again. The play-mode label needs no clearing here, because it was
        // emptied when playMode came out false.
        EnableGroup(m_blendButtons, kBlendButtons, m_blendLabel, false);
        EnableGroup(m_maskButtons, kModeButtons, m_maskLabel, false);
        EnableGroup(m_playModeButtons, kModeButtons, m_playModeLabel, false);
        EnableWindow(m_maskEditor, false);
        SetText(m_blendLabel, wxEmptyString);
        SetText(m_maskLabel, wxEmptyString);
    }
    // The effect belongs to the cell and not to its visual, so it is shown in both cases.
    ShowEffect(cell->GetEffect(), params);
}

// Disables the effect's name when there is no effect but does not enable it again; that is left to
// ShowCell, which enables all five name and knob windows before calling this.
void CellParamPanel::ShowEffect(Effect* effect, const CellParams& params)
{
    wxStaticText* names[2] = {m_param1Name, m_param2Name};
    VexRotaryButton* knobs[2] = {m_param1, m_param2};
    const float values[2] = {params.fxParam1, params.fxParam2};
    if (!effect) {
        SetText(m_effectName, kNoName);
        EnableWindow(m_effectName, false);
        for (int i = 0; i < 2; ++i) {
            SetText(names[i], kNoName);
            EnableWindow(names[i], false);
            EnableWindow(knobs[i], false);
        }
        if (m_effectIcon)
            m_effectIcon->SetBitmap(nullptr);
        return;
    }
    SetText(m_effectName, effect->GetName());
    for (int i = 0; i < 2; ++i) {
        // A null name means the effect does not use this parameter. Its label then reads "--" and
        // its knob is disabled and keeps its old position. An effect with one named parameter thus
        // leaves the second knob grey.
        const wchar_t* name = effect->GetParameterName(i);
        SetText(names[i], name ? name : kNoName);
        EnableWindow(names[i], name != nullptr);
        EnableWindow(knobs[i], name != nullptr);
        if (name && knobs[i])
            knobs[i]->SetValue(values[i], true);
    }
    if (m_effectIcon)
        m_effectIcon->SetBitmap(effect->GetBitmap(1));
}

// Called afresh by each handler, so that no cell pointer is kept from one event to the next.
Pavo::Cell* CellParamPanel::EditedCell() const
{
    PVApplication* application = PVApplication::GetInstance();
    if (!application || ProjectGuard::IsBusy())
        return nullptr;
    return application->GetCurrentCell();
}

// A sink that has been set replaces the application entirely. With neither a sink nor an
// application the change is dropped.
void CellParamPanel::Send(Pavo::Cell* cell, const CellParams& params, CellParamsChange changes)
{
    if (m_sink)
        m_sink(cell, params, changes);
    else if (PVApplication* application = PVApplication::GetInstance())
        application->SetCellParams(cell, params, changes);
}

// Finds the button by the event's id and sets the state of the whole group again, so a click on
// the button already on leaves it on. An id outside the group gives -1 and changes no button.
int CellParamPanel::SelectButton(VexToggleButton* const* buttons, int count, const wxCommandEvent& event)
{
    int selected = -1;
    for (int i = 0; i < count; ++i)
        if (buttons[i] && buttons[i]->GetId() == event.GetId())
            selected = i;
    if (selected >= 0)
        ShowMode(buttons, count, selected);
    return selected;
}

// A click on "ID_CP_BLENDING_MULT" while mode 0 is on gives mode 3: button 0 goes off, button 3
// on, the label changes, and a copy with blendingMode 3 is sent. Without a cell, SelectButton is
// not called and the handler does nothing.
void CellParamPanel::OnBlending(wxCommandEvent& event)
{
    Pavo::Cell* cell = EditedCell();
    const int mode = cell ? SelectButton(m_blendButtons, kBlendButtons, event) : -1;
    if (mode < 0)
        return;
    SetText(m_blendLabel, BlendingModeName(mode));
    // The parameters are read from the cell at the moment of the edit, so the fields not edited go
    // back with their current values.
    CellParams params = cell->GetParams();
    params.blendingMode = mode;
    Send(cell, params, kChangeBlendingMode);
}

void CellParamPanel::OnMasking(wxCommandEvent& event)
{
    Pavo::Cell* cell = EditedCell();
    const int mode = cell ? SelectButton(m_maskButtons, kModeButtons, event) : -1;
    if (mode < 0)
        return;
    SetText(m_maskLabel, MaskingModeName(mode));
    CellParams params = cell->GetParams();
    params.maskingMode = mode;
    Send(cell, params, kChangeMaskingMode);
    // The editor follows the new mode here, because this handler does not call ShowCell. Its
    // centre, width and smoothness stay as they are.
    if (m_maskEditor) {
        m_maskEditor->Enable(mode != MaskingModeNone);
        m_maskEditor->SetMode(MaskEditorMode(mode));
    }
}

void CellParamPanel::OnPlayMode(wxCommandEvent& event)
{
    Pavo::Cell* cell = EditedCell();
    const int mode = cell ? SelectButton(m_playModeButtons, kModeButtons, event) : -1;
    if (mode < 0)
        return;
    SetText(m_playModeLabel, PlayModeName(mode));
    CellParams params = cell->GetParams();
    params.playMode = mode;
    Send(cell, params, kChangePlayMode);
}

// The editor's three values are sent together under one change bit, whichever of them was moved.
void CellParamPanel::OnMaskRange(wxScrollEvent&)
{
    Pavo::Cell* cell = EditedCell();
    if (!cell || !m_maskEditor)
        return;
    CellParams params = cell->GetParams();
    params.maskCenter = m_maskEditor->GetCentre();
    params.maskWidth = m_maskEditor->GetWidth();
    params.maskSmooth = m_maskEditor->GetSmoothness();
    Send(cell, params, kChangeMask);
}

void CellParamPanel::OnParam1(wxScrollEvent&)
{
    Pavo::Cell* cell = EditedCell();
    if (!cell || !m_param1)
        return;
    CellParams params = cell->GetParams();
    // The value comes from the knob itself; the event only says that it moved.
    params.fxParam1 = m_param1->GetValue();
    Send(cell, params, kChangeFxParam1);
}

void CellParamPanel::OnParam2(wxScrollEvent&)
{
    Pavo::Cell* cell = EditedCell();
    if (!cell || !m_param2)
        return;
    CellParams params = cell->GetParams();
    params.fxParam2 = m_param2->GetValue();
    Send(cell, params, kChangeFxParam2);
}

// Both ends of the segment go out under a single change bit, even if only one was moved.
void CellParamPanel::OnSegment(wxScrollEvent&)
{
    Pavo::Cell* cell = EditedCell();
    if (!cell || !m_segment)
        return;
    CellParams params = cell->GetParams();
    params.startFrame = m_segment->GetBegin();
    params.endFrame = m_segment->GetEnd();
    Send(cell, params, kChangeSegment);
}

// Runs at each change of the text, so the whole text is sent again with every character typed.
void CellParamPanel::OnText(wxCommandEvent&)
{
    Pavo::Cell* cell = EditedCell();
    if (!cell || !m_text)
        return;
    CellParams params = cell->GetParams();
    params.text = m_text->GetValue().ToStdWstring();
    Send(cell, params, kChangeText);
}
