// The generator files the program ships (res/GENFiles), end to end on
// Mesa's software GL: each loads through "gen:" without a log line, then runs
// 60 frames on a 160 by 120 off-screen renderer with the built-in effects, a
// fake clock, a scripted tempo with beats, and a tone with clicks fed to the
// analyser, and stops and releases. Its frames must neither be all one
// colour nor all alike. After its first frames, a frame allocates nothing.
#include "tests/support/GpuObjectsFixture.h"

#include "control/audio/AudioAnalyzer.h"
#include "control/TempoService.h"
#include "core/files/BitmapResourceService.h"
#include "effects/EffectLibrary.h"
#include "generators/Generator.h"
#include "generators/GeneratorAudioSystem.h"
#include "generators/cameras/GeneratorCameraModuleLibrary.h"
#include "generators/GeneratorLibrary.h"
#include "generators/GeneratorModuleLibrary.h"
#include "generators/GeneratorParameterService.h"
#include "generators/offscreen/GeneratorHarness.h"
#include "sources/VisualSourceService.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeAudioSource.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/ScopedTrace.h"
#include "tests/support/ScriptedTempoSource.h"

#include <wx/string.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Sixty frames of 40 ms make 2.4 seconds of fake time. The last one, frame 59, is drawn at 2.36 s.
constexpr int kFrames = 60;
constexpr std::uint32_t kFrameMilliseconds = 40;

// Gives bare file names, because the harness is opened on the directory itself and loads by name.
// They are sorted because a directory iterator promises no order, and a stable one keeps runs
// comparable.
std::vector<std::wstring> ShippedFiles()
{
    std::vector<std::wstring> files;
    for (const auto& entry : std::filesystem::directory_iterator(PAVO_GENFILES))
        if (entry.path().extension() == ".xml")
            files.push_back(entry.path().filename().wstring());
    std::sort(files.begin(), files.end());
    return files;
}

// The UTF-8 buffer is a temporary. It lives just long enough for the returned string to copy it,
// so the pointer must not be kept.
std::string Narrow(const std::wstring& text) { return wxString(text).utf8_str().data(); }

struct ShippedGeneratorsTest : GpuObjectsFixture {
    void SetUp() override
    {
        GpuObjectsFixture::SetUp();
        // Services left by an earlier test in this process go first, so that the harness does not
        // open on their state.
        DropSingletons();
        // The clock is faked before the harness opens. From then on the tests move it by hand, 40
        // ms after each frame.
        clock = std::make_unique<ScopedFakeSysTime>(1000);
        HarnessOptions options;
        options.size = IntSize(160, 120);
        std::string error;
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(harness.Open(options, std::filesystem::absolute(PAVO_GENFILES).wstring(), error)) << error;
        // The analyser is given the address of a fixture member, so TearDown has to detach it
        // before the fixture goes.
        AudioAnalyzer::GetInstance()->SetAudioSource(&audio);
        // What setting up the GPU wrote is not the files' doing.
        trace->Clear();
    }
    void TearDown() override
    {
        // The order matters. The source is detached while the analyser that holds it still exists,
        // the harness closes before the services are deleted, the fake clock outlasts both, and
        // the GPU fixture goes last.
        AudioAnalyzer::GetInstance()->DetachAudioSource();
        harness.Close();
        DropSingletons();
        clock.reset();
        GpuObjectsFixture::TearDown();
    }
    // Runs at both ends of a test. A service that keeps state and is missing from this list would
    // carry it into the next test.
    static void DropSingletons()
    {
        DeleteSingleton<GeneratorLibrary>();
        DeleteSingleton<GeneratorModuleLibrary>();
        DeleteSingleton<GeneratorCameraModuleLibrary>();
        DeleteSingleton<GeneratorParameterService>();
        DeleteSingleton<GeneratorSpectrumSystem>();
        DeleteSingleton<GeneratorWaveformSystem>();
        DeleteSingleton<EffectLibrary>();
        DeleteSingleton<BitmapResourceService>();
        DeleteSingleton<VisualSourceService>();
        DeleteSingleton<TempoService>();
        DeleteSingleton<AudioAnalyzer>();
    }

    GeneratorHarness harness;
    FakeAudioSource audio;
    std::unique_ptr<ScopedFakeSysTime> clock;
    ScopedTrace<> trace;
};

TEST_F(ShippedGeneratorsTest, EveryFileLoadsThroughGenWithoutALogLine)
{
    const std::vector<std::wstring> files = ShippedFiles();
    // With no files the loop below would pass without having checked anything.
    ASSERT_FALSE(files.empty());
    std::set<std::wstring> names;
    for (const std::wstring& file : files) {
        SCOPED_TRACE(Narrow(file));
        std::string error;
        std::unique_ptr<Generator> generator = harness.Load(file, error);
        EXPECT_NE(generator, nullptr) << error;
        // Each logged line becomes a failure of its own under the file's trace. The log is then
        // cleared, so that the next file is not blamed for it.
        for (const std::wstring& line : trace->LogLines())
            ADD_FAILURE() << Narrow(line);
        trace->Clear();
        if (generator) {
            // insert gives false in second when the name is already in the set, so of two files
            // with the same generator name the later one fails.
            EXPECT_TRUE(names.insert(generator->GetName()).second) << "a second generator of that name";
            generator->ReleaseGPUResources();
        }
    }
}

TEST_F(ShippedGeneratorsTest, EveryGeneratorDrawsFramesThatMoveWithTheSoundAndTheBeats)
{
    for (const std::wstring& file : ShippedFiles()) {
        SCOPED_TRACE(Narrow(file));
        std::string error;
        std::unique_ptr<Generator> generator = harness.Load(file, error);
        ASSERT_NE(generator, nullptr) << error;
        // A beat every fifth frame.
        std::vector<bool> beats(kFrames);
        // Beats fall on frames 0, 5, 10 and so on up to 55. That is 12 beats, one every 200 ms.
        for (int frame = 0; frame < kFrames; frame += 5)
            beats[std::size_t(frame)] = true;
        ScriptedTempoSource tempo(beats);
        ASSERT_TRUE(generator->Start());

        std::vector<HarnessPicture> frames;
        bool anyVaried = false;
        for (int frame = 0; frame < kFrames; ++frame) {
            // Frame 5, for example, is drawn at 5 * 40 / 1000 = 0.2 s. The fake clock advances by
            // the same 40 ms, so the two stay in step.
            const double time = frame * kFrameMilliseconds / 1000.0;
            // The sound goes in before the frame, because the harness runs the analysis inside it.
            audio.Deliver(ToneWithClicks(time, 44100, 1024, 110, 150));
            harness.Frame(*generator, time);
            (*clock)->Advance(kFrameMilliseconds);
            HarnessPicture picture;
            ASSERT_TRUE(harness.ReadBack(*generator, picture));
            const std::uint32_t first = picture.pixels.front();
            // The mask drops the top byte, so pixels that differ only there count as one colour:
            // 0xFF102030 ^ 0x00102030 is 0xFF000000, which masks to 0. One varied frame is enough,
            // so a generator may begin with a plain picture.
            anyVaried = anyVaried || std::any_of(picture.pixels.begin(), picture.pixels.end(),
                                                 [first](std::uint32_t p) { return (p ^ first) & 0xFFFFFF; });
            frames.push_back(std::move(picture));
        }
        // Stopping and releasing come before the log is read below, so that lines written by them
        // are reported too.
        generator->Stop();
        generator->ReleaseGPUResources();
        generator.reset();

        EXPECT_TRUE(anyVaried) << "every frame is one colour";
        // Comparing with the first frame is enough: if any two frames differ, at least one of them
        // differs from the first.
        const bool anyChange = std::any_of(frames.begin() + 1, frames.end(), [&](const HarnessPicture& picture) {
            return picture.pixels != frames.front().pixels;
        });
        EXPECT_TRUE(anyChange) << "every frame is alike";
        for (const std::wstring& line : trace->LogLines())
            ADD_FAILURE() << Narrow(line);
        trace->Clear();
    }
}

// The analysis and the tempo of each frame are counted with the drawing:
// the harness runs them in its frame as the program's tick does.
TEST_F(ShippedGeneratorsTest, LaterFramesAllocateNothing)
{
    // Frames 0 to 4 may allocate while buffers are set up. Frames 5 to 24 are counted.
    constexpr int kFirstFrames = 5, kCountedFrames = 20;
    for (const std::wstring& file : ShippedFiles()) {
        SCOPED_TRACE(Narrow(file));
        std::string error;
        std::unique_ptr<Generator> generator = harness.Load(file, error);
        ASSERT_NE(generator, nullptr) << error;
        std::vector<bool> beats(kFirstFrames + kCountedFrames);
        // Beats fall on frames 0, 5, 10, 15 and 20. The first lies in the uncounted frames, so
        // what a generator sets up once for a beat is not held against it, while four later beats
        // are counted.
        for (std::size_t frame = 0; frame < beats.size(); frame += 5)
            beats[frame] = true;
        ScriptedTempoSource tempo(beats);
        ASSERT_TRUE(generator->Start());
        int allocations = 0;
        for (int frame = 0; frame < kFirstFrames + kCountedFrames; ++frame) {
            const double time = frame * kFrameMilliseconds / 1000.0;
            audio.Deliver(ToneWithClicks(time, 44100, 1024, 110, 150));
            // The counter starts after the sound has been built and delivered, so the test's own
            // sample buffers are left out.
            AllocationCount count;
            harness.Frame(*generator, time);
            (*clock)->Advance(kFrameMilliseconds);
            if (frame >= kFirstFrames)
                allocations += count.Get();
        }
        generator->Stop();
        generator->ReleaseGPUResources();
        EXPECT_EQ(allocations, 0) << "in " << kCountedFrames << " frames";
        trace->Clear();
    }
}

} // namespace
