/*
 * Answers the control and sources seams by asking the engine, the project and the hold table
 * afresh on each call; the forwarders keep no state of their own. A missing bank, cell or effect
 * comes back as null rather than as an error. Install hands a new object to each seam, and
 * Uninstall removes one only after checking its dynamic type.
 */
#include "engine/EngineForwarders.h"

#include "effects/Effect.h"
#include "engine/Cell.h"
#include "engine/EngineAdapter.h"
#include "engine/project/Project.h"
#include "engine/VisualHolds.h"

namespace {

// The effect's name of parameter 0 or 1; null for no effect or any other
// parameter (an effect answers only indices below its count).
const wchar_t* ParameterNameOf(Effect* effect, int parameter)
{
    return effect && (parameter == 0 || parameter == 1) ? effect->GetParameterName(parameter) : nullptr;
}

template <class Seam, class Forwarder> void UninstallIfOurs()
{
    // A dynamic_cast of null gives null, so an empty seam is passed over just like one that holds
    // another implementation.
    if (dynamic_cast<Forwarder*>(Seam::Get()))
        Seam::Uninstall();
}

} // namespace

Pavo::Cell* EngineDeckEngine::GetDeckCell(int deck)
{
    return EngineAdapter::GetInstance()->GetDeckCell(deck);
}

void EngineDeckEngine::TriggerCell(int deck, Pavo::Cell* cell)
{
    EngineAdapter::GetInstance()->TriggerCell(deck, cell);
}

Pavo::Cell* EngineMixModel::GetShownCell(int deck, int index)
{
    // Only the index is checked here, against 0 to kCellCount - 1; the deck goes to the project as
    // given.
    if (index < 0 || index >= Bank::kCellCount)
        return nullptr;
    Bank* bank = Project::GetInstance()->GetDeckBank(deck).Get();
    return bank ? bank->GetCell(index) : nullptr;
}

const wchar_t* EngineMixModel::GetCellEffectParameterName(Pavo::Cell* cell, int parameter)
{
    return cell ? ParameterNameOf(cell->GetEffect(), parameter) : nullptr;
}

const wchar_t* EngineMixModel::GetMasterEffectName()
{
    Effect* master = EngineAdapter::GetInstance()->GetMasterFX();
    return master ? master->GetName() : nullptr;
}

const wchar_t* EngineMixModel::GetMasterEffectParameterName(int parameter)
{
    return ParameterNameOf(EngineAdapter::GetInstance()->GetMasterFX(), parameter);
}

bool EngineVisualUsers::IsInUse(const VisualSource* visual)
{
    // Null has to be answered first: with no background set, the comparison with GetBackground
    // below would match it and report it as in use.
    if (!visual)
        return false;
    // As the library's purge has it, asking makes the project and the engine
    // when they do not exist yet.
    return Project::GetInstance()->UsesVisual(visual) || EngineAdapter::GetInstance()->GetBackground() == visual ||
           VisualHolds::GetInstance()->IsHeld(visual);
}

void EngineForwarders::Install()
{
    VisualHolds::GetInstance();
    DeckEngine::Install(new EngineDeckEngine);
    MixModel::Install(new EngineMixModel);
    VisualUsers::Install(new EngineVisualUsers);
}

void EngineForwarders::Uninstall()
{
    UninstallIfOurs<DeckEngine, EngineDeckEngine>();
    UninstallIfOurs<MixModel, EngineMixModel>();
    UninstallIfOurs<VisualUsers, EngineVisualUsers>();
}
