#include "control/beat/Filter.h"

#include "control/beat/Polynom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The edge frequencies are pre-warped with pi in single precision.
constexpr double kPi = static_cast<double>(std::numbers::pi_v<float>);

double Prewarp(double sampleRate, double frequency)
{
    return 2.0 * sampleRate * std::tan(kPi * frequency / sampleRate);
}

Polynom* MakePolynom(std::initializer_list<double> coefficients)
{
    Polynom* p = new Polynom;
    p->Set(static_cast<int>(coefficients.size()) - 1, coefficients.begin());
    return p;
}

// A fresh base^power (power >= 0).
Polynom* Power(Polynom* base, int power)
{
    PolynomRef hold(base);
    Polynom* result = MakePolynom({1.0});
    for (int i = 0; i < power; ++i)
        result->Multiply(base);
    return result;
}

// Replaces s by 2 fs (1 - z^-1) / (1 + z^-1) in analogue, multiplied out over
// (1 + z^-1)^n with n the larger degree: each term c s^k becomes
// c (2 fs)^k (1 - z^-1)^k (1 + z^-1)^(n-k). Gives a fresh polynomial in z^-1.
Polynom* Bilinear(Polynom* analogue, int n, double sampleRate)
{
    PolynomRef hold(analogue);
    PolynomRef minus(MakePolynom({1.0, -1.0}));
    PolynomRef plus(MakePolynom({1.0, 1.0}));
    Polynom* digital = new Polynom;
    digital->SetConstant(0.0);
    const double k = 2.0 * sampleRate;
    for (int power = 0; power <= analogue->GetDegree(); ++power) {
        const double c = analogue->GetCoefficient(power) * std::pow(k, power);
        digital->Add(Polynom::Scaled(c, Polynom::Product(Power(minus.get(), power),
                                                         Power(plus.get(), n - power))));
    }
    return digital;
}

// Makes the analogue transfer function numerator / denominator digital and
// installs it: both are divided by the denominator's constant term, which is
// then dropped.
void Install(Filter& filter, Polynom* numerator, Polynom* denominator, double sampleRate)
{
    PolynomRef holdN(numerator);
    PolynomRef holdD(denominator);
    const int n = std::max(numerator->GetDegree(), denominator->GetDegree());
    PolynomRef b(Bilinear(numerator, n, sampleRate));
    PolynomRef a(Bilinear(denominator, n, sampleRate));
    const double a0 = a->GetCoefficient(0);
    b->Scale(1.0 / a0);
    a->Scale(1.0 / a0);
    a->DropFirst();
    std::vector<double> bs(b->GetDegree() + 1), as(std::max(a->GetDegree() + 1, 0));
    for (size_t i = 0; i < bs.size(); ++i)
        bs[i] = b->GetCoefficient(static_cast<int>(i));
    for (size_t i = 0; i < as.size(); ++i)
        as[i] = a->GetCoefficient(static_cast<int>(i));
    filter.SetCoefficients(static_cast<int>(bs.size()), static_cast<int>(as.size()), bs.data(),
                           as.data());
}

} // namespace

void Filter::DesignLowPass(double sampleRate, double cutoff)
{
    // wc^2 / (s^2 + sqrt2 wc s + wc^2)
    const double wc = Prewarp(sampleRate, cutoff);
    Install(*this, MakePolynom({wc * wc}), MakePolynom({wc * wc, std::numbers::sqrt2 * wc, 1.0}),
            sampleRate);
}

void Filter::DesignHighPass(double sampleRate, double cutoff)
{
    // The prototype with s replaced by wc / s: s^2 / (s^2 + sqrt2 wc s + wc^2)
    const double wc = Prewarp(sampleRate, cutoff);
    Install(*this, MakePolynom({0.0, 0.0, 1.0}),
            MakePolynom({wc * wc, std::numbers::sqrt2 * wc, 1.0}), sampleRate);
}

void Filter::DesignBandPass(double sampleRate, double lowerEdge, double upperEdge)
{
    // The prototype with s replaced by (s^2 + w1 w2) / (B s), B = w2 - w1,
    // multiplied through by (B s)^2:
    // (B s)^2 / ((s^2 + w1 w2)^2 + sqrt2 B s (s^2 + w1 w2) + (B s)^2)
    const double w1 = Prewarp(sampleRate, lowerEdge);
    const double w2 = Prewarp(sampleRate, upperEdge);
    const double bandwidth = w2 - w1;
    PolynomRef centre(MakePolynom({w1 * w2, 0.0, 1.0}));
    PolynomRef bs(MakePolynom({0.0, bandwidth}));
    Polynom* denominator = Polynom::Product(centre.get(), centre.get());
    denominator->Add(Polynom::Scaled(std::numbers::sqrt2, Polynom::Product(bs.get(), centre.get())));
    denominator->Add(Polynom::Product(bs.get(), bs.get()));
    Install(*this, Polynom::Product(bs.get(), bs.get()), denominator, sampleRate);
}

double Filter::Compute()
{
    double y = 0.0;
    const int nb = GetCountB();
    const int na = GetCountA();
    for (int k = 0; k < nb; ++k)
        y += m_b[k] * m_input[(m_inputPosition + k) % nb];
    for (int k = 0; k < na; ++k)
        y -= m_a[k] * m_output[(m_outputPosition + k) % na];
    return y;
}

double Filter::Process(double x)
{
    if (m_input.empty())
        return 0.0;
    const int nb = static_cast<int>(m_input.size());
    m_inputPosition = (m_inputPosition + nb - 1) % nb;
    m_input[m_inputPosition] = x;
    const double y = Compute();
    if (!m_output.empty()) {
        const int na = static_cast<int>(m_output.size());
        m_outputPosition = (m_outputPosition + na - 1) % na;
        m_output[m_outputPosition] = y;
    }
    return y;
}

void Filter::SetCoefficients(int countB, int countA, const double* b, const double* a)
{
    m_b.assign(b, b + std::max(countB, 0));
    m_a.assign(a, a + std::max(countA, 0));
    m_input.assign(m_b.size(), 0.0);
    m_output.assign(m_a.size(), 0.0);
    m_inputPosition = 0;
    m_outputPosition = 0;
}

double Filter::GetOutput(int age) const
{
    const int na = static_cast<int>(m_output.size());
    return m_output[(m_outputPosition + age) % na];
}
