// What the controllers ask of the mixing engine: the cell each deck plays and
// a trigger that makes a deck play a cell (a deck's current cell starts again
// from its start). The engine installs its implementation at start-up; with
// none installed, controllers leave the decks alone. User-interface thread.
#pragma once

#include "core/Singleton.h"

namespace Pavo {
class Cell;
}

class DeckEngine : public T_Installable<DeckEngine> {
public:
    static constexpr int kDeckA = 0;
    static constexpr int kDeckB = 1;

    // The cell the deck (kDeckA or kDeckB) plays now, or null.
    virtual Pavo::Cell* GetDeckCell(int deck) = 0;
    // Makes the deck play the cell; the deck's current cell restarts.
    virtual void TriggerCell(int deck, Pavo::Cell* cell) = 0;
};
