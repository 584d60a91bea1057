// The time from a key press to the output: without the controller the
// program reads the mapping file's "NoInterface" class, whose keys play deck
// A's cells. The keys that play its first two cells are pressed in turn until
// the first picture on the screen shows the cell: windowed, each key event is
// queued to the window that has the keyboard focus as the toolkit hands it
// one; full screen, the X server delivers it to the output window, which has
// the keyboard while it covers the only monitor. Over 60 presses at random
// moments; median and 95th percentile beside one tick plus one frame. A
// mapping whose keys play nothing ends its rows with the reason. Needs an X
// display.
#include "LatencyProbe.h"

#include "control/KeyboardService.h"
#include "tests/support/TopLevelWindows.h"

#include <wx/event.h>
#include <wx/window.h>

#include <fstream>
#include <iterator>
#include <regex>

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

// Queues a key event of a one-character key (a digit or a letter) to the
// window; any thread.
void Key(wxWindow* window, char key, bool down)
{
    auto* event = new wxKeyEvent(down ? wxEVT_KEY_DOWN : wxEVT_KEY_UP);
    event->m_keyCode = key;
    event->m_uniChar = static_cast<wxChar>(key);
    // No physical key: the press and its release pair by the key code.
    event->m_rawFlags = 0;
    event->SetEventObject(window);
    event->SetId(window->GetId());
    wxQueueEvent(window->GetEventHandler(), event);
}

// The full-screen output window, found by its name; 0 when none is open.
Window OutputWindow(Display* display)
{
    return FindTopLevelWindow(display, [](const std::string& name) { return name == "VideoOutput"; });
}

// A key event of a one-character key sent to the window as the X server
// delivers a key pressed while that window has the keyboard.
void XKey(Display* display, Window window, char key, bool down)
{
    XEvent event{};
    event.xkey.type = down ? KeyPress : KeyRelease;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, static_cast<KeySym>(key));
    XSendEvent(display, window, False, down ? KeyPressMask : KeyReleaseMask, &event);
    XFlush(display);
}

void Row(benchmark::State& state, bool fullScreen, const char* row)
{
    if (!g_program) {
        state.SkipWithError("the program did not start");
        return;
    }
    const std::vector<std::string> names = CellKeys();
    if (names.size() != 2 || names[0].size() != 1 || names[1].size() != 1) {
        state.SkipWithError("the mapping file gives deck A's first cells no keys of one character");
        return;
    }
    const char keys[2] = {names[0][0], names[1][0]};
    if (!g_program->SetFullScreen(fullScreen)) {
        state.SkipWithError(fullScreen ? "the output did not go full screen" : "the output did not come back");
        return;
    }
    wxWindow* focus = wxWindow::FindFocus();
    wxWindow* target = focus ? focus : g_program->Frame();
    const Window output = fullScreen ? OutputWindow(wxGetX11Display()) : 0;
    if (fullScreen && !output) {
        state.SkipWithError("no full-screen output window");
        return;
    }
    auto time = [&](int count) {
        return g_program->Time(
            count,
            [&](int n, Display* display) {
                if (output) {
                    XKey(display, output, keys[(n + 1) % 2], false);
                    XKey(display, output, keys[n % 2], true);
                    return;
                }
                Key(target, keys[(n + 1) % 2], false);
                Key(target, keys[n % 2], true);
            },
            [](int n) { return n % 2 ? latency::kGreen : latency::kRed; },
            [](int n) { return EngineAdapter::GetInstance()->GetDeckCell(0) == g_program->Cell(0, n % 2); });
    };
    for (auto _ : state) {
        if (time(4).missed == 4) {
            // The keyboard source is made at the first key the program hears.
            state.SkipWithError(KeyboardService::PeekInstance()
                                    ? "the keys reach the program but play nothing: the mapping's keys are not bound"
                                    : "no key reached the program");
            break;
        }
        const latency::Presses p = time(kPresses);
        for (const char key : keys) {
            if (output)
                XKey(wxGetX11Display(), output, key, false);
            else
                Key(target, key, false);
        }
        latency::Report(state, p, row);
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
    return latency::Main(argc, argv, false, g_program);
}
