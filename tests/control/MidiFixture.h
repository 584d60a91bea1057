// Helpers of the MIDI tests: a trace that records its lines, the loopback
// back end installed for the length of a test, and a channel observer.
#pragma once

#include "control/Channel.h"
#include "core/Trace.h"
#include "platform/midi/LoopbackBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

class RecordingTrace : public Trace {
public:
    void Debug(const wchar_t* message) override { Add(L"debug: ", message); }
    void Log(const wchar_t* message) override { Add(L"log: ", message); }

    std::vector<std::wstring> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    int Count(const std::wstring& line)
    {
        const auto lines = Lines();
        return int(std::count(lines.begin(), lines.end(), line));
    }

private:
    void Add(const wchar_t* channel, const wchar_t* message)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(channel + std::wstring(message));
    }
    std::mutex m_mutex; // MIDI input logs from the driver's thread
    std::vector<std::wstring> m_lines;
};

// Installs a recording trace and a loopback MIDI back end for each test.
class MidiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Trace::Install(trace = new RecordingTrace);
        auto backend = std::make_unique<midi::LoopbackBackend>();
        loop = backend.get();
        ASSERT_TRUE(midi::InstallBackend(std::move(backend)));
    }
    void TearDown() override
    {
        EXPECT_TRUE(midi::InstallBackend(nullptr)) << "a port was left open";
        Trace::Uninstall();
    }

    RecordingTrace* trace = nullptr;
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
