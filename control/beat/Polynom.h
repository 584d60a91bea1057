// Polynomials for the filter designs: real coefficients, constant term first.
//
// A polynomial is reference counted by hand. Every operation that takes a
// polynomial argument holds a reference to it for the duration of the call and
// releases it afterwards, so a fresh result of Scaled or Product (count 0)
// passed straight to an operation is deleted by that operation. A polynomial
// that a caller wants to keep across such calls must therefore live on the heap
// and be held (AddRef, or a PolynomRef) by that caller.
#pragma once

#include <vector>

class Polynom {
public:
    Polynom() = default;
    Polynom(const Polynom&) = delete;
    Polynom& operator=(const Polynom&) = delete;
    ~Polynom() = default;

    // -1 for the empty polynomial.
    int GetDegree() const { return m_degree; }
    // Coefficient of x^power; 0 beyond the degree.
    double GetCoefficient(int power) const;

    // Degree and coefficients (degree + 1 of them, constant first); a null
    // array gives zeros. A negative degree makes the polynomial empty.
    void Set(int degree, const double* coefficients = nullptr);
    void SetConstant(double value);
    void Scale(double factor);
    // Raises the degree, the new terms 0; never lowers it.
    void Grow(int degree);
    // Removes the constant term, shifting every term down one power; a
    // polynomial of degree 0 becomes empty.
    void DropFirst();
    void Assign(Polynom* other);
    void Add(Polynom* other);
    void Multiply(Polynom* other);

    // New polynomials with a reference count of 0.
    static Polynom* Scaled(double factor, Polynom* p);
    static Polynom* Product(Polynom* p, Polynom* q);

    void AddRef() { ++m_references; }
    // Deletes the polynomial when the count falls to 0 or below.
    void Release();

private:
    int m_degree = -1;
    std::vector<double> m_coefficients;
    int m_references = 0;
};

// Holds one reference for its lifetime.
class PolynomRef {
public:
    explicit PolynomRef(Polynom* p) : m_p(p) { m_p->AddRef(); }
    PolynomRef(const PolynomRef&) = delete;
    PolynomRef& operator=(const PolynomRef&) = delete;
    ~PolynomRef() { m_p->Release(); }
    Polynom* get() const { return m_p; }
    Polynom* operator->() const { return m_p; }

private:
    Polynom* m_p;
};
