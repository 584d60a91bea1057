#include "core/Singleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_deleted;

template <char Name> class Named : public T_Singleton<Named<Name>> {
public:
    ~Named() override { g_deleted.push_back(std::string(1, Name)); }
};

using A = Named<'A'>;
using B = Named<'B'>;
using C = Named<'C'>;

class SingletonFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SingletonRegistry::DeleteAll();
        g_deleted.clear();
    }
    void TearDown() override { SingletonRegistry::DeleteAll(); }
};

TEST_F(SingletonFixture, RegistryDeletesNewestFirstAndClearsInstancePointers)
{
    A* a = A::GetInstance();
    B* b = B::GetInstance();
    C* c = C::GetInstance();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(A::GetInstance(), a) << "a second GetInstance must return the same object";
    EXPECT_EQ(SingletonRegistry::GetInstance().GetCount(), 3);
    EXPECT_EQ(SingletonRegistry::GetInstance().GetFirst(), static_cast<I_AutoFree*>(a));

    SingletonRegistry::DeleteAll();
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(A::PeekInstance(), nullptr);
    EXPECT_EQ(B::PeekInstance(), nullptr);
    EXPECT_EQ(C::PeekInstance(), nullptr);
    EXPECT_EQ(SingletonRegistry::GetInstance().GetCount(), 0);
}

TEST_F(SingletonFixture, ASingletonIsRecreatedAndRegisteredAfterDeletion)
{
    A::GetInstance();
    B::GetInstance();
    SingletonRegistry::DeleteAll();
    g_deleted.clear();

    B* again = B::GetInstance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(B::PeekInstance(), again);
    EXPECT_EQ(SingletonRegistry::GetInstance().GetCount(), 1);
    EXPECT_TRUE(SingletonRegistry::GetInstance().Contains(again));
    SingletonRegistry::DeleteAll();
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"B"}));
}

class Clock : public T_Installable<Clock> {
public:
    explicit Clock(int* alive) : m_alive(alive) { ++*m_alive; }
    ~Clock() override { --*m_alive; }

private:
    int* m_alive;
};

TEST(Installable, InstallReplacesAndUninstallDeletes)
{
    int alive = 0;
    EXPECT_EQ(Clock::Get(), nullptr);
    Clock* first = new Clock(&alive);
    Clock::Install(first);
    EXPECT_EQ(Clock::Get(), first);
    Clock::Install(new Clock(&alive));
    EXPECT_EQ(alive, 1) << "the replaced implementation must be deleted";
    Clock::Uninstall();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(Clock::Get(), nullptr);
}

} // namespace
