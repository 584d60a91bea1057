// What the engine adapter's tests share: a mixing graph over the recording
// elements (the adapter is built over it), a control room with the standard
// variables, a fake clock, a recording trace, an effect library holding
// "Contrast" and one effect whose parameters default to 0.25 and 0.75, and a
// transition library holding one recording transition; fresh singletons for
// every test.
#pragma once

#include "core/files/Path.h"
#include "effects/EffectLibrary.h"
#include "effects/transitions/TransitionLibrary.h"
#include "engine/Cell.h"
#include "engine/EngineAdapter.h"
#include "engine/graph/PVGraph.h"
#include "engine/graph/PVGraphEvent.h"
#include "engine/Preferences.h"
#include "engine/VisualHolds.h"
#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/GPULevelService.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FakeMoviePlayer.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/PassThroughEffect.h"
#include "tests/support/RecordingGraphElements.h"
#include "tests/support/ScopedTrace.h"
#include "tests/support/RecordingTransition.h"
#include "tests/support/ScopedControlRoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// An effect whose two parameters default to 0.25 and 0.75.
class DefaultsEffect : public PassThroughEffect {
public:
    explicit DefaultsEffect(const wchar_t* name) : PassThroughEffect(name) {}
    int GetParameterCount() override { return 2; }
    float GetParameterDefault(int index) override { return index == 0 ? 0.25f : 0.75f; }
};

// A movie at a fixed place of a fixed duration, of the kind the test names.
class PlacedMovie : public FakeMoviePlayer {
public:
    PlacedMovie(const wchar_t* path, VisualKind kind, double duration, double time)
        : FakeMoviePlayer(path), kind(kind), duration(duration), time(time)
    {
        SetPath(Path(path));
    }
    VisualKind GetKind() const override { return kind; }
    double GetDuration() override { return duration; }
    double GetCurrentTime() override { return time; }

    VisualKind kind;
    double duration;
    double time;
};

struct EngineAdapterFixture : ::testing::Test {
    void SetUp() override
    {
        DropSingletons();
        clock = std::make_unique<ScopedFakeSysTime>(1000);
        room = std::make_unique<ScopedControlRoom>();
        room->CreateStandardVariables();
        GPULevelService::GetInstance()->ForceLevel(2);
        EffectLibrary::GetInstance()->AddEffect(contrast = new PassThroughEffect(L"Contrast"), L"Test");
        EffectLibrary::GetInstance()->AddEffect(wobble = new DefaultsEffect(L"Wobble"), L"Test");
        transition = new RecordingTransition;
        ASSERT_TRUE(TransitionLibrary::GetInstance()->AddTransition(transition));
        BuildGraph();
        engine = EngineAdapter::GetInstance();
    }
    void TearDown() override
    {
        DropSingletons();
        room.reset();
        clock.reset();
    }
    // Builds the graph over the factory; a subclass may change the elements.
    virtual void BuildGraph()
    {
        PVGraph::SetElementFactory(&elements);
        graph = PVGraph::GetInstance();
        PVGraph::SetElementFactory(nullptr);
    }
    static void DropSingletons()
    {
        EngineAdapter::SetSleeper(nullptr);
        DeleteSingleton<EngineAdapter>();
        DeleteSingleton<PVGraph>();
        DeleteSingleton<TransitionLibrary>();
        DeleteSingleton<EffectLibrary>();
        DeleteSingleton<Preferences>();
        DeleteSingleton<VisualHolds>();
        DeleteSingleton<GPULevelService>();
        DeleteSingleton<GPUEnginePreferencesService>();
    }
    std::vector<std::string>& log() { return elements.log.entries; }
    bool Logged(const std::string& entry) const
    {
        const auto& entries = elements.log.entries;
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }
    // The place of the first entry, or -1.
    int IndexOf(const std::string& entry) const
    {
        const auto& entries = elements.log.entries;
        const auto it = std::find(entries.begin(), entries.end(), entry);
        return it == entries.end() ? -1 : int(it - entries.begin());
    }

    std::unique_ptr<ScopedFakeSysTime> clock;
    ScopedTrace<> trace;
    std::unique_ptr<ScopedControlRoom> room;
    RecordingElementFactory elements;
    PVGraph* graph = nullptr;
    EngineAdapter* engine = nullptr;
    Effect* contrast = nullptr;            // owned by the library
    Effect* wobble = nullptr;              // owned by the library
    RecordingTransition* transition = nullptr;  // owned by the library
};
