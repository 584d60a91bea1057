#include "control/beat/Filter.h"
#include "control/beat/Resonnator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

const double kPi = std::numbers::pi;

// |H(e^jw)| of a direct-form filter at frequency f.
double Gain(const Filter& filter, double sampleRate, double f)
{
    const std::complex<double> zInv = std::polar(1.0, -2.0 * kPi * f / sampleRate);
    std::complex<double> num = 0.0, den = 1.0, power = 1.0;
    for (int k = 0; k < filter.GetCountB(); ++k, power *= zInv)
        num += filter.GetB(k) * power;
    power = zInv;
    for (int k = 0; k < filter.GetCountA(); ++k, power *= zInv)
        den += filter.GetA(k) * power;
    return std::abs(num / den);
}

// The digital Butterworth frequency that an analogue frequency maps to is
// exact by pre-warping, so the response at an edge is -3 dB up to the single
// precision pi the designs use.
constexpr double kGainTolerance = 1e-6;

struct Design {
    double sampleRate;
    double cutoff;
};
const Design kDesigns[] = {{2756.25, 300.0}, {2756.25, 10.0}, {44100.0, 1000.0}, {48000.0, 12000.0}};

} // namespace

TEST(Filter, LowPassMatchesTheClosedFormButterworth)
{
    for (const Design& d : kDesigns) {
        SCOPED_TRACE(d.cutoff);
        Filter f;
        f.DesignLowPass(d.sampleRate, d.cutoff);
        ASSERT_EQ(f.GetCountB(), 3);
        ASSERT_EQ(f.GetCountA(), 2);
        const double k = std::tan(static_cast<double>(std::numbers::pi_v<float>) * d.cutoff / d.sampleRate);
        const double norm = 1.0 + std::numbers::sqrt2 * k + k * k;
        EXPECT_NEAR(f.GetB(0), k * k / norm, 1e-12);
        EXPECT_NEAR(f.GetB(1), 2.0 * k * k / norm, 1e-12);
        EXPECT_NEAR(f.GetB(2), k * k / norm, 1e-12);
        EXPECT_NEAR(f.GetA(0), 2.0 * (k * k - 1.0) / norm, 1e-12);
        EXPECT_NEAR(f.GetA(1), (1.0 - std::numbers::sqrt2 * k + k * k) / norm, 1e-12);

        EXPECT_NEAR(Gain(f, d.sampleRate, 0.0), 1.0, 1e-12);
        EXPECT_NEAR(Gain(f, d.sampleRate, d.cutoff), std::sqrt(0.5), kGainTolerance);
        EXPECT_NEAR(Gain(f, d.sampleRate, d.sampleRate / 2.0), 0.0, 1e-9);
    }
}

TEST(Filter, HighPassAndBandPassResponses)
{
    for (const Design& d : kDesigns) {
        SCOPED_TRACE(d.cutoff);
        Filter high;
        high.DesignHighPass(d.sampleRate, d.cutoff);
        EXPECT_NEAR(Gain(high, d.sampleRate, 0.0), 0.0, 1e-9);
        EXPECT_NEAR(Gain(high, d.sampleRate, d.cutoff), std::sqrt(0.5), kGainTolerance);
        EXPECT_NEAR(Gain(high, d.sampleRate, d.sampleRate / 2.0), 1.0, 1e-9);
    }

    const double fs = 44100.0, low = 200.0, up = 2000.0;
    Filter band;
    band.DesignBandPass(fs, low, up);
    ASSERT_EQ(band.GetCountB(), 5);
    ASSERT_EQ(band.GetCountA(), 4);
    // The centre is where the pre-warped frequencies have their geometric mean.
    const double centre = std::atan(std::sqrt(std::tan(kPi * low / fs) * std::tan(kPi * up / fs))) * fs / kPi;
    EXPECT_NEAR(Gain(band, fs, centre), 1.0, kGainTolerance);
    EXPECT_NEAR(Gain(band, fs, low), std::sqrt(0.5), kGainTolerance);
    EXPECT_NEAR(Gain(band, fs, up), std::sqrt(0.5), kGainTolerance);
    EXPECT_NEAR(Gain(band, fs, 0.0), 0.0, 1e-9);
    EXPECT_NEAR(Gain(band, fs, fs / 2.0), 0.0, 1e-9);
}

TEST(Filter, ProcessRunsDirectFormOneOverItsRings)
{
    const double b[] = {0.5, 0.25, -0.125};
    const double a[] = {-0.3, 0.1};
    Filter f;
    f.SetCoefficients(3, 2, b, a);
    const std::vector<double> x = {1, -2, 3, 0.5, 0, 0, 4, -1};
    std::vector<double> y;
    auto at = [](const std::vector<double>& v, int n) { return n >= 0 ? v[n] : 0.0; };
    for (int n = 0; n < static_cast<int>(x.size()); ++n) {
        const double expected = b[0] * x[n] + b[1] * at(x, n - 1) + b[2] * at(x, n - 2) - a[0] * at(y, n - 1) -
                                a[1] * at(y, n - 2);
        y.push_back(expected);
        EXPECT_DOUBLE_EQ(f.Process(x[n]), expected);
        EXPECT_DOUBLE_EQ(f.GetOutput(0), expected);
        if (n >= 1) {
            EXPECT_DOUBLE_EQ(f.GetOutput(1), y[n - 1]);
        }
    }

    // New coefficients zero the histories: the impulse response starts afresh.
    f.SetCoefficients(3, 2, b, a);
    EXPECT_DOUBLE_EQ(f.Process(1.0), 0.5);

    Filter empty;
    EXPECT_EQ(empty.Process(1.0), 0.0);
}

TEST(Resonnator, GainsFollowTheDelay)
{
    // alpha = 0.5 ^ ((T / 2) / (T + x)) with T / 2 a real half (odd delays
    // included), x = 2 x 86.1328125.
    const struct {
        int delay;
        double alpha;
    } cases[] = {{32, 0.9471538015804927}, {43, 0.9331127974914915}, {81, 0.8950801872594427},
                 {129, 0.8620857124385503}};
    for (const auto& c : cases) {
        Resonnator r(c.delay, 2.0 * 86.1328125);
        EXPECT_NEAR(r.GetFeedbackGain(), c.alpha, 1e-15) << c.delay;
        EXPECT_NEAR(r.GetInputGain(), 1.0 - c.alpha, 1e-15) << c.delay;
        EXPECT_EQ(r.GetEnergy(), 0.0);
        EXPECT_EQ(r.GetPeakPosition(), -1);
    }
}

TEST(Resonnator, CombStepEqualsTheGeneralFilter)
{
    const int delay = 5;
    Resonnator comb(delay, 10.0);
    Filter general;
    std::vector<double> a(delay, 0.0);
    a[delay - 1] = -comb.GetFeedbackGain();
    const double b = comb.GetInputGain();
    general.SetCoefficients(1, delay, &b, a.data());

    // The impulse comes back every delay steps, scaled by alpha each time.
    for (int n = 0; n < 23; ++n) {
        const double in = n == 0 ? 1.0 : (n == 7 ? 0.5 : 0.0);
        const double y = comb.Process(in);
        EXPECT_DOUBLE_EQ(y, general.Process(in)) << n;
        if (n < 7) {
            EXPECT_DOUBLE_EQ(y, n % delay == 0 ? b * std::pow(comb.GetFeedbackGain(), n / delay) : 0.0) << n;
        }
    }
}

TEST(Resonnator, FractionalCombEqualsItsGeneralFilter)
{
    // The comb's own step, through Filter::Process and through Resonate,
    // against a plain filter holding the comb's coefficients: y[n-T] for a
    // delay between envelope steps goes through a first-order all-pass.
    for (double delay : {5.3, 5.5, 5.9, 6.0}) {
        SCOPED_TRACE(delay);
        Resonnator processed(delay, 10.0), resonated(delay, 10.0);
        EXPECT_EQ(processed.GetLength(), static_cast<int>(std::ceil(delay)));
        Filter general;
        std::vector<double> b, a;
        for (int k = 0; k < processed.GetCountB(); ++k)
            b.push_back(processed.GetB(k));
        for (int k = 0; k < processed.GetCountA(); ++k)
            a.push_back(processed.GetA(k));
        general.SetCoefficients(processed.GetCountB(), processed.GetCountA(), b.data(), a.data());
        for (int n = 0; n < 60; ++n) {
            const double in = n % 7 == 0 ? 1.0 : (n % 3 == 0 ? 0.25 : 0.0);
            const double y = general.Process(in);
            EXPECT_NEAR(processed.Process(in), y, 1e-12) << n;
            EXPECT_NEAR(resonated.Resonate(in), y, 1e-12) << n;
            EXPECT_NEAR(resonated.Output(0), y, 1e-12) << n;
        }
    }
}

TEST(Resonnator, EveryDelayRingsAsStronglyOnItsOwnPeriod)
{
    // Smooth onsets (like the envelope's) every `period` steps. A comb on the
    // period rings as strongly whether the period falls on a whole step or
    // between two, and clearly above the whole-step combs around it: the
    // all-pass does not blur the onsets round after round.
    const auto peak = [](double period, double delay) {
        Resonnator comb(delay, 43.0);
        for (int n = 0; n < 4000; ++n) {
            double x = 0.0;
            for (int k = static_cast<int>(n / period) - 1; k <= static_cast<int>(n / period) + 1; ++k)
                x += std::exp(-std::pow(n - k * period, 2.0) / (2.0 * 2.0 * 2.0));
            comb.Resonate(x);
        }
        double greatest = 0.0;
        for (int age = 0; age < comb.GetLength(); ++age)
            greatest = std::max(greatest, comb.Output(age));
        return greatest;
    };
    const double whole = peak(40.0, 40.0);
    for (double period : {40.25, 40.37, 40.5, 40.75}) {
        SCOPED_TRACE(period);
        const double own = peak(period, period);
        EXPECT_GT(own, 0.95 * whole);
        EXPECT_LT(peak(period, std::floor(period)), 0.9 * own);
        EXPECT_LT(peak(period, std::ceil(period)), 0.9 * own);
    }
}

TEST(Resonnator, PeakPhaseAndSkip)
{
    Resonnator r(4, 1.0);
    auto write = [&r](double v) {
        r.PushZero();
        r.AddToCurrent(v);
        r.UpdatePeak();
    };
    write(1.0);
    write(3.0);
    write(2.0);
    EXPECT_EQ(r.GetEnergy(), 3.0);
    EXPECT_EQ(r.GetPhase(), 1); // written one write ago
    write(0.5);
    EXPECT_EQ(r.GetPhase(), 2);
    write(3.0); // overwrites 1.0; equal to the peak, not greater
    EXPECT_EQ(r.GetPhase(), 3);
    EXPECT_EQ(r.GetPeakPosition(), 2);

    // Overwriting the peak's place scans the ring from its first place; with
    // {0.5, 2.0, 3.0, 3.0} by place the first of the two greatest wins, the
    // value just written.
    write(3.0);
    EXPECT_EQ(r.GetEnergy(), 3.0);
    EXPECT_EQ(r.GetPeakPosition(), 2);
    EXPECT_EQ(r.GetPhase(), 0);
    for (int i = 0; i < 3; ++i)
        write(0.25);
    EXPECT_EQ(r.GetPhase(), 3);
    write(0.25); // the peak's place again: all alike, so place 0
    EXPECT_EQ(r.GetEnergy(), 0.25);
    EXPECT_EQ(r.GetPeakPosition(), 0);
    EXPECT_EQ(r.GetPhase(), 2);

    // Skip moves the output position as writes would, both ways, and stays
    // in the ring.
    const int before = r.GetOutputPosition();
    for (long long steps : {1LL, -1LL, 5LL, -9LL, 430LL}) {
        Resonnator s(4, 1.0);
        s.Skip(steps);
        const long long expected = ((-steps) % 4 + 4) % 4;
        EXPECT_EQ(s.GetOutputPosition(), expected) << steps;
    }
    r.Skip(2);
    EXPECT_EQ(r.GetOutputPosition(), (before + 4 - 2) % 4);
    EXPECT_EQ(r.GetEnergy(), 0.25);
}
