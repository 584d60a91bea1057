// Helpers shared by the control tests: a scripted controller source and an
// observer that records what it heard.
#pragma once

#include "control/Channel.h"
#include "control/ControllerSource.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// A source whose channels are made on request and whose availability the
// test sets; it remembers every spec it was asked for. Like a MIDI input, it
// can hold values back until its next Update (Queue).
class FakeSource : public ControllerSource {
public:
    FakeSource(const std::wstring& kind, const std::wstring& name, bool available = true)
        : ControllerSource(kind, name), available(available)
    {
    }

    Channel* GetChannel(const std::wstring& spec) override
    {
        asked.push_back(spec);
        std::unique_ptr<Channel>& slot = channels[spec];
        if (!slot)
            slot = std::make_unique<Channel>(spec);
        return slot.get();
    }
    bool IsAvailable() override { return available; }
    void Queue(Channel* channel, float value) { pending.push_back({channel, value}); }

    void Update(double time) override
    {
        updates.push_back(time);
        for (auto [channel, value] : pending)
            channel->SetValue(value, true);
        pending.clear();
        for (auto& [spec, channel] : channels)
            channel->Notify();
    }

    bool available;
    std::vector<std::wstring> asked;
    std::vector<double> updates;
    std::vector<std::pair<Channel*, float>> pending;
    std::map<std::wstring, std::unique_ptr<Channel>> channels;
};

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

