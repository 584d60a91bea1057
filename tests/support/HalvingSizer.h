// A sizer that halves both sides, for tests of players and pictures that
// decode at the size their kind's sizer gives.
#pragma once

#include "gpu/display/VisualSizer.h"

#include <cstdint>

class HalvingSizer final : public VisualSizer {
public:
    void Adjust(std::int32_t& width, std::int32_t& height) override
    {
        width /= 2;
        height /= 2;
    }
};
