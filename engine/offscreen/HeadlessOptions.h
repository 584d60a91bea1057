// What an off-screen run of the engine renders: the project and preferences
// it reads, the output size and pacing, the controls it sets before the first
// frame, and where the pictures go. pavo-render reads its command line into
// one (tools/RenderCommandLine.h).
#pragma once

#include "core/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct HeadlessOptions {
    // A variable (by its four-character id) or a mapping channel (by name)
    // and the value it gets before the first frame.
    struct Setting {
        std::wstring name;
        float value = 0;
    };
    // The cell a deck plays: bank 0-15 and cell 0-8 of the project; a bank
    // below 0 leaves the deck empty.
    struct DeckCell {
        std::int32_t bank = -1;
        std::int32_t cell = -1;
    };

    static constexpr int kDefaultFrames = 1;
    static constexpr int kMaxFrames = 100000;
    static constexpr double kMaxFps = 1000;
    static constexpr int kMaxLevel = 4;
    static constexpr int kBanks = 16;
    static constexpr int kCellsPerBank = 9;

    std::wstring project;         // empty: no project, every deck empty
    std::wstring preferences;     // empty: the defaults; else a file copied in
    std::wstring resourceFolder;  // empty: the build's res folder
    int frames = kDefaultFrames;
    double fps = 30;
    IntSize size{640, 480};
    std::int32_t level = -1;      // below 0: the detected level
    std::vector<Setting> settings;
    DeckCell decks[2];
    std::wstring transition;      // empty: the library's first
    std::wstring masterEffect;    // empty: none
    bool previews = false;        // read both decks' previews back too
    // Sleep out each frame's period, so that the clock follows the real time
    // and movies play on their own clocks as in the program; else each
    // frame follows at once and every movie shows the frame of graph time.
    bool realTime = false;
    // Runs of pointwise stages drawn in one pass (the default), or every
    // stage in a pass of its own.
    bool fusion = true;
    // Keep the pictures read back; without, frames carry their timing only
    // (the read-back still waits for the card), for long runs.
    bool keepPictures = true;
    std::string outputFolder;     // one PNG per frame; empty: none written
    // How long, in real time, the wait for any one frame may last before
    // the run is taken for hung (not a command-line option).
    double frameLimitSeconds = 120;
    // Called on the render thread as each frame is taken, with its index,
    // so that a test can look at a frame's work there (not a command-line
    // option; null for none).
    std::function<void(std::size_t frame)> onFrameTaken;
};
