#include "generators/modules/GeneratorBassChannel.h"

#include "control/Channel.h"

std::optional<float> GeneratorBassChannel::Read()
{
    if (const Channel* bass = m_channel.Get())
        return bass->GetValue();
    return std::nullopt;
}
