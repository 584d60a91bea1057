// The dedicated controller as a window test or a benchmark plugs it in: an
// input and an output named "Dravon Stager" on the MIDI loopback back end,
// answering the identity request with the controller's reply (firmware
// 12.34). Made before the program's MIDI service lists the ports (a boot's
// "before" step, or earlier); when it goes, after the program has closed its
// ports, the default back end comes back.
//
//     ScriptedController pads;                 // before the boot
//     afterServices = [&] { pads.InstallFinder(); };
//     pads.Press(10);                          // pad of deck A's first cell
//     pads.Drain();                            // now at the program's input
//
// Every message goes out on MIDI channel 0, as the shipped mapping reads them.
#pragma once

#include "control/midi/ControllerIdentity.h"
#include "control/midi/MidiInterfaceFinder.h"
#include "platform/midi/LoopbackBackend.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ScriptedController {
public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr const char* kPort = "Dravon Stager";
    static constexpr std::uint8_t kFirmware[4] = {1, 2, 3, 4}; // version 12.34

    ScriptedController()
    {
        auto backend = std::make_unique<midi::LoopbackBackend>();
        m_loop = backend.get();
        m_installed = midi::InstallBackend(std::move(backend));
        PlugIn();
    }
    ~ScriptedController()
    {
        if (m_installed)
            midi::InstallBackend(nullptr);
    }
    ScriptedController(const ScriptedController&) = delete;
    ScriptedController& operator=(const ScriptedController&) = delete;

    // False when a port was still open, so the back end could not be put in.
    bool IsInstalled() const { return m_installed; }

    // Puts in a controller finder that, instead of sleeping two seconds after
    // each identity request, waits until the replies have been delivered: the
    // search then takes no time and finds the same ports.
    void InstallFinder()
    {
        midi::LoopbackBackend* loop = m_loop;
        MidiInterfaceFinder::Install(new W32MidiInterfaceFinder([loop](int) { loop->Drain(); }));
    }

    void Press(int note, int velocity = 127) { Feed({0x90, std::uint8_t(note), std::uint8_t(velocity)}); }
    void Release(int note) { Feed({0x80, std::uint8_t(note), 0}); }
    void Turn(int controller, int value) { Feed({0xB0, std::uint8_t(controller), std::uint8_t(value)}); }
    void Feed(Bytes bytes) { m_loop->Feed(kPort, std::move(bytes)); }
    // Returns once every byte fed so far has reached the program's input.
    void Drain() { m_loop->Drain(); }

    // Every message the program sent to the controller, oldest first.
    std::vector<Bytes> Sent() const { return m_loop->SentTo(kPort); }
    // The same, each system-exclusive message with the controller's header
    // cut down to its payload; other messages whole.
    std::vector<Bytes> Payloads() const
    {
        std::vector<Bytes> payloads;
        for (const Bytes& m : Sent())
            payloads.push_back(IsControllerSysEx(m) ? Bytes(m.begin() + 6, m.end() - 1) : m);
        return payloads;
    }
    void ClearSent() { m_loop->ClearSent(); }

    // The cable pulled out: the program's open ports go dead.
    void Unplug() { m_loop->RemovePort(kPort); }
    // The controller (back) on the cable, as a new port of the same name.
    void PlugIn()
    {
        m_loop->AddController(kPort,
                              midi::LoopbackBackend::IdentityReply(controller::kMaker, controller::kFamily, kFirmware));
    }

    midi::LoopbackBackend& Loop() const { return *m_loop; }

    static bool IsControllerSysEx(const Bytes& m)
    {
        const std::uint8_t header[6] = {0xF0, controller::kMaker[0], controller::kMaker[1], controller::kMaker[2],
                                        0x7F, 0x20};
        return m.size() >= 7 && std::equal(header, header + 6, m.begin()) && m.back() == 0xF7;
    }

private:
    midi::LoopbackBackend* m_loop = nullptr; // owned by the MIDI layer once installed
    bool m_installed = false;
};
