// A channel address names a channel of a controller source as text:
//   kind ":" device ":" spec
// for example audio:0:bass, midi:0:omni:cc:7, keyboard:0:F1, ui:0:ID_SLIDER.
// The kind is a source kind ("midi", "audio", "keyboard", "ui"). The device is
// a decimal index (the n-th usable source of that kind, 0 for the first; an
// empty device text is index 0) or a source name. The spec is everything
// behind the second colon, colons included, and goes unchanged to the
// source's GetChannel.
#pragma once

#include <string>

struct ChannelAddress {
    // A device text of more digits than this is not a number but a name, so
    // that a huge index cannot overflow.
    static constexpr std::size_t kMaxIndexDigits = 9;

    std::wstring kind;
    std::wstring device;
    std::wstring spec;
    // The device's index, or -1 when the device is given by name. A source
    // named with digits is still found by its name when the index form does
    // not reach it first.
    int index = -1;

    // False (out unchanged) when the text has fewer than two colons.
    static bool Parse(const std::wstring& text, ChannelAddress& out);
};
