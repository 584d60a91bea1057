// The bank widget's model without its window: which bank a deck shows, the
// clicks that step through the project's banks, and the controller channels
// that select a bank or capture the deck's effect parameters.
//
// The deck's two channels come from the control room's mapping: "BANK_A"
// (or "BANK_B"), a continuous controller whose value picks the bank, and
// "ID_DECKA_ENTER" (or "ID_DECKB_ENTER"). A channel whose name holds "note"
// is a controller button: above 0.5 it makes the deck's playing cell take the
// current effect-parameter values. Any other channel's change reads the bank
// channel: 16 x 8 steps over its range run eight times through the banks.
// A missing name only means one channel less; the mouse still works.
//
// While a project loads (the loading thread owns it) or while the deck shows
// no bank, nothing is shown and clicks and channels do nothing.
//
// The bank shown changes through the application object, whose main window
// then repaints the widget.
//
// Contract: user-interface thread; the channels notify it from the
// controller service's update on the tick. Detach before the control room
// deletes its channels.
#pragma once

#include "core/Observable.h"

class Bank;
class Channel;

class BankSelector : public Observer {
public:
    // Above this y (client pixels, included) a click steps up, below it down.
    static constexpr int kClickBoundary = 16;

    // The bank index for a bank channel's value among count banks.
    static int IndexForValue(float value, int count);

    BankSelector() = default;
    ~BankSelector() override { Detach(); }
    BankSelector(const BankSelector&) = delete;
    BankSelector& operator=(const BankSelector&) = delete;

    // Takes the deck (0 or 1) and observes its mapped channels, after leaving
    // those of a deck set before; true.
    bool SetDeck(int deck);
    // Stops observing the channels.
    void Detach();
    int GetDeck() const { return m_deck; }
    Channel* GetBankChannel() const { return m_bankChannel; }
    Channel* GetEnterChannel() const { return m_enterChannel; }

    // The bank the deck shows, or null (none, or a project loading).
    Bank* GetShownBank() const;
    // A click at y in the widget: the next bank above the boundary, the one
    // before below it, wrapping round the project's list.
    void Click(int y);

    void Update(Observable* source, ObservableData* data) override;

private:
    // The bank steps banks after the first one of the project's list.
    static Bank* BankAt(int steps);
    void Show(Bank* bank);

    int m_deck = 0;
    Channel* m_bankChannel = nullptr;
    Channel* m_enterChannel = nullptr;
};
