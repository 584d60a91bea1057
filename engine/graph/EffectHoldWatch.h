// The live output's watch over effects whose passes hold it: one effect
// drawing for seconds a frame would otherwise bring the whole output (both
// decks, the mix, the master effect) down to a picture a second.
//
// Frames are not timed effect by effect while the output keeps its rate:
// a software rasteriser draws later than it is asked, and waiting for each
// effect's drawing would cost every frame. Only after a frame that ran far
// over its period is the next one measured: each watched effect's passes
// are waited for before and after, on the program clock. An effect whose
// passes held that frame (several periods) is named once in the log; one
// that keeps holding frames in a row, for longer than about a second in
// all, is switched off with one line naming it and the time its passes
// took, and its deck then shows its visual without it; the graph keeps it
// off for the cell it came from (PVGraph.h). An effect's first frame is
// measured too: the program it draws with is built for the rasteriser
// then, and one whose building and first drawing take as long as a hold is
// named (once, as for a hold); that frame counts towards no switching off.
//
// Contract: render thread only. The graph owns the watch and enables it for
// the live output only, so off-screen renders draw every effect as asked.
// Each watched element keeps one Record, cleared when its effect is set.
#pragma once

#include <cstdint>
#include <string>

namespace GPU {
class Renderer;
}

class EffectHoldWatch {
public:
    // What the watch knows of one element's effect.
    struct Record {
        std::uint32_t heldMs = 0;  // what its passes held in the measured frames in a row
        std::uint32_t frames = 0;  // those frames
        std::uint32_t run = 0;     // the stretch of measured frames they belong to
        bool named = false;
        bool firstDrawn = false;
    };

    // A frame this many periods long, and at least kFarOverMs, is far over.
    static constexpr std::uint32_t kFarOverPeriods = 5;
    static constexpr std::uint32_t kFarOverMs = 150;
    // Passes that take this many periods, and at least kHoldMs, hold the frame.
    static constexpr std::uint32_t kHoldPeriods = 4;
    static constexpr std::uint32_t kHoldMs = 100;
    // Holding for longer than this in frames in a row switches the effect off.
    static constexpr std::uint32_t kSwitchOffMs = 1000;

    // Watches frames of the period from now on; 0 watches nothing.
    void Enable(std::uint32_t periodMs);
    // The time the frame just ended took; a frame far over its period has
    // the next one measured.
    void FrameTook(std::uint32_t ms);
    bool IsMeasuring() const { return m_measuring; }
    // Whether this frame of the record's effect is measured.
    bool Measures(const Record& record) const { return m_periodMs > 0 && (m_measuring || !record.firstDrawn); }

    // Around one effect's passes in a measured frame: Begin waits for what
    // was asked before them and gives the time; End waits for the passes,
    // writes what the log must say, and gives true when the effect is to be
    // switched off.
    std::uint32_t Begin(GPU::Renderer* renderer) const;
    bool End(GPU::Renderer* renderer, std::uint32_t begin, const std::wstring& effect, const wchar_t* deck,
             Record& record) const;

private:
    std::uint32_t m_periodMs = 0;
    bool m_measuring = false;
    std::uint32_t m_run = 0;  // counts stretches of measured frames
};
