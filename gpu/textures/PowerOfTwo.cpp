/*
 * Tests and rounds texture sizes by doubling from 1, without overflowing an int.
 */
#include "gpu/textures/PowerOfTwo.h"

namespace GPU {

namespace {
constexpr int kLargest = 1 << 30;
}

bool IsPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

int FloorPowerOfTwo(int n)
{
    if (n < 2)
        return 1;
    int p = 1;
    // Comparing with n / 2 keeps p from doubling past n: for 100, p stops at 64 since 64 > 50.
    while (p <= n / 2)
        p *= 2;
    return p;
}

int CeilPowerOfTwo(int n)
{
    if (n > kLargest)
        return kLargest;
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

int NearestPowerOfTwo(int n)
{
    if (IsPowerOfTwo(n))
        return n;
    const int floor = FloorPowerOfTwo(n), ceil = CeilPowerOfTwo(n);
    return static_cast<long long>(n) - floor < static_cast<long long>(ceil) - n ? floor : ceil;
}

} // namespace GPU
