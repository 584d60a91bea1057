#include "control/beat/Polynom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Polynom* Make(std::vector<double> c)
{
    Polynom* p = new Polynom;
    p->Set(static_cast<int>(c.size()) - 1, c.data());
    return p;
}

std::vector<double> Terms(const Polynom& p)
{
    std::vector<double> c;
    for (int i = 0; i <= p.GetDegree(); ++i)
        c.push_back(p.GetCoefficient(i));
    return c;
}

using Terms_t = std::vector<double>;

} // namespace

TEST(Polynom, ArithmeticKeepsTheConstantTermFirst)
{
    PolynomRef p(Make({1, 2}));
    p->Multiply(Make({3, -1})); // (1 + 2x)(3 - x)
    EXPECT_EQ(Terms(*p.get()), (Terms_t{3, 5, -2}));

    p->Add(Make({1, 1, 1, 1}));
    EXPECT_EQ(Terms(*p.get()), (Terms_t{4, 6, -1, 1}));

    p->Scale(2);
    EXPECT_EQ(Terms(*p.get()), (Terms_t{8, 12, -2, 2}));

    p->DropFirst();
    EXPECT_EQ(Terms(*p.get()), (Terms_t{12, -2, 2}));

    p->Grow(4);
    EXPECT_EQ(Terms(*p.get()), (Terms_t{12, -2, 2, 0, 0}));
    p->Grow(1);
    EXPECT_EQ(p->GetDegree(), 4);
    EXPECT_EQ(p->GetCoefficient(7), 0.0);
}

TEST(Polynom, SetConstantDropAndEmptyPolynomials)
{
    PolynomRef p(new Polynom);
    EXPECT_EQ(p->GetDegree(), -1);
    p->Set(2);
    EXPECT_EQ(Terms(*p.get()), (Terms_t{0, 0, 0}));
    p->SetConstant(5);
    EXPECT_EQ(Terms(*p.get()), (Terms_t{5}));
    p->DropFirst();
    EXPECT_EQ(p->GetDegree(), -1);
    p->DropFirst();
    EXPECT_EQ(p->GetDegree(), -1);

    // The empty polynomial is the zero of addition and of multiplication.
    p->Add(Make({1, 2}));
    EXPECT_EQ(Terms(*p.get()), (Terms_t{1, 2}));
    p->Multiply(Make({}));
    EXPECT_EQ(p->GetDegree(), -1);
}

TEST(Polynom, OperationsOnItself)
{
    PolynomRef p(Make({1, 1}));
    p->Multiply(p.get());
    EXPECT_EQ(Terms(*p.get()), (Terms_t{1, 2, 1}));
    p->Add(p.get());
    EXPECT_EQ(Terms(*p.get()), (Terms_t{2, 4, 2}));
    p->Assign(p.get());
    EXPECT_EQ(Terms(*p.get()), (Terms_t{2, 4, 2}));
}

TEST(Polynom, ProducersGiveFreshPolynomialsThatOperationsRelease)
{
    PolynomRef x(Make({0, 1}));
    PolynomRef one(Make({1}));
    // Fresh results passed straight on are deleted by the operation that takes
    // them (the leak check of the sanitizer build sees any that are not); the
    // held arguments survive.
    PolynomRef sum(new Polynom);
    sum->SetConstant(0);
    sum->Add(Polynom::Scaled(3, Polynom::Product(x.get(), x.get())));
    sum->Add(Polynom::Product(one.get(), Polynom::Scaled(-2, x.get())));
    sum->Add(Polynom::Scaled(7, one.get()));
    EXPECT_EQ(Terms(*sum.get()), (Terms_t{7, -2, 3}));
    EXPECT_EQ(Terms(*x.get()), (Terms_t{0, 1}));
    EXPECT_EQ(Terms(*one.get()), (Terms_t{1}));

    // A fresh polynomial given as both factors is released only after use.
    PolynomRef square(Polynom::Product(x.get(), x.get()));
    Polynom* fresh = Make({1, 1});
    PolynomRef twice(Polynom::Product(fresh, fresh));
    EXPECT_EQ(Terms(*twice.get()), (Terms_t{1, 2, 1}));
}
