/*
 * Ties a recorder's registration to its lifetime, so the channel must outlive it.
 */
#include "tests/control/midi/MidiFixture.h"

ChannelRecorder::ChannelRecorder(Channel* channel) : m_channel(channel)
{
    channel->AddObserver(this);
}

ChannelRecorder::~ChannelRecorder()
{
    m_channel->RemoveObserver(this);
}
