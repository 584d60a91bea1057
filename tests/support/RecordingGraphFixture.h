// The mixing graph over the recording elements, built and started for every
// test, with a control room of the standard variables, a fake clock at
// 1000 ms and a recording trace. Every singleton a graph test reaches (the
// graph, the engine adapter, the libraries, the preferences, the holds) is
// fresh for each test.
#pragma once

#include "effects/EffectLibrary.h"
#include "effects/transitions/TransitionLibrary.h"
#include "engine/EngineAdapter.h"
#include "engine/graph/PVGraph.h"
#include "engine/Preferences.h"
#include "engine/VisualHolds.h"
#include "sources/VisualLibrary.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/RecordingGraphElements.h"
#include "tests/support/ScopedControlRoom.h"
#include "tests/support/ScopedTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct RecordingGraphFixture : ::testing::Test {
    void SetUp() override
    {
        DropSingletons();
        room.CreateStandardVariables();
        PVGraph::SetElementFactory(&elements);
        graph = PVGraph::GetInstance();
        PVGraph::SetElementFactory(nullptr);
        ASSERT_NE(graph, nullptr);
        built = elements.log.entries;
        ASSERT_TRUE(graph->Start());
    }
    void TearDown() override { DropSingletons(); }
    static void DropSingletons()
    {
        DeleteSingleton<EngineAdapter>();
        DeleteSingleton<VisualLibrary>();
        DeleteSingleton<PVGraph>();
        DeleteSingleton<TransitionLibrary>();
        DeleteSingleton<EffectLibrary>();
        DeleteSingleton<Preferences>();
        DeleteSingleton<VisualHolds>();
    }

    ScopedFakeSysTime clock{1000};
    ScopedControlRoom room;
    ScopedTrace<> trace;
    RecordingElementFactory elements;
    PVGraph* graph = nullptr;
    std::vector<std::string> built; // what the elements were told while the graph was built
};
