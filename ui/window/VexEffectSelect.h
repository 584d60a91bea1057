// The master effect selector ("ID_CHOICE"): a choice of "--none--" and every
// effect of the effect library, tied to the controller through two mapping
// channels. "FXM_SELECT" picks an entry by its value (0 the first, 1 the
// last) and follows a choice made with the mouse; a notification of
// "MASTER_FX" (the master effect's on switch) asks for the master effect
// panel's refresh.
//
// While the pointer is over it, the information zone shows help topic 32.
// GTK sends a choice no pointer entry or exit, so a timer of the selector's
// own compares the pointer with its rectangle every tenth of a second; the
// entry and exit events of other toolkits say the same.
//
// Contract: user-interface thread only; the channels notify it from the
// controller service's update on the tick. Init once the effect library is
// filled and the control room's mapping is loaded; Detach before the
// control room deletes its channels (the destructor detaches too).
#pragma once

#include "core/Observable.h"
#include "ui/HelpText.h"

#include <wx/choice.h>
#include <wx/timer.h>

class Channel;

class VexEffectSelect : public wxChoice, public Observer {
public:
    static constexpr HelpTopic kTopic = 32;
    static constexpr const wchar_t* kNone = L"--none--";

    VexEffectSelect() = default;
    ~VexEffectSelect() override;

    // Lists "--none--" and the library's effects in library order, selects
    // "--none--", routes the selection to OnSelect and observes the two
    // channels that the mapping has.
    void Init();
    // Stops observing the channels.
    void Detach();

    // The user's choice: the select channel takes the entry's place over the
    // last entry's without notifying, and the entry's effect (none for
    // "--none--") becomes the master effect.
    void OnSelect(wxCommandEvent& event);
    // A channel notified: "FXM_SELECT" selects the entry at its value (taken
    // into 0..1 first, NaN as 0) and makes its effect the master effect when
    // the selection changed; then, for either channel, the master effect
    // panel is refreshed when the "MASTER_FX" channel exists.
    void Update(Observable* source, ObservableData* data) override;

    Channel* GetSelectChannel() const { return m_selectChannel; }
    Channel* GetEnableChannel() const { return m_enableChannel; }

    // Looks where the pointer is now (the timer's work).
    void FollowPointer();
    bool IsPointerOver() const { return m_pointerOver; }

private:
    // The entry's effect name, null for "--none--".
    const wchar_t* EffectNameAt(int index, wxString& text) const;
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void PointerOver(bool over);

    Channel* m_selectChannel = nullptr;
    Channel* m_enableChannel = nullptr;
    wxTimer m_pointerTimer;
    bool m_pointerOver = false;

    wxDECLARE_DYNAMIC_CLASS(VexEffectSelect);
    wxDECLARE_EVENT_TABLE();
};
