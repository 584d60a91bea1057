// The dedicated controller on the loopback back end, with the MIDI service
// over it, a fake engine and project, a fresh control room and the file
// services, for the feedback, detection and set-up tests.
#pragma once

#include "tests/control/midi/MidiFixture.h"
#include "tests/control/RoomFixture.h"

#include "control/midi/ControllerIdentity.h"
#include "control/midi/MidiService.h"
#include "control/MixModel.h"
#include "core/text/StringService.h"
#include "core/files/SysFileSystem.h"
#include "core/files/WXWSysFileSystem.h"

#include <array>
#include <map>

// The bank each deck shows, the effects of cells and the master effect.
class FakeMixModel : public MixModel {
public:
    Pavo::Cell* GetShownCell(int deck, int index) override { return shown[deck][index]; }
    const wchar_t* GetCellEffectParameterName(Pavo::Cell* cell, int parameter) override
    {
        auto it = cellEffects.find(cell);
        return it == cellEffects.end() ? nullptr : it->second[parameter];
    }
    const wchar_t* GetMasterEffectName() override { return masterName; }
    const wchar_t* GetMasterEffectParameterName(int parameter) override
    {
        return masterName ? masterParameters[parameter] : nullptr;
    }

    Pavo::Cell* shown[2][9] = {};
    std::map<Pavo::Cell*, std::array<const wchar_t*, 2>> cellEffects;
    const wchar_t* masterName = nullptr;
    const wchar_t* masterParameters[2] = {nullptr, nullptr};
};

// Distinct cell pointers; the fakes only compare them.
inline Pavo::Cell* FakeCell(int n)
{
    static char cells[32];
    return reinterpret_cast<Pavo::Cell*>(&cells[n]);
}

class ControllerTest : public MidiTest {
protected:
    void SetUp() override
    {
        MidiTest::SetUp();
        StringService::Install(new W32StringService);
        SysFileSystem::Install(new WXWSysFileSystem);
        SysTime::Install(clock);
        TimeService::GetInstance()->Restart();
        DeckEngine::Install(engine);
        MixModel::Install(model);
        if (ControlRoom* old = ControlRoom::PeekInstance())
            SingletonRegistry::GetInstance().Remove(old, true);
        room = ControlRoom::GetInstance();
    }
    void TearDown() override
    {
        room->Shutdown();
        SingletonRegistry::GetInstance().Remove(room, true);
        MixModel::Uninstall();
        DeckEngine::Uninstall();
        SysTime::Uninstall();
        SysFileSystem::Uninstall();
        StringService::Uninstall();
        MidiService::Uninstall();
        MidiTest::TearDown();
    }

    static std::vector<std::uint8_t> Reply(const std::uint8_t maker[3] = controller::kMaker,
                                           std::uint8_t family = controller::kFamily)
    {
        static constexpr std::uint8_t kFirmware[4] = {1, 2, 3, 4};
        return midi::LoopbackBackend::IdentityReply(maker, family, kFirmware);
    }
    // The payloads of the system-exclusive messages sent to a port with the
    // controller's header; other messages come back whole.
    std::vector<std::vector<std::uint8_t>> Payloads(const std::string& port)
    {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& m : loop->SentTo(port)) {
            const std::vector<std::uint8_t> header{0xF0, controller::kMaker[0], controller::kMaker[1],
                                                   controller::kMaker[2], 0x7F, 0x20};
            if (m.size() > 7 && std::equal(header.begin(), header.end(), m.begin()) && m.back() == 0xF7)
                out.emplace_back(m.begin() + 6, m.end() - 1);
            else
                out.push_back(m);
        }
        return out;
    }
    template <class T> static T* Device(I_Iterator<T>* it, const std::wstring& name)
    {
        IteratorPtr<T> walk(it);
        for (; !walk->IsDone(); walk->Next())
            if (walk->Current()->GetName() == name)
                return walk->Current();
        return nullptr;
    }

    FakeClock* clock = new FakeClock;
    FakeDeckEngine* engine = new FakeDeckEngine;
    FakeMixModel* model = new FakeMixModel;
    ControlRoom* room = nullptr;
};
