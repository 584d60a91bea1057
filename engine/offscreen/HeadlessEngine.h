// The whole program off screen, for end-to-end pixel tests, pavo-render and
// the mixing benchmark. One Render call boots the platform and the engine the
// way the application's start-up does (without a window or a mapping file),
// its libraries through the program's own step (StartLibraries,
// engine/EngineBoot.h): the built-in and shader effects of the resource
// folder, the transitions, and its generators when the caller installed the
// generators' boot (GeneratorLibraryBoot, as pavo-render and the program do).
// It loads the project, sets the decks and controls, runs the render thread
// for the asked number of frames at exact graph times and shuts everything
// down again in the exit handler's order.
//
// Graph time is a stepped millisecond clock: frame k is drawn at
// kClockStart + round(k * 1000 / fps) ms, whatever the real time. Each
// presentation starts reading the main output (and the decks' previews when
// asked) back from the card and takes the frame before, which the card has
// finished meanwhile; the last frame is waited for. By default the
// render thread never sleeps; with realTime each frame is also paced out in
// real time, so that movies decoding on their own threads keep up.
//
// The user's files are never written: the preferences and log folders are a
// fresh temporary folder, the preferences file is copied in, and the project
// is only read.
//
// Contract: user-interface thread; one run at a time per process, with no
// other part of the program installed meanwhile (it installs and removes the
// platform services itself).
#pragma once

#include "engine/offscreen/HeadlessOptions.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A picture read back from the card: 0xAARRGGBB, top row first.
struct HeadlessPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    // The colour without its alpha, 0xRRGGBB.
    std::uint32_t RgbAt(int x, int y) const { return At(x, y) & 0xFFFFFF; }
};

// What the card was asked to do for one frame, as the device counts it.
struct HeadlessWork {
    std::uint64_t fullTargetDraws = 0;  // draws over the whole target
    std::uint64_t clears = 0;
    std::uint64_t copies = 0;     // copy passes: scaled copies and YUV conversions
    std::uint64_t readBacks = 0;  // render targets brought into memory
};

struct HeadlessFrame {
    HeadlessPicture main;
    HeadlessPicture decks[2];  // only with previews
    float deckPositions[2] = {0, 0};  // as the engine recorded them for this frame
    // Steady-clock seconds from the previous frame's presentation to this
    // one's, each taken once its read-back was started and the frame before
    // it had come (the last once it had come itself): one render pass; 0 for
    // the first frame.
    double passSeconds = 0;
    // Over the same span as passSeconds; the first frame's holds the set-up.
    HeadlessWork work;
};

enum class HeadlessResult {
    Ok,
    BadInput,  // an unknown name or a deck choice without a project: exit 2
    Failure    // the project, the start or the GPU failed: exit 1
};

// Takes frame number index as it arrives, on the thread that renders; false,
// with the reason, ends the run as a failure. Pictures the sink leaves in the
// frame (rather than move away) are filled again by later frames.
using HeadlessFrameSink = std::function<bool(std::size_t index, HeadlessFrame& frame, std::string& error)>;

class HeadlessEngine {
public:
    // The system clock's milliseconds at the first frame (what the clock
    // read by generators' colours shows then): far from 0, so that the
    // stepped clock's arithmetic is exercised as the real one's is.
    static constexpr std::uint32_t kClockStart = 100000;

    // Renders the frames; on anything but Ok, error says why (the known
    // names for an unknown one, the reason of a failed project, the "ERROR"
    // line of a failed start). Warnings, when given, get one line per cell
    // whose visual or effect did not load and per deck choice of an empty
    // cell; the run goes on without them.
    static HeadlessResult Render(const HeadlessOptions& options, std::vector<HeadlessFrame>& frames,
                                 std::string& error, std::vector<std::string>* warnings = nullptr);
    // The same, handing each frame to the sink as it arrives instead of
    // keeping them all: memory stays flat for any number of frames.
    static HeadlessResult Render(const HeadlessOptions& options, const HeadlessFrameSink& sink, std::string& error,
                                 std::vector<std::string>* warnings = nullptr);
};

// Writes "frame-NNNN.png" for each main picture (and "deck-a-NNNN.png",
// "deck-b-NNNN.png" for previews read back) into the folder, which is made
// when missing. False, with the reason, at the first failure.
bool WriteHeadlessFrames(const std::vector<HeadlessFrame>& frames, const std::string& folder, std::string& error);
// The same for the one frame of that number.
bool WriteHeadlessFrame(const HeadlessFrame& frame, std::size_t index, const std::string& folder, std::string& error);
