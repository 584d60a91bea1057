// Helpers shared by the control tests: an observer that records what it heard.
#pragma once

#include "control/Channel.h"
#include "tests/support/FakeControllerSource.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Records every notification: the subject and the value it held.
class RecordingObserver : public Observer {
public:
    void Update(Observable* source, ObservableData*) override
    {
        subjects.push_back(source);
        values.push_back(static_cast<Channel*>(source)->GetValue());
    }
    int Count() const { return static_cast<int>(values.size()); }

    std::vector<Observable*> subjects;
    std::vector<float> values;
};

// Observes a channel for the lifetime of the watcher.
class Watch : public RecordingObserver {
public:
    explicit Watch(Channel* channel) : m_channel(channel) { m_channel->AddObserver(this); }
    ~Watch() override { m_channel->RemoveObserver(this); }

private:
    Channel* m_channel;
};

