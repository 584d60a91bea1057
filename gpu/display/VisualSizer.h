// Decides the size at which a visual is decoded and uploaded: the caller
// passes the picture's natural size and gets the size to use back in place.
// Sizers live inside their owner and are never deleted through this base.
#pragma once

#include <cstdint>

class VisualSizer {
public:
    virtual void Adjust(std::int32_t& width, std::int32_t& height) = 0;

protected:
    ~VisualSizer() = default;
};
