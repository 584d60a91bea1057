// The control room under test, with a fake clock and a fake engine.
#pragma once

#include "tests/control/ControlFixture.h"

#include "control/ControlRoom.h"
#include "control/ControllerService.h"
#include "control/ControlVariable.h"
#include "control/DeckEngine.h"
#include "control/MixChannel.h"
#include "control/UIControllerSource.h"
#include "core/system/SysTime.h"
#include "core/system/TimeService.h"

#include <gtest/gtest.h>

// A millisecond clock the test steps.
class FakeClock : public SysTime {
public:
    std::uint32_t GetMilliseconds() override { return milliseconds; }
    std::uint32_t milliseconds = 100000;
};

// Records the cells it was asked to trigger.
class FakeDeckEngine : public DeckEngine {
public:
    Pavo::Cell* GetDeckCell(int deck) override { return playing[deck]; }
    void TriggerCell(int deck, Pavo::Cell* cell) override { triggered.push_back({deck, cell}); }

    Pavo::Cell* playing[2] = {nullptr, nullptr};
    std::vector<std::pair<int, Pavo::Cell*>> triggered;
};

// A control room over a scripted controller (kind "midi", name "Dravon") and
// the on-screen slider, with a fake clock and a fake engine installed. The
// test maps names with Map, then calls CreateStandardVariables; Tick runs the
// control room's share of a timer tick and then the controller service.
class RoomFixture : public ::testing::Test {
public:
    RoomFixture()
    {
        SysTime::Install(clock);
        TimeService::GetInstance()->Restart();
        DeckEngine::Install(engine);
        if (ControlRoom* old = ControlRoom::PeekInstance())
            SingletonRegistry::GetInstance().Remove(old, true);
        room = ControlRoom::GetInstance();
        slider.SetName(L"ID_SLIDER");
        ui.Append(&slider);
    }
    ~RoomFixture() override
    {
        SingletonRegistry::GetInstance().Remove(room, true);
        DeckEngine::Uninstall();
        SysTime::Uninstall();
    }

    // Maps a name to the controller channel of the same name.
    Channel* Map(const wchar_t* name)
    {
        Channel* channel = controller.GetChannel(name);
        room->AddMapping(name, channel);
        return channel;
    }
    Channel* MapSlider()
    {
        room->AddMapping(L"BLEND_UI", &slider);
        return &slider;
    }
    float Var(const char (&id)[5]) { return room->FindVariable(MakeFourCC(id))->GetValue(); }

    void Tick()
    {
        clock->milliseconds += 30;
        if (room->GetJogA())
            room->GetJogA()->Smooth();
        if (room->GetJogB())
            room->GetJogB()->Smooth();
        if (room->GetCrossfader())
            room->GetCrossfader()->Notify();
        ControllerService::Get()->Update(TimeService::GetInstance()->GetTime());
    }

    FakeClock* clock = new FakeClock;
    FakeDeckEngine* engine = new FakeDeckEngine;
    ControlRoom* room = nullptr;
    FakeControllerSource controller{L"midi", L"Dravon"};
    UIControllerSource ui;
    UIControlChannel slider;
};
