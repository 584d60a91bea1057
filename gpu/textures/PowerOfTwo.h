// Power-of-two sizes of textures. Values below 1 count as 0.
#pragma once

namespace GPU {

// 1, 2, 4, ... are powers of two; 0 and negative values are not.
bool IsPowerOfTwo(int n);
// n when it is a power of two, else the largest one below n; 1 for n below 2.
int FloorPowerOfTwo(int n);
// n when it is a power of two, else the smallest one above n; 1 for n below 1.
// Values above 2^30 give 2^30, the largest power of two an int holds.
int CeilPowerOfTwo(int n);
// The closer of floor and ceiling; the ceiling at equal distance.
int NearestPowerOfTwo(int n);

} // namespace GPU
