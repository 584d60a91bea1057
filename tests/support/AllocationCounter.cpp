#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// The replacements below pair malloc with free themselves; the compiler,
// seeing new and free meet once they are inlined, would warn of a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
thread_local bool t_counting = false;
thread_local int t_allocations = 0;
constexpr int kKeptFrees = 256;
thread_local const void* t_freed[kKeptFrees];
thread_local int t_frees = 0;

void Free(void* block) noexcept
{
    if (t_counting && block && t_frees < kKeptFrees)
        t_freed[t_frees++] = block;
    std::free(block);
}
} // namespace

AllocationCount::AllocationCount()
{
    t_allocations = 0;
    t_frees = 0;
    t_counting = true;
}

AllocationCount::~AllocationCount()
{
    t_counting = false;
}

int AllocationCount::Get() const
{
    return t_allocations;
}

int AllocationCount::TimesFreed(const void* block) const
{
    int times = 0;
    for (int i = 0; i < t_frees; ++i)
        times += t_freed[i] == block;
    return times;
}

void* operator new(std::size_t size)
{
    if (t_counting)
        ++t_allocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

// The nothrow forms too, so that every block these deletes free came from malloc.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (t_counting)
        ++t_allocations;
    return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

void operator delete(void* block) noexcept
{
    Free(block);
}

void operator delete[](void* block) noexcept
{
    Free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    Free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    Free(block);
}
