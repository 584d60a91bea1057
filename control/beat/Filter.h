// A recursive digital filter in direct form I, with second-order Butterworth
// designs (low-pass, high-pass, fourth-order band-pass) made digital by the
// bilinear transform.
//
// Histories are rings: each new value goes one place before the previous one
// (wrapping to the last place), so the value written k steps ago sits k places
// after the current position. All arithmetic is in double precision.
#pragma once

#include <vector>

class Filter {
public:
    Filter() = default;
    virtual ~Filter() = default;

    // Cut-offs and edges in Hz at the given sample rate in Hz. Each replaces
    // the coefficients and zeroes the histories.
    virtual void DesignLowPass(double sampleRate, double cutoff);
    virtual void DesignBandPass(double sampleRate, double lowerEdge, double upperEdge);
    virtual void DesignHighPass(double sampleRate, double cutoff);
    // The output for the input just stored, from the histories:
    // y[n] = sum b[k] x[n-k] - sum a[k] y[n-1-k].
    virtual double Compute();

    // Stores x, computes y, stores y and returns it. A filter without
    // coefficients gives 0.
    double Process(double x);
    // b: feed-forward coefficients; a: feedback coefficients without the
    // leading 1. The histories take the same lengths and are zeroed.
    void SetCoefficients(int countB, int countA, const double* b, const double* a);

    int GetCountB() const { return static_cast<int>(m_b.size()); }
    int GetCountA() const { return static_cast<int>(m_a.size()); }
    double GetB(int k) const { return m_b[k]; }
    double GetA(int k) const { return m_a[k]; }
    // The output written age steps ago (0: the latest); age below the output
    // history's length.
    double GetOutput(int age) const;

protected:
    std::vector<double> m_b;
    std::vector<double> m_a;
    std::vector<double> m_input;
    std::vector<double> m_output;
    int m_inputPosition = 0;
    int m_outputPosition = 0;
};
