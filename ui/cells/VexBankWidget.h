// The bank number of a deck on two LED digits ("ID_DECKA_BANK",
// "ID_DECKB_BANK"): a click on the upper part shows the next bank on the
// deck, on the lower part the one before; the controller's bank channel
// picks a bank and the deck's enter button captures the effect parameters
// (ui/cells/BankSelector.h). While the deck shows no bank, or a project loads, it
// shows its background only and ignores clicks and channels.
//
// Contract: user-interface thread only. The main window calls SetDeck once
// the control room's mapping is loaded and Detach when it closes, before the
// control room goes; it repaints the widget when a deck's bank changes.
#pragma once

#include "ui/cells/BankSelector.h"
#include "ui/HelpText.h"
#include "ui/VexControl.h"

class VexBankWidget : public VexControl {
public:
    static constexpr HelpTopic kTopic = 17;

    // Loads the class-wide background and digits while they are missing.
    VexBankWidget();

    // Takes the deck (0 A, 1 B) and observes its channels; true.
    bool SetDeck(int deck) { return m_selector.SetDeck(deck); }
    void Detach() { m_selector.Detach(); }
    const BankSelector& GetSelector() const { return m_selector; }

    void Draw(wxDC& dc) override;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);

    BankSelector m_selector;

    wxDECLARE_DYNAMIC_CLASS(VexBankWidget);
    wxDECLARE_EVENT_TABLE();
};
