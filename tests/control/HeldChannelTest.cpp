// A held channel: looked up once, read every frame without a look-up, and
// looked up again when a source joins or leaves or the address changes. A
// source may leave while another thread reads: its leaving waits for the read.
#include "control/ControllerService.h"
#include "control/HeldChannel.h"
#include "tests/support/FakeControllerSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// The sources of one case: a MIDI input whose channel "0:cc:7" the cases
// hold, and a source a case makes join.
struct World {
    std::unique_ptr<FakeControllerSource> midi = std::make_unique<FakeControllerSource>(L"midi", L"A");
    std::unique_ptr<FakeControllerSource> joined;
    Channel* held = midi->GetChannel(L"0:cc:7");
};

} // namespace

TEST(HeldChannelTest, FollowsItsSourcesAndItsAddress)
{
    struct Case {
        const char* what;
        const wchar_t* address;
        std::optional<float> first;
        std::function<void(World&)> change;
        // The address of the second read (null: the held one) and its value.
        const wchar_t* secondAddress;
        std::optional<float> second;
        std::size_t lookUps;  // of "0:cc:7" on the MIDI source, both reads
    };
    const Case cases[] = {
        {"held: a new value, no second look-up", L"midi:0:0:cc:7", 0.25f,
         [](World& w) { w.held->SetValue(0.75f, false); }, nullptr, 0.75f, 1},
        {"its source turns unusable: still held", L"midi:0:0:cc:7", 0.25f,
         [](World& w) { w.midi->available = false; }, nullptr, 0.25f, 1},
        {"its source leaves", L"midi:0:0:cc:7", 0.25f, [](World& w) { w.midi.reset(); }, nullptr,
         std::nullopt, 1},
        {"another source joins: looked up again", L"midi:0:0:cc:7", 0.25f,
         [](World& w) { w.joined = std::make_unique<FakeControllerSource>(L"audio", L"X"); }, nullptr,
         0.25f, 2},
        {"the source it names joins", L"audio:0:bass", std::nullopt,
         [](World& w) {
             w.joined = std::make_unique<FakeControllerSource>(L"audio", L"X");
             w.joined->GetChannel(L"bass")->SetValue(0.5f, false);
         },
         nullptr, 0.5f, 0},
        {"the address changes", L"audio:0:bass", std::nullopt, [](World&) {}, L"midi:0:0:cc:7", 0.25f,
         1},
        {"the same address again: no look-up", L"midi:0:0:cc:7", 0.25f, [](World&) {},
         L"midi:0:0:cc:7", 0.25f, 1},
        {"an address that names nothing", L"midi:0", std::nullopt, [](World&) {}, nullptr,
         std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        world.held->SetValue(0.25f, false);
        world.midi->asked.clear();
        HeldChannel held(c.address);
        EXPECT_EQ(held.Read(), c.first);
        c.change(world);
        EXPECT_EQ(c.secondAddress ? held.Read(c.secondAddress) : held.Read(), c.second);
        EXPECT_EQ(held.GetValue(-1), c.second.value_or(-1));
        if (world.midi) {
            EXPECT_EQ(world.midi->asked.size(), c.lookUps);
        }
    }
}

namespace {

// A source whose channel holds its reader inside the read until the test
// lets it go, and which deletes its channel once it has left the service.
class SlowReadSource : public ControllerSource {
public:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool reading = false, release = false, deleted = false, readAfterDelete = false;
    };
    class SlowChannel : public Channel {
    public:
        explicit SlowChannel(Gate& gate) : Channel(L"level"), m_gate(gate) {}
        float GetValue() const override
        {
            // Nothing of the channel is touched once the read is let go.
            Gate& gate = m_gate;
            std::unique_lock<std::mutex> lock(gate.mutex);
            gate.reading = true;
            gate.changed.notify_all();
            gate.changed.wait(lock, [&gate] { return gate.release; });
            gate.readAfterDelete = gate.deleted;
            return 0.5f;
        }

    private:
        Gate& m_gate;
    };

    explicit SlowReadSource(Gate& gate) : ControllerSource(L"audio", L"Slow"), m_gate(gate), m_channel(gate) {}
    ~SlowReadSource() override
    {
        LeaveService();
        std::lock_guard<std::mutex> lock(m_gate.mutex);
        m_gate.deleted = true;
    }
    Channel* GetChannel(const std::wstring& spec) override { return spec == L"level" ? &m_channel : nullptr; }
    bool IsAvailable() override { return true; }
    void Update(double) override {}

private:
    Gate& m_gate;
    SlowChannel m_channel;
};

} // namespace

TEST(HeldChannelTest, ASourceLeavingWaitsForAReadUnderWay)
{
    SlowReadSource::Gate gate;
    auto source = std::make_unique<SlowReadSource>(gate);
    HeldChannel held;
    std::thread reader([&] { EXPECT_EQ(held.Read(L"audio:0:level"), 0.5f); });
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.changed.wait(lock, [&] { return gate.reading; });
    }
    // The source leaves and deletes its channel on another thread; the
    // reader is let go only once that is over, or once the leaving has had
    // ample time and still waits, as it must.
    std::future<void> leaving = std::async(std::launch::async, [&] { source.reset(); });
    const bool leftDuringTheRead = leaving.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready;
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.release = true;
        gate.changed.notify_all();
    }
    reader.join();
    leaving.get();
    EXPECT_FALSE(leftDuringTheRead);
    EXPECT_FALSE(gate.readAfterDelete);
}
