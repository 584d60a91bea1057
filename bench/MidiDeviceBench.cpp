// The tick's cost of a MIDI input: applying a burst of queued messages and
// flushing every channel, with the channels a controller mapping asks for.
#include "control/midi/MidiDevice.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class BenchMidiDevice : public MidiDevice {
public:
    BenchMidiDevice() : MidiDevice(L"bench") {}
    bool Open() override { return true; }
    void Close() override {}
    bool Start() override { return true; }
    void Stop() override {}
};

void MidiDeviceTick(benchmark::State& state)
{
    BenchMidiDevice device;
    for (int n = 0; n < 48; ++n) {
        device.GetChannel(L"0:cc:" + std::to_wstring(n));
        device.GetChannel(L"0:note+:" + std::to_wstring(n + 36));
    }
    device.GetChannel(L"0:cc+:100");
    device.GetChannel(L"omni:activity");
    const int events = int(state.range(0));
    double time = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < events; ++i)
            device.PushEvent(new MidiEvent{0xB0, std::uint8_t(i % 48), std::uint8_t(i & 0x7F)});
        device.Update(time += 0.03);
    }
    state.SetItemsProcessed(state.iterations() * events);
}

BENCHMARK(MidiDeviceTick)->Arg(0)->Arg(16)->Arg(256);

} // namespace

BENCHMARK_MAIN();
