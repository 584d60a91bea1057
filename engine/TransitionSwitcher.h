// The transition switcher: the controller's fader-mode knob ("FADER_MODE")
// picks the crossfade's transition among three. The knob's 7-bit positions
// 0, 1 and 2 choose the TRANSITION3 preference, the transition library's
// first transition and the TRANSITION2 preference; higher positions and
// names the library does not hold change nothing.
//
// Contract: user-interface thread only. Shutdown runs before the control
// room's shutdown (the channel belongs to it); it may run twice, and without
// an Initialize.
#pragma once

#include "core/Observable.h"
#include "core/Singleton.h"

class Channel;

class TransitionSwitcher : public T_Singleton<TransitionSwitcher>, public Observer {
public:
    ~TransitionSwitcher() override = default;

    // Observes "FADER_MODE" when it is mapped. Always true.
    bool Initialize();
    // The knob moved.
    void Update(Observable* source, ObservableData* data) override;
    void Shutdown();

    Channel* GetChannel() const { return m_channel; }

private:
    friend class T_Singleton<TransitionSwitcher>;
    TransitionSwitcher() = default;

    Channel* m_channel = nullptr; // the control room's
};
