/*
 * Checks fft_float against a direct evaluation of the transform, then by a round trip, and last on
 * input it must refuse. NaiveDft works in double precision with the same conventions, a negative
 * exponent forward and a division by n on the inverse, so results can be compared bin by bin.
 */
#include "control/audio/FFT.h"

#include "core/Rand15.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

std::vector<std::complex<double>> NaiveDft(const std::vector<float>& re, const std::vector<float>& im, bool inverse)
{
    const std::size_t n = re.size();
    std::vector<std::complex<double>> out(n);
    const double sign = inverse ? 1.0 : -1.0;
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        // Reducing k * t modulo n leaves the factor unchanged and keeps the angle within one turn,
        // which preserves precision: for n = 1024 and k = t = 1000, 1000000 becomes 576.
        for (std::size_t t = 0; t < n; ++t)
            sum += std::complex<double>(re[t], im[t]) * std::polar(1.0, sign * 2 * M_PI * double(k * t % n) / double(n));
        out[k] = inverse ? sum / double(n) : sum;
    }
    return out;
}

} // namespace

TEST(FFTTest, MatchesANaiveDftBothWays)
{
    for (unsigned n = 2; n <= 1024; n *= 2) {
        for (int inverse = 0; inverse <= 1; ++inverse) {
            std::vector<float> re(n), im(n), outRe(n), outIm(n);
            for (unsigned i = 0; i < n; ++i) {
                // Maps 0 to -256 and 32767 to just under 256, the amplitude the tolerance below
                // starts from.
                re[i] = float(Rand15() - 16384) / 64.0f;
                im[i] = float(Rand15() - 16384) / 64.0f;
            }
            fft_float(n, inverse, re.data(), im.data(), outRe.data(), outIm.data());
            const auto expected = NaiveDft(re, im, inverse != 0);
            // Single precision and twiddles by recurrence: the error grows with the
            // size; a wrong index or sign is off by the order of the values themselves.
            const double scale = inverse ? 256.0 / std::sqrt(double(n)) : 256.0 * std::sqrt(double(n));
            // For n = 1024 the allowed error is 2e-3 * 256 * 32, about 16.4, forward and 2e-3 *
            // 256 / 32 = 0.016 inverse.
            for (unsigned k = 0; k < n; ++k) {
                ASSERT_NEAR(outRe[k], expected[k].real(), 2e-3 * scale) << "n=" << n << " k=" << k;
                ASSERT_NEAR(outIm[k], expected[k].imag(), 2e-3 * scale) << "n=" << n << " k=" << k;
            }
        }
    }
}

TEST(FFTTest, MissingImaginaryInputCountsAsZerosAndInverseUndoesForward)
{
    const unsigned n = 64;
    std::vector<float> x(n), re(n), im(n), back(n), backIm(n);
    for (unsigned i = 0; i < n; ++i)
        x[i] = std::sin(0.3f * float(i)) * 100.0f;
    fft_float(n, 0, x.data(), nullptr, re.data(), im.data());
    // Bin 0 weighs each sample by 1, so it is their plain sum.
    EXPECT_NEAR(re[0], [&] { float s = 0; for (float v : x) s += v; return s; }(), 1e-2);
    fft_float(n, 1, re.data(), im.data(), back.data(), backIm.data());
    for (unsigned i = 0; i < n; ++i) {
        EXPECT_NEAR(back[i], x[i], 1e-3);
        EXPECT_NEAR(backIm[i], 0.0f, 1e-3);
    }
}

TEST(FFTTest, RefusesBadSizesAndMissingArraysOnStandardError)
{
    // The outputs start at 7.0, which the transform of eight ones (8 in bin 0, otherwise 0) would
    // overwrite.
    std::vector<float> a(8, 1.0f), b(8, 7.0f), c(8, 7.0f);
    // Each row breaks one condition and expects its exact message; a size of 1 is refused like 0
    // and 6.
    const struct {
        unsigned n;
        const float* in;
        float* re;
        float* im;
        const char* message;
    } cases[] = {
        {6, a.data(), b.data(), c.data(), "Error in fft():  NumSamples=6 is not power of two\n"},
        {1, a.data(), b.data(), c.data(), "Error in fft():  NumSamples=1 is not power of two\n"},
        {0, a.data(), b.data(), c.data(), "Error in fft():  NumSamples=0 is not power of two\n"},
        {8, nullptr, b.data(), c.data(), "Error in fft_float():  RealIn == NULL\n"},
        {8, a.data(), nullptr, c.data(), "Error in fft_float():  RealOut == NULL\n"},
        {8, a.data(), b.data(), nullptr, "Error in fft_float():  ImagOut == NULL\n"},
    };
    for (const auto& t : cases) {
        testing::internal::CaptureStderr();
        fft_float(t.n, 0, t.in, nullptr, t.re, t.im);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), t.message);
    }
    for (float v : b)
        EXPECT_EQ(v, 7.0f); // nothing computed
}
