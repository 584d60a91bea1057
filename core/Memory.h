// The memory service behind pixel buffers: every owned picture's pixels are
// taken from it and given back to it. Any thread may call it at any time.
#pragma once

#include "core/Singleton.h"

#include <cstddef>

class Memory : public T_Installable<Memory> {
public:
    // A block of at least size bytes, or null when memory runs out.
    virtual void* Allocate(std::size_t size) = 0;
    // Gives a block from Allocate back; null is allowed and does nothing.
    virtual void Free(void* block) = 0;
};
