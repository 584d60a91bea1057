// Runs generators off screen, for the pavo-gen-render tool, the end-to-end
// tests and the generator benchmarks. Open does, on top of the effects'
// harness (OffscreenHarness.h):
//   1. the effect library filled with the built-in effects and set up on the
//      renderer, so that "Effect" passes find them;
//   2. the still-image loaders installed, so that generator pictures open;
//   3. "gen:" pointed at the given folder, and the generator library made,
//      which registers the modules and camera modules.
// A frame is what the render thread does for a generator: the audio
// analysed and the tempo stepped at the frame's time, then Advance inside a
// renderer frame, then the render-target pool's EndFrame. Whatever feeds the
// analyser (an audio source attached to it) delivers before the frame.
//
// Contract: one thread, the one that opened it. Generators go before the
// harness closes. The singletons it prepares stay.
#pragma once

#include "effects/offscreen/OffscreenHarness.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Generator;

// Mono 16-bit samples of a test sound: a tone of `hz` at half scale with a
// loud click of 10 ms on every beat of `bpm`, `count` samples at `rate` from
// `time` seconds on. Something for the analyser's bass and volume to follow.
std::vector<std::int16_t> ToneWithClicks(double time, int rate, std::size_t count, double hz, double bpm);

class GeneratorHarness {
public:
    GeneratorHarness() = default;
    ~GeneratorHarness();
    GeneratorHarness(const GeneratorHarness&) = delete;
    GeneratorHarness& operator=(const GeneratorHarness&) = delete;

    // False, with the reason, when a step fails; the harness is then closed.
    bool Open(const HarnessOptions& options, const std::wstring& genFolder, std::string& error);
    void Close();

    OffscreenHarness& GetHarness() { return m_harness; }
    GPU::Renderer* GetRenderer() const { return m_harness.GetRenderer(); }

    // The generator of a file of "gen:" (a name such as "waves.xml"), parsed
    // and given its GPU resources; null when the file was refused (the log
    // says why) or the GPU level is below what its modules need.
    std::unique_ptr<Generator> Load(const std::wstring& fileName, std::string& error);
    // One frame of a started generator at that time, in seconds.
    void Frame(Generator& generator, double time);
    // The generator's picture (its main render target) as it stands.
    bool ReadBack(Generator& generator, HarnessPicture& picture);

private:
    OffscreenHarness m_harness;
    bool m_open = false;
};
