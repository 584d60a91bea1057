// Helpers of the MIDI tests: a trace that records its lines, the loopback
// back end installed for the length of a test, and a channel observer.
#pragma once

#include "control/Channel.h"
#include "core/Trace.h"
#include "platform/midi/LoopbackBackend.h"
#include "tests/support/ScopedTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Installs a recording trace and a loopback MIDI back end for each test.
class MidiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto backend = std::make_unique<midi::LoopbackBackend>();
        loop = backend.get();
        ASSERT_TRUE(midi::InstallBackend(std::move(backend)));
    }
    void TearDown() override
    {
        EXPECT_TRUE(midi::InstallBackend(nullptr)) << "a port was left open";
    }

    ScopedTrace<> trace;
    midi::LoopbackBackend* loop = nullptr;
};

// Counts the notifications of a channel and the value each one saw.
class ChannelRecorder : public Observer {
public:
    explicit ChannelRecorder(Channel* channel);
    // Out of line: inlined into a test, the list's owning branch looks to the
    // compiler like a delete of a stack object.
    ~ChannelRecorder() override;
    void Update(Observable*, ObservableData*) override { heard.push_back(m_channel->GetValue()); }

    std::vector<float> heard;

private:
    Channel* m_channel;
};
