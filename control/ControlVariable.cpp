/*
 * Carries values both ways between a variable and its bound channel. A channel's flush arrives in
 * Update, which stores the value under a flag that keeps OnChanged from writing it back. A value
 * the program sets goes out through OnChanged, at once on the main thread, otherwise through a
 * locked queue that WriteBackQueued empties. The jog differs: its Update only moves a target, and
 * Smooth brings the value after it.
 */
#include "control/ControlVariable.h"

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "core/system/TimeService.h"

#include <wx/thread.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

// Variables set off the user-interface thread whose channel has not been
// given the value yet, each once.
struct WriteBackQueue {
    std::mutex lock;
    std::vector<ControlVariable*> pending;
};

// Never destroyed: variables may be deleted after static destruction began.
WriteBackQueue& Queue()
{
    static WriteBackQueue* queue = new WriteBackQueue;
    return *queue;
}

} // namespace

float SnapToNormalSpeed(float speed)
{
    // Both bounds are exclusive: 0.72 becomes 0.75, while 0.7f and 0.8f pass unchanged.
    return speed > 0.7f && speed < 0.8f ? 0.75f : speed;
}

ControlVariable::ControlVariable(const wchar_t* name, FourCC id) : Variable(name, id, 0.0f)
{
    if (Channel* channel = ControlRoom::GetInstance()->FindChannel(name)) {
        Bind(channel);
        TakeValue(channel->GetValue());
    }
}

ControlVariable::~ControlVariable()
{
    {
        WriteBackQueue& queue = Queue();
        std::lock_guard<std::mutex> guard(queue.lock);
        // Taken out of the queue before the unbinding, so that no later write-back meets a deleted
        // variable.
        queue.pending.erase(std::remove(queue.pending.begin(), queue.pending.end(), this), queue.pending.end());
    }
    Bind(nullptr);
}

void ControlVariable::Bind(Channel* channel)
{
    if (Channel* old = GetChannel())
        old->RemoveObserver(this);
    m_channel.store(channel, std::memory_order_release);
    if (channel)
        channel->AddObserver(this);
}

void ControlVariable::WriteBackQueued()
{
    std::vector<ControlVariable*> batch;
    {
        WriteBackQueue& queue = Queue();
        std::lock_guard<std::mutex> guard(queue.lock);
        // Swapping keeps the lock short: channels are set without it, and a value set meanwhile
        // queues its variable for the next call.
        batch.swap(queue.pending);
    }
    // Variables are deleted on this thread only, so none of these went away
    // since the swap.
    for (ControlVariable* variable : batch)
        if (Channel* channel = variable->GetChannel())
            channel->SetValue(variable->GetValue(), false);
}

void ControlVariable::TakeValue(float value)
{
    m_updating = true;
    SetValue(value);
    m_updating = false;
}

void ControlVariable::OnChanged()
{
    Channel* channel = GetChannel();
    if (!channel)
        return;
    if (!wxIsMainThread()) {
        WriteBackQueue& queue = Queue();
        std::lock_guard<std::mutex> guard(queue.lock);
        // One entry is enough, since the write-back reads the value only when it runs: of several
        // sets the last one wins.
        if (std::find(queue.pending.begin(), queue.pending.end(), this) == queue.pending.end())
            queue.pending.push_back(this);
        return;
    }
    if (!m_updating)
        channel->SetValue(GetValue(), false);
}

void ControlVariable::Update(Observable*, ObservableData*)
{
    if (Channel* channel = GetChannel())
        TakeValue(channel->GetValue());
}

void SpeedControlVariable::Update(Observable*, ObservableData*)
{
    if (Channel* channel = GetChannel())
        TakeValue(SnapToNormalSpeed(channel->GetValue()));
}

JogVariable::JogVariable(const wchar_t* name, FourCC id) : ControlVariable(name, id)
{
    // Only a MIDI channel has a resolution; other kinds ignore the request.
    if (Channel* channel = GetChannel())
        channel->SetResolution(kJogResolution);
}

void JogVariable::Update(Observable*, ObservableData*)
{
    Channel* channel = GetChannel();
    if (!channel)
        return;
    const float input = channel->GetValue();
    if (m_lastInput < 0.0f) {
        // The first value only sets the reference.
        m_lastInput = input;
        return;
    }
    float step = input - m_lastInput;
    // A move from 0.95 to 0.05 gives -0.9, which becomes +0.1 and adds 1.6 to the target. A step
    // still beyond 1 after the correction, such as 2.5 turned into 1.5, is dropped.
    if (std::fabs(step) > 0.5f) {
        step += step > 0.0f ? -1.0f : 1.0f;
        if (std::fabs(step) > 1.0f)
            step = 0.0f;
    }
    m_target += 16.0f * step;
    m_lastInput = input;
}

void JogVariable::Smooth()
{
    Smooth(TimeService::GetInstance()->GetTime());
}

void JogVariable::Smooth(double now)
{
    // The first call only records the time, as there is no gap to scale by yet. With a gap of 1/60
    // s the value then covers a quarter of the remaining distance.
    if (m_lastSmoothing > 0.0) {
        const double current = m_current + (static_cast<double>(m_target) - m_current) * 15.0 * (now - m_lastSmoothing);
        m_current = static_cast<float>(current);
        SetValue(m_current);
    }
    m_lastSmoothing = now;
}
