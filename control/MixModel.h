// What the controller feedback reads of the project and the effects: the
// cells of the bank each deck shows, the effects of cells and the master
// effect. The engine installs its implementation at start-up; with none
// installed, the feedback shows no cells and no effect names.
// User-interface thread.
#pragma once

#include "core/Singleton.h"

namespace Pavo {
class Cell;
}

class MixModel : public T_Installable<MixModel> {
public:
    // Cell index (0 to 8) of the bank shown on the deck, or null.
    virtual Pavo::Cell* GetShownCell(int deck, int index) = 0;
    // The display name of parameter 0 or 1 of the cell's effect; null when
    // the cell has no effect.
    virtual const wchar_t* GetCellEffectParameterName(Pavo::Cell* cell, int parameter) = 0;
    // The master effect's name, or null when there is no master effect.
    virtual const wchar_t* GetMasterEffectName() = 0;
    // The display name of parameter 0 or 1 of the master effect, or null.
    virtual const wchar_t* GetMasterEffectParameterName(int parameter) = 0;
};
