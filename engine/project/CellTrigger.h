// How the controllers and the main window make a deck play a cell when the
// application object must hear of it first (it keeps the deck previews and
// the cell highlight in step). The application installs an implementation;
// with none installed triggering does nothing.
#pragma once

#include "core/Singleton.h"

#include <cstdint>

namespace Pavo {
class Cell;
}

class CellTrigger : public T_Installable<CellTrigger> {
public:
    // User-interface thread. deck: 0 for A, 1 for B.
    virtual void TriggerCell(std::int32_t deck, Pavo::Cell* cell) = 0;
};

// The installed trigger's TriggerCell; nothing when none is installed.
void TriggerInstalledCell(std::int32_t deck, Pavo::Cell* cell);
