// Counts the heap allocations (operator new in all its plain forms) that the
// calling thread makes while an AllocationCount lives, and keeps the blocks
// it frees meanwhile (operator delete). The program must link
// tests/support/AllocationCounter.cpp, which replaces the global allocation
// functions; other threads and other times are not counted.
#pragma once

class AllocationCount {
public:
    // Starts counting from 0 on this thread; counts do not nest.
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    // The allocations so far.
    int Get() const;
    // How many times the block was freed so far; of the first 256 frees.
    int TimesFreed(const void* block) const;
};
