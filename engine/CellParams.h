// What a cell plays besides its visual and its effect: the play, blending and
// masking modes, the key range, the effect's two parameters, the played
// segment and the text handed to Flash movies. The bit set CellParamsChange
// tells the engine which of them a cell-update carries.
//
// Contract: plain values, copied whole; user-interface and project-loading
// threads (the render thread works on copies).
#pragma once

#include "sources/PlayMode.h"

#include <cstdint>
#include <string>

enum BlendingMode : std::int32_t {
    BlendingModeCopy = 0,
    BlendingModeAddition = 1,
    BlendingModeSubstraction = 2,
    BlendingModeMultiply = 3,
    BlendingModeMaximum = 4,
    BlendingModeMinimum = 5,
};

enum MaskingMode : std::int32_t {
    MaskingModeNone = 0,
    MaskingModeLuminance = 1,
    MaskingModeChrominance = 2,
};

// Which parameters of a cell changed.
using CellParamsChange = std::uint32_t;
constexpr CellParamsChange kChangePlayMode = 0x1;
constexpr CellParamsChange kChangeBlendingMode = 0x2;
constexpr CellParamsChange kChangeMaskingMode = 0x4;
constexpr CellParamsChange kChangeMaskCenter = 0x8;
constexpr CellParamsChange kChangeMaskWidth = 0x10;
constexpr CellParamsChange kChangeMaskSmooth = 0x20;
constexpr CellParamsChange kChangeFxParam1 = 0x40;
constexpr CellParamsChange kChangeFxParam2 = 0x80;
constexpr CellParamsChange kChangeText = 0x100;
constexpr CellParamsChange kChangeSegment = 0x200; // start and end together
constexpr CellParamsChange kChangeMask = kChangeMaskCenter | kChangeMaskWidth | kChangeMaskSmooth;
constexpr CellParamsChange kChangeAllButSegment = 0x1FF; // a cell reset to its defaults
constexpr CellParamsChange kChangeAll = 0xFFFF;

class CellParams {
public:
    CellParams() = default;
    CellParams(const CellParams&) = default;
    CellParams& operator=(const CellParams&) = default;
    virtual ~CellParams() = default;

    bool operator==(const CellParams& other) const
    {
        return playMode == other.playMode && blendingMode == other.blendingMode &&
               maskingMode == other.maskingMode && maskCenter == other.maskCenter &&
               maskWidth == other.maskWidth && maskSmooth == other.maskSmooth && fxParam1 == other.fxParam1 &&
               fxParam2 == other.fxParam2 && startFrame == other.startFrame && endFrame == other.endFrame &&
               text == other.text;
    }

    // Modes outside their tables are kept as they are: they show "???" and
    // the engine leaves them alone.
    std::int32_t playMode = PlayModeLoop;
    std::int32_t blendingMode = BlendingModeCopy;
    std::int32_t maskingMode = MaskingModeNone;
    // Fractions from 0 to 1.
    float maskCenter = 0.5f;
    float maskWidth = 0.1f;
    float maskSmooth = 0.15f;
    float fxParam1 = 0.5f;
    float fxParam2 = 0.5f;
    // The played segment, as fractions of the visual's duration.
    float startFrame = 0.0f;
    float endFrame = 1.0f;
    std::wstring text = L"Pavo";
};

// Display names of the modes; "???" for a value outside the table.
const wchar_t* PlayModeName(std::int32_t mode);
const wchar_t* BlendingModeName(std::int32_t mode);
const wchar_t* MaskingModeName(std::int32_t mode);
