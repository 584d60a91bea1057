/*
 * Works out the crossfader position, 0 at deck A's end and 1 at deck B's. Notify takes one step,
 * and Update takes one more whenever an observed channel reports. Update must call FaderStart
 * before that step, because it compares the old mix with the fader's new value. SetValue also
 * writes to the blend channel, or the next step would bring the old fader value back.
 */
#include "control/MixChannel.h"

#include "control/ControlRoom.h"
#include "control/DeckEngine.h"

#include <algorithm>

MixChannel::MixChannel()
{
    ControlRoom* room = ControlRoom::GetInstance();
    m_fullA = room->FindChannel(L"FULL_A");
    m_fullB = room->FindChannel(L"FULL_B");
    m_blend = room->FindChannel(L"BLEND_CC");
    m_autofadeSpeed = room->FindChannel(L"AUTOFADE_SPEED");
    m_faderStart = room->FindChannel(L"FADER_START");
    for (Channel* observed : {m_fullA, m_fullB, m_blend, m_autofadeSpeed})
        if (observed)
            observed->AddObserver(this);
}

MixChannel::~MixChannel()
{
    for (Channel* observed : {m_fullA, m_fullB, m_blend, m_autofadeSpeed})
        if (observed)
            observed->RemoveObserver(this);
}

void MixChannel::SetValue(float value, bool markChanged)
{
    StoreValue(value);
    if (m_blend)
        m_blend->SetValue(value, false);
    if (markChanged) {
        SetChanged();
        NotifyObservers();
    }
}

void MixChannel::Notify()
{
    int direction = 0;
    if (m_fullA && m_fullA->GetValue() > 0.5f)
        direction = -1;
    if (m_fullB && m_fullB->GetValue() > 0.5f)
        direction = 1;

    const float current = GetValue();
    float next = current;
    if (direction != 0) {
        // Speed 0 jumps to the end; speed 1 moves 1/101 per tick.
        const float speed = m_autofadeSpeed ? m_autofadeSpeed->GetValue() : 0.0f;
        // At speed 0.5 a step is 1 - 0.495 = 0.505, so a fade from 0 reaches 0.505 and then is
        // clamped to 1.
        next = std::clamp(current + direction * (1.0f - speed / 1.01f), 0.0f, 1.0f);
    } else if (m_blend) {
        next = m_blend->GetValue();
    }
    if (next != current) {
        StoreValue(next);
        SetChanged();
        NotifyObservers();
    }
}

void MixChannel::Update(Observable* source, ObservableData*)
{
    FaderStart(static_cast<Channel*>(source));
    Notify();
}

void MixChannel::FaderStart(Channel* changed)
{
    if (!m_faderStart || m_faderStart->GetValue() <= 0.5f || changed != m_blend)
        return;
    const float mix = GetValue();
    const float fader = m_blend->GetValue();
    // With the mix at 0.0, a fader at 0.2 restarts deck B. The step after it moves the mix to 0.2,
    // so going on to 0.3 restarts nothing.
    if (mix == 0.0f && fader != 0.0f)
        RestartDeck(DeckEngine::kDeckB);
    else if (mix == 1.0f && fader != 1.0f)
        RestartDeck(DeckEngine::kDeckA);
}

void MixChannel::RestartDeck(int deck)
{
    DeckEngine* engine = DeckEngine::Get();
    if (!engine)
        return;
    if (Pavo::Cell* cell = engine->GetDeckCell(deck))
        engine->TriggerCell(deck, cell);
}
