// The crossfader channel. Its value comes from the controller's fader
// ("BLEND_CC"), from an automatic fade while a full-side button ("FULL_A",
// "FULL_B") is held, at the speed of "AUTOFADE_SPEED", and, through the
// crossfader adapter, from the on-screen slider. With "FADER_START" on,
// moving the controller's fader away from one end restarts the cell of the
// deck that fades in.
//
// The five mapping channels are looked up in the control room when the mix
// channel is made; any may be missing. The four it observes must outlive it,
// or it must be deleted first. User-interface thread only.
#pragma once

#include "control/Channel.h"
#include "core/Observable.h"

class MixChannel : public Observer, public Channel {
public:
    MixChannel();
    ~MixChannel() override;

    // Stores the value even when unchanged and passes it to "BLEND_CC"
    // silently; with markChanged the observers are told at once.
    void SetValue(float value, bool markChanged) override;

    // One crossfader step: a held full-side button moves the value towards
    // its end ("FULL_B" wins over "FULL_A"), else the value follows
    // "BLEND_CC"; observers are told at once when the value changed. The
    // control room calls it every tick.
    void Notify() override;

    // An observed channel flushed: fader start, then a crossfader step.
    void Update(Observable* source, ObservableData* data) override;

private:
    void FaderStart(Channel* changed);
    static void RestartDeck(int deck);

    Channel* m_fullA;
    Channel* m_fullB;
    Channel* m_blend;
    Channel* m_autofadeSpeed;
    Channel* m_faderStart;
};
