/*
 * Checks singletons that are made on demand and registered, the registry that deletes them in one
 * sweep, and a slot for a replaceable service. GetInstance creates an object if there is none,
 * PeekInstance only looks, and SingletonRegistry::DeleteAll destroys the registered objects and
 * leaves their pointers null, so they can be made again. This state belongs to the whole process,
 * so the fixture sweeps before and after each of its tests. The thread tests release eight threads
 * together, first on one type and then on eight different ones.
 */
#include "core/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> g_deleted;

// Each character makes a distinct type with an instance of its own, and the destructor logs that
// character.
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
        // The sweep comes before the clear, because destructors of leftover Named objects write
        // into g_deleted.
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
    // The oldest singleton stays at the head of the registry while deletion starts from the other
    // end, which gives C, B, A.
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
    // Only B was asked for again, so a count of 1 shows that the sweep left no stale entry for A.
    EXPECT_EQ(SingletonRegistry::GetInstance().GetCount(), 1);
    EXPECT_TRUE(SingletonRegistry::GetInstance().Contains(again));
    SingletonRegistry::DeleteAll();
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"B"}));
}

// Also the number of Numbered types: each thread uses its own index to pick a maker, so the two
// must stay equal.
constexpr int kThreads = 8;

// Counts its constructions; the first one lingers until every thread of the
// round has asked for an instance, so that all of them ask while none exists.
std::atomic<int> g_made{0};
std::atomic<int> g_asking{0};
class Slow : public T_Singleton<Slow> {
    // The constructor is private, so the base template needs friendship to create the object.
    friend class T_Singleton<Slow>;
    Slow()
    {
        ++g_made;
        // Ends only if each thread raises g_asking before it calls GetInstance; a thread that
        // blocked first would leave this loop spinning forever.
        while (g_asking.load() < kThreads)
            std::this_thread::yield();
    }
};

template <int N> class Numbered : public T_Singleton<Numbered<N>> {};

// Expands to one captureless lambda per N, each converted to a plain function pointer, so that
// entry i makes Numbered<i>.
template <int... N> std::vector<I_AutoFree* (*)()> NumberedMakers(std::integer_sequence<int, N...>)
{
    return {[]() -> I_AutoFree* { return Numbered<N>::GetInstance(); }...};
}

// Runs make(i) on kThreads threads released at once.
template <class F> void OnThreadsAtOnce(F make)
{
    // The latch opens when kThreads threads have arrived, so the loop below must start exactly
    // that many.
    std::latch go(kThreads);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while threads run. The references
    // stay valid because the threads are joined before this function returns.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            go.arrive_and_wait();
            make(i);
        });
    for (std::thread& thread : threads)
        thread.join();
}

TEST_F(SingletonFixture, ASingletonAskedForOnManyThreadsAtOnceIsMadeOnce)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        g_made = 0;
        // Left at 8 from the round before, this would let the constructor return at once and the
        // threads would no longer overlap.
        g_asking = 0;
        // Each thread writes only its own element, so no lock is needed, and the join makes the
        // results visible here.
        std::vector<Slow*> got(kThreads, nullptr);
        OnThreadsAtOnce([&](int i) {
            ++g_asking;
            got[i] = Slow::GetInstance();
        });
        EXPECT_EQ(g_made.load(), 1);
        for (Slow* instance : got)
            EXPECT_EQ(instance, Slow::PeekInstance());
        EXPECT_EQ(SingletonRegistry::GetInstance().GetCount(), 1);
        SingletonRegistry::DeleteAll();
    }
}

TEST_F(SingletonFixture, SingletonsMadeOnManyThreadsAtOnceAreAllRegisteredAndDeletedOnce)
{
    const auto makers = NumberedMakers(std::make_integer_sequence<int, kThreads>());
    for (int round = 0; round < 200; ++round) {
        OnThreadsAtOnce([&](int i) { makers[i](); });
        // A registration lost between two threads would show as a count below 8.
        ASSERT_EQ(SingletonRegistry::GetInstance().GetCount(), kThreads) << "round " << round;
        SingletonRegistry::DeleteAll();
        ASSERT_EQ(SingletonRegistry::GetInstance().GetCount(), 0);
        ASSERT_EQ(Numbered<0>::PeekInstance(), nullptr);
    }
}

// A destructor that makes another singleton: the registry deletes outside
// its lock, and what is made meanwhile goes in the same sweep.
class Heir : public T_Singleton<Heir> {};
class Testator : public T_Singleton<Testator> {
public:
    ~Testator() override { Heir::GetInstance(); }
};

// Deleting Testator creates Heir in the middle of DeleteAll. The final count of 0 shows that the
// sweep goes on until nothing is registered.
TEST_F(SingletonFixture, ADestructorMayMakeASingletonDuringTheSweep)
{
    Testator::GetInstance();
    SingletonRegistry::DeleteAll();
    EXPECT_EQ(Testator::PeekInstance(), nullptr);
    EXPECT_EQ(Heir::PeekInstance(), nullptr);
    EXPECT_EQ(SingletonRegistry::GetInstance().GetCount(), 0);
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
    // The count goes from 1 to 2 as the new clock is built, and back to 1 when Install deletes the
    // first.
    Clock::Install(new Clock(&alive));
    EXPECT_EQ(alive, 1) << "the replaced implementation must be deleted";
    Clock::Uninstall();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(Clock::Get(), nullptr);
}

} // namespace
