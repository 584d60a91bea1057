// The skin's colours: one dark theme of greys with one accent for what is
// on or playing. The window layout gives its panels kPanel as background.
#pragma once

#include "tools/skin/SkinCanvas.h"

namespace skin {

constexpr Rgb kWindow{24, 25, 28};      // behind everything, the deepest grey
constexpr Rgb kPanel{40, 42, 46};       // panels and the ground of masked pictures
constexpr Rgb kRaised{60, 63, 69};      // button faces, knob bodies
constexpr Rgb kHighlight{88, 92, 100};  // the lit top edge of raised parts
constexpr Rgb kEdge{14, 15, 17};        // outlines and recesses
constexpr Rgb kText{218, 221, 226};     // labels
constexpr Rgb kTextDim{130, 135, 143};  // labels of what is off
constexpr Rgb kAccent{255, 112, 38};    // on, playing, the current value
constexpr Rgb kAccentDeep{168, 58, 14}; // the shaded side of the accent
constexpr Rgb kLedOff{52, 24, 14};      // unlit LED segments
constexpr Rgb kCool{70, 150, 220};      // a second hue kept for artwork, never for state

// Pixels that a GIF leaves transparent carry this colour, which the skin
// does not draw.
constexpr Rgb kMask{0, 255, 0};

} // namespace skin
