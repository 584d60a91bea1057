/*
 * Forwards the read to the held channel, adding no caching.
 */
#include "generators/modules/GeneratorBassChannel.h"

std::optional<float> GeneratorBassChannel::Read()
{
    return m_channel.Read();
}
