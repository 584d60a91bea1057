// A fresh control room for a test: names mapped to plain channels that the
// helper owns, the standard variables on request, and everything taken down
// at the end of the scope (variables first: they observe the channels).
//
//     ScopedControlRoom room;
//     Channel* black = room.Map(L"INSTA_BLACK");
//     room.CreateStandardVariables();
//     room.Find("FXMM")->SetValue(0.5f);
#pragma once

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "core/FourCC.h"
#include "tests/support/DeleteSingleton.h"

#include <memory>
#include <vector>

class ScopedControlRoom {
public:
    ScopedControlRoom()
    {
        DeleteSingleton<ControlRoom>();
        room = ControlRoom::GetInstance();
    }
    ScopedControlRoom(const ScopedControlRoom&) = delete;
    ScopedControlRoom& operator=(const ScopedControlRoom&) = delete;
    ~ScopedControlRoom()
    {
        room->DeleteStandardVariables();
        room->ClearMappings();
        DeleteSingleton<ControlRoom>();
    }

    // Maps the name to a new channel of that name, set to value.
    Channel* Map(const wchar_t* name, float value = 0.0f)
    {
        channels.push_back(std::make_unique<Channel>(name));
        Channel* channel = channels.back().get();
        channel->SetValue(value, false);
        room->AddMapping(name, channel);
        return channel;
    }
    void CreateStandardVariables() { room->CreateStandardVariables(); }
    Variable* Find(const char (&id)[5]) const { return room->FindVariable(MakeFourCC(id)); }

    ControlRoom* room;
    std::vector<std::unique_ptr<Channel>> channels;
};
