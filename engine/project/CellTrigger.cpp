/*
 * Looks the trigger up at call time, so no pointer is kept.
 */
#include "engine/project/CellTrigger.h"

void TriggerInstalledCell(std::int32_t deck, Pavo::Cell* cell)
{
    if (CellTrigger* trigger = CellTrigger::Get())
        trigger->TriggerCell(deck, cell);
}
