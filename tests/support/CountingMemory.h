// A memory service for tests: heap blocks, counted, with an optional limit
// above which it refuses, and the size of the last request remembered.
#pragma once

#include "core/Memory.h"

#include <cstddef>
#include <cstdlib>
#include <limits>

class CountingMemory : public Memory {
public:
    void* Allocate(std::size_t size) override
    {
        lastRequest = size;
        if (size > limit)
            return nullptr;
        void* block = std::malloc(size ? size : 1);
        if (block)
            ++allocations;
        return block;
    }
    void Free(void* block) override
    {
        if (block)
            ++frees;
        std::free(block);
    }

    std::size_t limit = std::numeric_limits<std::size_t>::max();
    std::size_t lastRequest = 0;
    int allocations = 0;
    int frees = 0;
};
