/*
 * Computes the transform iteratively: the input goes to the outputs in bit-reversed order, then
 * butterflies combine neighbouring blocks in place while the block size doubles from 2 to N. The
 * checks come before the first write, so a refused call leaves the outputs untouched. Inputs and
 * outputs must be separate arrays, since the reordering writes while it is still reading.
 */
#include "control/audio/FFT.h"

#include <cmath>
#include <cstdio>

namespace {

bool IsPowerOfTwo(unsigned x) { return x >= 2 && (x & (x - 1)) == 0; }

// The position of the lowest set bit, so 64 gives 6. Zero has no bit to find, so the power-of-two
// check must come first.
unsigned NumberOfBitsNeeded(unsigned powerOfTwo)
{
    unsigned bits = 0;
    while (!(powerOfTwo & (1u << bits)))
        ++bits;
    return bits;
}

// Mirrors the low bits: index 3 with 3 bits, 011, becomes 110, which is 6.
unsigned ReverseBits(unsigned index, unsigned bits)
{
    unsigned reversed = 0;
    for (unsigned i = 0; i < bits; ++i) {
        reversed = (reversed << 1) | (index & 1);
        index >>= 1;
    }
    return reversed;
}

bool Present(const void* p, const char* name)
{
    if (p)
        return true;
    std::fprintf(stderr, "Error in fft_float():  %s == NULL\n", name);
    return false;
}

} // namespace

void fft_float(unsigned numSamples, int inverseTransform, const float* realIn, const float* imagIn, float* realOut,
               float* imagOut)
{
    if (!IsPowerOfTwo(numSamples)) {
        std::fprintf(stderr, "Error in fft():  NumSamples=%u is not power of two\n", numSamples);
        return;
    }
    if (!Present(realIn, "RealIn") || !Present(realOut, "RealOut") || !Present(imagOut, "ImagOut"))
        return;

    const unsigned bits = NumberOfBitsNeeded(numSamples);
    for (unsigned i = 0; i < numSamples; ++i) {
        const unsigned j = ReverseBits(i, bits);
        realOut[j] = realIn[i];
        imagOut[j] = imagIn ? imagIn[i] : 0.0f;
    }

    unsigned blockEnd = 1;
    for (unsigned blockSize = 2; blockSize <= numSamples; blockSize <<= 1) {
        // The twiddle of butterfly n is e^(i n step); the recurrence
        // t(n) = 2 cos(step) t(n-1) - t(n-2) runs from the seeds n = -2, -1.
        const double step = (inverseTransform ? 2.0 : -2.0) * M_PI / blockSize;
        const float sm2 = float(std::sin(-2 * step));
        const float sm1 = float(std::sin(-step));
        const float cm2 = float(std::cos(-2 * step));
        const float cm1 = float(std::cos(-step));
        const float w = 2 * cm1;
        for (unsigned i = 0; i < numSamples; i += blockSize) {
            // Each block restarts from the seeds, so its first butterfly gets the factor 1: 2 cos²
            // - cos(2 step) = 1, with a sine of 0.
            float c2 = cm2, c1 = cm1, s2 = sm2, s1 = sm1;
            for (unsigned j = i, n = 0; n < blockEnd; ++j, ++n) {
                const float c0 = w * c1 - c2;
                c2 = c1;
                c1 = c0;
                const float s0 = w * s1 - s2;
                s2 = s1;
                s1 = s0;
                const unsigned k = j + blockEnd;
                const float tr = c0 * realOut[k] - s0 * imagOut[k];
                const float ti = c0 * imagOut[k] + s0 * realOut[k];
                // The upper half is written first, because it needs the values at j before they
                // are changed below.
                realOut[k] = realOut[j] - tr;
                imagOut[k] = imagOut[j] - ti;
                realOut[j] += tr;
                imagOut[j] += ti;
            }
        }
        // This block size is half of the next one, the distance between the two inputs of a
        // butterfly.
        blockEnd = blockSize;
    }

    if (inverseTransform) {
        const float denom = float(numSamples);
        for (unsigned i = 0; i < numSamples; ++i) {
            realOut[i] /= denom;
            imagOut[i] /= denom;
        }
    }
}
