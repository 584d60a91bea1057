// The engine's answers behind the seams that control/ and sources/ define:
// the deck engine (what each deck plays, triggering a cell), the mix model
// (the cells each deck shows, effect and parameter names) and the visual
// users (what the library must not delete). Each forwarder is a small object
// of its own that asks the engine, the project and the cells when called: the
// engine itself cannot be installed, since the installable slot and the
// singleton registry would both delete it.
//
// Install puts all three in place and Uninstall takes down those still
// installed, leaving the engine and the project alone. User-interface
// thread, as the seams are.
#pragma once

#include "control/DeckEngine.h"
#include "control/MixModel.h"
#include "sources/VisualUsers.h"

class EngineDeckEngine : public DeckEngine {
public:
    Pavo::Cell* GetDeckCell(int deck) override;
    void TriggerCell(int deck, Pavo::Cell* cell) override;
};

class EngineMixModel : public MixModel {
public:
    Pavo::Cell* GetShownCell(int deck, int index) override;
    const wchar_t* GetCellEffectParameterName(Pavo::Cell* cell, int parameter) override;
    const wchar_t* GetMasterEffectName() override;
    const wchar_t* GetMasterEffectParameterName(int parameter) override;
};

// In use: held by a cell of some bank, the engine's background, or counted in
// VisualHolds (a deck's source element, a graph event not deleted yet).
class EngineVisualUsers : public VisualUsers {
public:
    bool IsInUse(const VisualSource* visual) override;
};

class EngineForwarders {
public:
    // Installs the three forwarders, replacing whatever was installed, and
    // makes the hold table here, on the user-interface thread.
    static void Install();
    // Uninstalls each seam whose installed object is the engine's forwarder;
    // another implementation installed since stays.
    static void Uninstall();
};
