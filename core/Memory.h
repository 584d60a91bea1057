// The memory service behind pixel buffers: they allocate and free their pixel
// data only through it. Any thread.
#pragma once

#include "core/Singleton.h"

#include <cstddef>

class Memory : public T_Installable<Memory> {
public:
    // A block of at least size bytes, or null when memory runs out.
    virtual void* Allocate(std::size_t size) = 0;
    // Gives a block of Allocate back; null is allowed and does nothing.
    virtual void Free(void* block) = 0;
};

// The C library's heap.
class WXWMemory : public Memory {
public:
    void* Allocate(std::size_t size) override;
    void Free(void* block) override;
};
