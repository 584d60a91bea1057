/*
 * Turns clicks and controller changes into a choice of bank for one deck. SetDeck finds and
 * observes the channels, Update and Click work out a bank from the project's list, and Show passes
 * it to the application. The selector stores no bank: the one shown is asked for each time, and
 * without it neither input does anything.
 */
#include "ui/cells/BankSelector.h"

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "core/SimpleList.h"
#include "engine/project/Bank.h"
#include "engine/project/ProjectGuard.h"
#include "engine/project/Project.h"
#include "ui/PVApplication.h"

#include <cmath>

int BankSelector::IndexForValue(float value, int count)
{
    if (count <= 0 || !std::isfinite(value))
        return 0;
    // The value is rounded to the nearest of 128 steps per unit: 0.5 gives step 64, which among 5
    // banks is index 4. The remainder is taken as a double, before the cast, so a huge value
    // cannot overflow the int.
    const double steps = std::floor(16.0 * value * 8.0 + 0.5);
    const int index = static_cast<int>(std::fmod(steps, double(count)));
    // fmod keeps the sign: step -1 among 5 banks gives -1, which becomes 4.
    return index < 0 ? index + count : index;
}

bool BankSelector::SetDeck(int deck)
{
    Detach();
    m_deck = deck;
    ControlRoom* room = ControlRoom::GetInstance();
    m_bankChannel = room->FindChannel(deck == 0 ? L"BANK_A" : L"BANK_B");
    m_enterChannel = room->FindChannel(deck == 0 ? L"ID_DECKA_ENTER" : L"ID_DECKB_ENTER");
    if (m_bankChannel)
        m_bankChannel->AddObserver(this);
    // Both names may map to one channel, which is then observed once; Detach makes the same test.
    if (m_enterChannel && m_enterChannel != m_bankChannel)
        m_enterChannel->AddObserver(this);
    return true;
}

void BankSelector::Detach()
{
    if (m_bankChannel)
        m_bankChannel->RemoveObserver(this);
    if (m_enterChannel && m_enterChannel != m_bankChannel)
        m_enterChannel->RemoveObserver(this);
    m_bankChannel = nullptr;
    m_enterChannel = nullptr;
}

Bank* BankSelector::GetShownBank() const
{
    if (ProjectGuard::IsBusy())
        return nullptr;
    return Project::GetInstance()->GetDeckBank(m_deck).Get();
}

Bank* BankSelector::BankAt(int steps)
{
    IteratorPtr<Bank> it(Project::GetInstance()->CreateIterator());
    for (; !it->IsDone() && steps > 0; it->Next())
        --steps;
    // 0 steps gives the first bank; running past the end, or an empty list, gives null, which Show
    // ignores.
    return it->IsDone() ? nullptr : it->Current();
}

void BankSelector::Show(Bank* bank)
{
    if (PVApplication* app = PVApplication::GetInstance(); app && bank)
        app->ShowBankOnDeck(m_deck, bank);
}

void BankSelector::Click(int y)
{
    Bank* shown = GetShownBank();
    if (!shown)
        return;
    Project* project = Project::GetInstance();
    // The list's order, not the banks' numbers: walked like the bank channel's index.
    IteratorPtr<Bank> it(project->CreateIterator());
    Bank* first = nullptr;
    Bank* previous = nullptr;
    Bank* before = nullptr;
    Bank* after = nullptr;
    Bank* last = nullptr;
    bool found = false;
    for (; !it->IsDone(); it->Next()) {
        Bank* bank = it->Current();
        if (!first)
            first = bank;
        // Tested before the match below, so the shown bank is not taken as its own successor.
        if (found && !after)
            after = bank;
        if (bank == shown) {
            found = true;
            before = previous;
        }
        previous = bank;
        last = bank;
    }
    if (!found)
        return;
    // For banks A, B, C with C shown, a click at y 16 wraps to A and one at 17 goes to B.
    Show(y <= kClickBoundary ? (after ? after : first) : (before ? before : last));
}

void BankSelector::Update(Observable* source, ObservableData*)
{
    if (!GetShownBank())
        return;
    // The cast relies on this object being registered with channels and nothing else.
    const auto* channel = static_cast<const Channel*>(source);
    if (channel->GetName().find(L"note") != std::wstring::npos) {
        // A button's release, at 0, is ignored, so each press acts once.
        if (channel->GetValue() > 0.5f)
            if (PVApplication* app = PVApplication::GetInstance())
                app->UpdateDeckFX(m_deck);
        return;
    }
    // The enter channel can be mapped without a bank channel, and then there is no value to read.
    if (!m_bankChannel)
        return;
    Show(BankAt(IndexForValue(m_bankChannel->GetValue(), Project::GetInstance()->GetBankCount())));
}
