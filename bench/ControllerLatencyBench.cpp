// The time from the dedicated controller to the output: a pad's note-on fed
// to the controller's MIDI input (the loopback back end's, with the program's
// real start-up finding it) until the first picture on the screen shows the
// pad's cell, and the crossfader's control change until the picture shows the
// other deck. Each over 60 inputs at random moments, windowed (the master
// preview, which is then the output) and full screen on the monitor; median
// and 95th percentile beside one tick plus one frame at the frame rate
// measured meanwhile. Needs an X display (make bench runs under a virtual one).
#include "LatencyProbe.h"

namespace {

latency::LatencyProgram* g_program = nullptr;

constexpr int kPresses = 60;
constexpr int kPadA1 = 10, kPadB1 = 20, kCrossfader = 7;

// Deck A's pads 1 and 2 in turn: red, green, red, ...
latency::Presses TimePads(int count)
{
    ScriptedController& pads = *g_program->Controller();
    pads.Turn(kCrossfader, 0);
    g_program->Pump(300);
    return g_program->Time(
        count,
        [&](int n, Display*) {
            pads.Release(kPadA1 + (n + 1) % 2);
            pads.Press(kPadA1 + n % 2);
        },
        [](int n) { return n % 2 ? latency::kGreen : latency::kRed; },
        [](int n) { return EngineAdapter::GetInstance()->GetDeckCell(0) == g_program->Cell(0, n % 2); });
}

// With deck A red and deck B blue, the fader from one end to the other.
latency::Presses TimeCrossfader(int count)
{
    ScriptedController& pads = *g_program->Controller();
    pads.Press(kPadA1);
    pads.Press(kPadB1);
    pads.Turn(kCrossfader, 127);
    g_program->Pump(300);
    return g_program->Time(
        count, [&](int n, Display*) { pads.Turn(kCrossfader, n % 2 ? 127 : 0); },
        [](int n) { return n % 2 ? latency::kBlue : latency::kRed; },
        [](int n) {
            const float x = ControlRoom::GetInstance()->FindVariable(MakeFourCC("MXAB"))->GetValue();
            return n % 2 ? x == 1.0f : x == 0.0f;
        });
}

void Row(benchmark::State& state, bool fullScreen, bool crossfader, const char* row)
{
    if (!g_program) {
        state.SkipWithError("the program did not start");
        return;
    }
    if (!g_program->SetFullScreen(fullScreen)) {
        state.SkipWithError(fullScreen ? "the output did not go full screen" : "the output did not come back");
        return;
    }
    for (auto _ : state) {
        // A few presses first, so that every cell has been shown once.
        if ((crossfader ? TimeCrossfader(4) : TimePads(4)).missed == 4) {
            state.SkipWithError("the controller's inputs change nothing on the screen");
            break;
        }
        latency::Report(state, crossfader ? TimeCrossfader(kPresses) : TimePads(kPresses), row);
    }
}

void PadToMasterPreview(benchmark::State& state)
{
    Row(state, false, false, "pad -> master preview");
}
void CrossfaderToMasterPreview(benchmark::State& state)
{
    Row(state, false, true, "crossfader -> master preview");
}
void PadToFullScreenOutput(benchmark::State& state)
{
    Row(state, true, false, "pad -> full-screen output");
}
void CrossfaderToFullScreenOutput(benchmark::State& state)
{
    Row(state, true, true, "crossfader -> full-screen output");
}
BENCHMARK(PadToMasterPreview)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CrossfaderToMasterPreview)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PadToFullScreenOutput)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CrossfaderToFullScreenOutput)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return latency::Main(argc, argv, true, g_program);
}
