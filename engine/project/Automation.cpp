#include "engine/project/Automation.h"

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "control/TempoService.h"
#include "core/Rand15.h"
#include "engine/project/Bank.h"
#include "engine/project/CellTrigger.h"
#include "engine/EngineAdapter.h"
#include "engine/project/ProjectGuard.h"
#include "engine/Preferences.h"
#include "engine/project/Project.h"

namespace {

bool SwitchIsOn(const wchar_t* name)
{
    const Channel* channel = ControlRoom::GetInstance()->FindChannel(name);
    return channel && channel->GetValue() > 0.5f;
}

} // namespace

Automation::Automation() : m_countdown(Preferences::GetInstance()->GetBeatCount()) {}

void Automation::Tick()
{
    // The project is being replaced: no cell may be triggered, and the beat
    // is left to the tick after the load.
    if (ProjectGuard::IsBusy())
        return;
    if (!TempoService::GetInstance()->IsBeat())
        return;
    if (--m_countdown > 0)
        return;
    m_countdown = Preferences::GetInstance()->GetBeatCount();

    if (m_deckATurn && SwitchIsOn(L"AUTOMATION_A"))
        SwitchDeck(0);
    if (!m_deckATurn && SwitchIsOn(L"AUTOMATION_B"))
        SwitchDeck(1);
    m_deckATurn = !m_deckATurn;
    ControlRoom::GetInstance()->RequestFeedback();
}

void Automation::SwitchDeck(int deck)
{
    Bank* bank = Project::GetInstance()->GetDeckBank(deck).Get();
    if (!bank)
        return;
    const Pavo::Cell* current = EngineAdapter::GetInstance()->GetDeckCell(deck);

    Pavo::Cell* filled[Bank::kCellCount];
    int count = 0;
    for (int i = 0; i < Bank::kCellCount; ++i)
        if (Pavo::Cell* cell = bank->GetCell(i); cell->GetVisual())
            filled[count++] = cell;
    if (count == 0)
        return;

    Pavo::Cell* candidate;
    for (;;) {
        // The 0.999 keeps the top draw inside the list.
        const int k = static_cast<int>(double(Rand15()) * count * 0.999 / kRand15Max);
        candidate = filled[k];
        if (candidate != current)
            break;
        if (count == 1)
            return; // the deck already plays the only filled cell
    }
    TriggerInstalledCell(deck, candidate);
}
