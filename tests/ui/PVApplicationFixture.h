// What the application object's unit tests share: the project model of the
// engine tests (a visual library over a fake loader, an effect library with
// "Wobble", temporary folders), an engine over recording graph elements, the
// engine's forwarders (so cells count as users of their visuals), a control
// room, a recording main window and scripted dialogs; the application object
// is made fresh, without booting it.
#pragma once

#include "tests/engine/EngineFixture.h"

#include "engine/EngineAdapter.h"
#include "engine/EngineForwarders.h"
#include "engine/graph/PVGraph.h"
#include "engine/VisualHolds.h"
#include "tests/support/RecordingGraphElements.h"
#include "tests/support/RecordingMainView.h"
#include "tests/support/ScopedControlRoom.h"
#include "tests/support/ScriptedDialogs.h"
#include "ui/PVApplication.h"

struct PVApplicationFixture : EngineFixture {
    void SetUp() override
    {
        EngineFixture::SetUp();
        DropEngine();
        room = std::make_unique<ScopedControlRoom>();
        room->CreateStandardVariables();
        GPULevelService::GetInstance()->ForceLevel(2);
        PVGraph::SetElementFactory(&elements);
        PVGraph::GetInstance();
        PVGraph::SetElementFactory(nullptr);
        engine = EngineAdapter::GetInstance();
        EngineForwarders::Install();
        app = PVApplication::CreateInstance();
        app->SetView(&view);
        scripted = std::make_unique<InstalledScriptedDialogs>();
        dialogs = &**scripted;
    }
    void TearDown() override
    {
        scripted.reset();
        EngineForwarders::Uninstall();
        Project::DestroyInstance();
        DropEngine();
        room.reset();
        EngineFixture::TearDown();
    }
    static void DropEngine()
    {
        EngineAdapter::SetSleeper(nullptr);
        DeleteSingleton<EngineAdapter>();
        DeleteSingleton<PVGraph>();
        DeleteSingleton<VisualHolds>();
    }
    Pavo::Cell* ShownCell(int deck, int index) { return Project::GetInstance()->GetDeckBank(deck).Get()->GetCell(index); }
    std::wstring Picture(const std::string& name) { return MakeFile("media/" + name); }

    std::unique_ptr<ScopedControlRoom> room;
    RecordingElementFactory elements;
    EngineAdapter* engine = nullptr;
    RecordingMainView view;
    PVApplication* app = nullptr; // installed as the application object
    std::unique_ptr<InstalledScriptedDialogs> scripted;
    ScriptedDialogs* dialogs = nullptr;
};
