// Control variables join the control room's standard variables (the values the
// engine reads every frame) to the channels the controllers move. A control
// variable follows the mapped channel of its own name and, when the program
// sets it, writes the value back to that channel silently (the channel's
// observers are not told, so nothing echoes).
//
// The speed variable snaps to the normal speed; the jog variable turns a
// wrapping rotary encoder into a smoothed, unbounded rotation and never
// writes back. A variable whose name has no mapping stays unbound and simply
// keeps what the program sets.
//
// Bound channels must outlive the variable, or the variable must be deleted
// first (it detaches in its destructor). Binding, lookups and deletion:
// user-interface thread only. The render thread reads the values through
// Variable and may set them too: channels drive on-screen controls, which
// only the user-interface thread may touch, so a value set on another
// thread is stored at once but reaches the channel at the control room's
// next tick (WriteBackQueued).
#pragma once

#include "core/FourCC.h"
#include "core/Observable.h"
#include "core/Variable.h"

#include <atomic>

class Channel;

// A value strictly between 0.7 and 0.8 becomes exactly 0.75, the speed at which
// a deck plays at normal speed, so speed controls have a detent there.
float SnapToNormalSpeed(float speed);

class ControlVariable : public Variable, public Observer {
public:
    // A float variable at 0; when the control room maps this name, the
    // variable binds to that channel and takes its value.
    ControlVariable(const wchar_t* name, FourCC id);
    ~ControlVariable() override;

    // Observes channel (null unbinds) instead of the bound one; the value is
    // not taken.
    void Bind(Channel* channel);
    Channel* GetChannel() const { return m_channel.load(std::memory_order_acquire); }

    // Writes the current value of every variable set off the user-interface
    // thread since the last call back to its channel. User-interface thread.
    static void WriteBackQueued();

    // The bound channel flushed: the variable takes its value.
    void Update(Observable* source, ObservableData* data) override;

protected:
    // Writes the value back to the bound channel, without its mark, unless
    // the value came from that channel; off the user-interface thread the
    // write waits in the queue.
    void OnChanged() override;
    // Sets the variable's value as coming from the channel (no write-back).
    void TakeValue(float value);

private:
    // Read by the thread that sets the value; changed only while nothing else runs.
    std::atomic<Channel*> m_channel{nullptr};
    // Only the user-interface thread takes channel values, so only it reads this.
    bool m_updating = false;
};

class SpeedControlVariable : public ControlVariable {
public:
    using ControlVariable::ControlVariable;
    // Takes the channel's value through SnapToNormalSpeed.
    void Update(Observable* source, ObservableData* data) override;
};

class JogVariable : public ControlVariable {
public:
    // The resolution a jog asks of its channel: a MIDI channel then divides
    // 7-bit values by 2047, so that one encoder tick is a small rotation.
    static constexpr int kJogResolution = 4096;

    JogVariable(const wchar_t* name, FourCC id);

    // The bound channel flushed: the encoder's movement since the last value
    // is added to the target, 16 per full turn of the channel's range; a step
    // of more than half the range is taken as the encoder wrapping.
    void Update(Observable* source, ObservableData* data) override;

    // Moves the value towards the target by 15 × the seconds since the last
    // smoothing (not limited: a gap over 1/15 s overshoots). Reads the program
    // clock; the control room calls it at the start of every tick.
    void Smooth();
    void Smooth(double now);

    float GetTarget() const { return m_target; }

protected:
    // A jog never writes back to its channel.
    void OnChanged() override {}

private:
    float m_lastInput = -1.0f;
    float m_target = 0.0f;
    float m_current = 0.0f;
    double m_lastSmoothing = 0.0;
};
