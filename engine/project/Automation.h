// Automation: every few beats one deck jumps on its own to another filled
// cell of the bank it shows. The decks take turns: with a count of 4 and
// both switches on ("AUTOMATION_A", "AUTOMATION_B"), deck A jumps on beat 4,
// deck B on beat 8, deck A on beat 12 and so on. A turn passes whether or
// not its deck's switch is on, and the count goes on while the switches are
// off.
//
// Contract: user-interface thread only, from the main window's timer tick.
// While a project loads nothing happens, not even the count.
#pragma once

#include "core/Singleton.h"

#include <cstdint>

class Automation : public T_Singleton<Automation> {
public:
    ~Automation() override = default;

    // Once per timer tick.
    void Tick();
    // Plays a filled cell of the deck's bank other than the one the deck
    // plays, chosen at random; nothing when there is no other.
    void SwitchDeck(int deck);

    std::int32_t GetCountdown() const { return m_countdown; }
    bool IsDeckATurn() const { return m_deckATurn; }

private:
    friend class T_Singleton<Automation>;
    Automation();

    std::int32_t m_countdown; // beats left until the next switch
    bool m_deckATurn = true;
};
