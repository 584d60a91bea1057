#include "control/ControlVariable.h"

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "core/TimeService.h"

#include <cmath>

float SnapToNormalSpeed(float speed)
{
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
    Bind(nullptr);
}

void ControlVariable::Bind(Channel* channel)
{
    if (m_channel)
        m_channel->RemoveObserver(this);
    m_channel = channel;
    if (m_channel)
        m_channel->AddObserver(this);
}

void ControlVariable::TakeValue(float value)
{
    m_updating = true;
    SetValue(value);
    m_updating = false;
}

void ControlVariable::OnChanged()
{
    if (!m_updating && m_channel)
        m_channel->SetValue(GetValue(), false);
}

void ControlVariable::Update(Observable*, ObservableData*)
{
    if (m_channel)
        TakeValue(m_channel->GetValue());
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
    if (m_lastSmoothing > 0.0) {
        const double current = m_current + (static_cast<double>(m_target) - m_current) * 15.0 * (now - m_lastSmoothing);
        m_current = static_cast<float>(current);
        SetValue(m_current);
    }
    m_lastSmoothing = now;
}
