/*
 * Backs the memory service with the C library's malloc and free.
 */
#include "core/Memory.h"

#include <cstdlib>

void* WXWMemory::Allocate(std::size_t size)
{
    return std::malloc(size);
}

void WXWMemory::Free(void* block)
{
    std::free(block);
}
