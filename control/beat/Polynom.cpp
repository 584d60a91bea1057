/*
 * Does the coefficient arithmetic behind the filter designs, on a vector whose size is kept at the
 * degree plus one, so the empty polynomial has degree -1 and no entries. The in-place operations
 * change the object itself, while Scaled and Product copy an operand and apply them to the copy. A
 * polynomial argument is held through a PolynomRef, so nested calls can hand over fresh results
 * and have them deleted.
 */
#include "control/beat/Polynom.h"

#include <algorithm>

double Polynom::GetCoefficient(int power) const
{
    if (power < 0 || power > m_degree)
        return 0.0;
    return m_coefficients[power];
}

void Polynom::Set(int degree, const double* coefficients)
{
    if (degree < 0) {
        m_degree = -1;
        m_coefficients.clear();
        return;
    }
    m_degree = degree;
    if (coefficients)
        m_coefficients.assign(coefficients, coefficients + degree + 1);
    else
        m_coefficients.assign(degree + 1, 0.0);
}

void Polynom::SetConstant(double value)
{
    Set(0, &value);
}

void Polynom::Scale(double factor)
{
    for (double& c : m_coefficients)
        c *= factor;
}

void Polynom::Grow(int degree)
{
    if (degree <= m_degree)
        return;
    m_degree = degree;
    m_coefficients.resize(degree + 1, 0.0);
}

void Polynom::DropFirst()
{
    if (m_degree < 0)
        return;
    m_coefficients.erase(m_coefficients.begin());
    --m_degree;
}

void Polynom::Assign(Polynom* other)
{
    PolynomRef hold(other);
    if (other == this)
        return;
    m_degree = other->m_degree;
    m_coefficients = other->m_coefficients;
}

void Polynom::Add(Polynom* other)
{
    PolynomRef hold(other);
    const std::vector<double> terms = other->m_coefficients;
    // An empty argument has degree -1, so nothing grows and nothing is added.
    Grow(other->m_degree);
    for (size_t i = 0; i < terms.size(); ++i)
        m_coefficients[i] += terms[i];
}

void Polynom::Multiply(Polynom* other)
{
    PolynomRef hold(other);
    if (m_degree < 0 || other->m_degree < 0) {
        Set(-1);
        return;
    }
    // Both factors are copied first, because Set replaces this polynomial's terms with zeros and
    // other may be this same object. For example {1, -1} times {1, 1} gives {1, 0, -1}.
    const std::vector<double> left = m_coefficients;
    const std::vector<double> right = other->m_coefficients;
    Set(m_degree + other->m_degree);
    for (size_t i = 0; i < left.size(); ++i)
        for (size_t j = 0; j < right.size(); ++j)
            m_coefficients[i + j] += left[i] * right[j];
}

Polynom* Polynom::Scaled(double factor, Polynom* p)
{
    PolynomRef hold(p);
    Polynom* result = new Polynom;
    result->m_degree = p->m_degree;
    result->m_coefficients = p->m_coefficients;
    result->Scale(factor);
    return result;
}

Polynom* Polynom::Product(Polynom* p, Polynom* q)
{
    // p and q may be the same object: it then carries two holds and outlives the first release.
    PolynomRef holdP(p);
    PolynomRef holdQ(q);
    Polynom* result = new Polynom;
    result->m_degree = p->m_degree;
    result->m_coefficients = p->m_coefficients;
    result->Multiply(q);
    return result;
}

void Polynom::Release()
{
    if (--m_references <= 0)
        delete this;
}
