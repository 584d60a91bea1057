// Radix-2 fast Fourier transform in single precision. The forward transform
// gives X[k] = sum of x[n] e^(-2 pi i k n / N), unscaled; the inverse uses the
// opposite sign and divides by N. N must be a power of two of at least 2, and
// the real input and both outputs must be given (a missing imaginary input
// counts as zeros); otherwise a message goes to the standard error stream and
// nothing is computed.
#pragma once

void fft_float(unsigned numSamples, int inverseTransform, const float* realIn, const float* imagIn, float* realOut,
               float* imagOut);
