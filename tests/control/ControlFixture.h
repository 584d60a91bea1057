// Helpers shared by the control tests: an observer that records what it heard.
#pragma once

#include "control/Channel.h"
#include "tests/support/RecordingObserver.h"
#include "tests/support/FakeControllerSource.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Observes a channel for the lifetime of the watcher.
class Watch : public RecordingObserver {
public:
    explicit Watch(Channel* channel) : m_channel(channel) { m_channel->AddObserver(this); }
    ~Watch() override { m_channel->RemoveObserver(this); }

private:
    Channel* m_channel;
};

