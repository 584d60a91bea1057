// A controller source for tests: its channels are made on request and its
// availability is the test's to set; it remembers every spec it was asked
// for. Like a MIDI input, it can hold values back until its next Update
// (Queue).
#pragma once

#include "control/Channel.h"
#include "control/ControllerSource.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class FakeControllerSource : public ControllerSource {
public:
    FakeControllerSource(const std::wstring& kind, const std::wstring& name, bool available = true)
        : ControllerSource(kind, name), available(available)
    {
    }

    ~FakeControllerSource() override { LeaveService(); }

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
