// The time from a key press to the output: without the controller the
// program reads the mapping file's "NoInterface" class, whose keys play deck
// A's cells; the keys that play its first two cells are pressed in turn
// through the X server (its test extension, so the press comes as from the
// keyboard) until the first picture on the screen shows the cell. Over 60
// presses at random moments, windowed (the master preview) and full screen;
// median and 95th percentile beside one tick plus one frame. A mapping whose
// keys play nothing gives a row of misses. Needs an X display.
#include "LatencyProbe.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <regex>

#include <X11/extensions/XTest.h>

namespace {

latency::LatencyProgram* g_program = nullptr;
constexpr int kPresses = 60;

// The key names that the shipped mapping's "NoInterface" class gives deck
// A's first two cells ("keyboard:0:1" gives "1"); empty when it has none.
std::vector<std::string> CellKeys()
{
    std::ifstream in(std::string(PAVO_RUN_FOLDER) + "/mappings.xml");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t from = text.find("CLASS=\"NoInterface\"");
    std::vector<std::string> keys;
    for (const char* cell : {"ID_DECKA_CELL1", "ID_DECKA_CELL2"}) {
        const std::regex item(std::string("<ITEM ID=\"") + cell + "\"[^>]*>\\s*<CHANNEL ID=\"keyboard:[^:]*:([^\"]+)\"");
        std::smatch found;
        if (from == std::string::npos || !std::regex_search(text.begin() + long(from), text.end(), found, item))
            return {};
        keys.push_back(found[1]);
    }
    return keys;
}

// A key name of one character as the X server's key (digits and letters).
KeyCode KeyOf(const std::string& name)
{
    return XKeysymToKeycode(wxGetX11Display(), XStringToKeysym(name.c_str()));
}

void Key(Display* display, KeyCode key, bool down)
{
    XTestFakeKeyEvent(display, key, down ? True : False, 0);
    XFlush(display);
}

void Row(benchmark::State& state, bool fullScreen, const char* row)
{
    if (!g_program) {
        state.SkipWithError("the program did not start");
        return;
    }
    const std::vector<std::string> names = CellKeys();
    if (names.size() != 2 || !KeyOf(names[0]) || !KeyOf(names[1])) {
        state.SkipWithError("the mapping file gives deck A's first cells no keys");
        return;
    }
    const KeyCode keys[2] = {KeyOf(names[0]), KeyOf(names[1])};
    if (!g_program->SetFullScreen(fullScreen)) {
        state.SkipWithError(fullScreen ? "the output did not go full screen" : "the output did not come back");
        return;
    }
    // The keyboard follows the pointer without a window manager: it goes
    // over the main window (or stays over the full-screen output).
    if (!fullScreen) {
        const wxPoint at = g_program->Frame()->GetScreenPosition() + wxPoint(200, 200);
        XTestFakeMotionEvent(wxGetX11Display(), -1, at.x, at.y, 0);
        g_program->Pump(200);
    }
    auto time = [&](int count) {
        return g_program->Time(
            count,
            [&](int n, Display* display) {
                Key(display, keys[(n + 1) % 2], false);
                Key(display, keys[n % 2], true);
            },
            [](int n) { return n % 2 ? latency::kGreen : latency::kRed; },
            [](int n) { return EngineAdapter::GetInstance()->GetDeckCell(0) == g_program->Cell(0, n % 2); });
    };
    for (auto _ : state) {
        if (time(4).missed == 4) {
            state.SkipWithError("the keys play nothing: the mapping's keyboard items do not reach the cells");
            break;
        }
        const latency::Presses p = time(kPresses);
        Key(wxGetX11Display(), keys[0], false);
        Key(wxGetX11Display(), keys[1], false);
        p.Print(row);
        state.counters["median_ms"] = p.Median();
        state.counters["p95_ms"] = p.P95();
        state.counters["tick_plus_frame_ms"] = p.Budget();
        state.counters["median_to_tick_ms"] = latency::Presses::Quantile(p.toTick, 0.5);
        state.counters["missed"] = p.missed;
    }
}

void KeyToMasterPreview(benchmark::State& state)
{
    Row(state, false, "key -> master preview");
}
void KeyToFullScreenOutput(benchmark::State& state)
{
    Row(state, true, "key -> full-screen output");
}
BENCHMARK(KeyToMasterPreview)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(KeyToFullScreenOutput)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "KeyLatencyBench: needs an X display\n");
        return 0;
    }
    latency::LatencyProgram program(false);
    if (program.Start(argc, argv))
        g_program = &program;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_program = nullptr;
    program.Stop();
    return 0;
}
