/*
 * Checks a pointer list, its iterators and the T_Stack queue with items that append their names to
 * a shared log when destroyed. The fixture holds that log and its Make binds new items to it,
 * while Walk collects the names an iterator meets, so destruction order and remaining content are
 * compared separately. The lists are locals of the test bodies and the log is a fixture member, so
 * it is still alive when a list's destructor deletes items.
 */
#include "core/SimpleList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the order in which items are destroyed.
struct Tracked {
    Tracked(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    virtual ~Tracked() { log->push_back(name); }
    std::vector<std::string>* log;
    std::string name;
};

// With reverse set the iterator starts at the tail, so a list of A, B, C yields C, B, A.
std::vector<std::string> Walk(T_SimpleList<Tracked>& list, bool reverse = false)
{
    std::vector<std::string> names;
    IteratorPtr<Tracked> it(list.CreateIterator(reverse));
    for (it->First(); !it->IsDone(); it->Next())
        names.push_back(it->Current()->name);
    return names;
}

struct ListFixture : ::testing::Test {
    std::vector<std::string> deleted;
    Tracked* Make(const char* n) { return new Tracked(&deleted, n); }
};

TEST_F(ListFixture, ClearOrderFollowsTheWalkingDirection)
{
    struct Case {
        bool fromTail;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{false, {"A", "B", "C"}}, Case{true, {"C", "B", "A"}}}) {
        // Both rounds share the log. Without this the second would compare six names, A B C C B A,
        // with its three.
        deleted.clear();
        T_SimpleList<Tracked> list(true, false);
        list.Append(Make("A"));
        list.Append(Make("B"));
        list.Append(Make("C"));
        list.Clear(c.fromTail);
        EXPECT_EQ(deleted, c.expected);
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(list.GetFirst(), nullptr);
    }
    deleted.clear();
    {
        // The inner scope ends the list's life, so these names come from its destructor and not
        // from Clear.
        T_SimpleList<Tracked> list(true, true);
        list.Add(Make("A"));
        list.Add(Make("B"));
    }
    EXPECT_EQ(deleted, (std::vector<std::string>{"A", "B"}));
}

TEST_F(ListFixture, RemoveTakesOnlyTheFirstNodeHoldingThePointer)
{
    T_SimpleList<Tracked> list(false, false);
    // Items on the stack: a list that deleted them would free memory that never came from new.
    Tracked a(&deleted, "A"), b(&deleted, "B");
    list.Append(&a);
    list.Append(&b);
    list.Append(&a);
    list.Remove(&a);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"B", "A"}));
    Tracked stranger(&deleted, "X");
    // Removing an item the list does not hold must leave the count at 2.
    list.Remove(&stranger);
    EXPECT_FALSE(list.Contains(&stranger));
    EXPECT_TRUE(list.Contains(&a));
    EXPECT_EQ(list.GetCount(), 2);
    list.Clear(false);
    EXPECT_TRUE(deleted.empty()) << "a non-owning list deleted its items";
}

TEST_F(ListFixture, CurrentItemMayBeRemovedDuringAWalk)
{
    T_SimpleList<Tracked> list(true, true);
    for (const char* n : {"A", "B", "C", "D"})
        list.Append(Make(n));
    std::vector<std::string> seen;
    IteratorPtr<Tracked> it(list.CreateIterator());
    for (it->First(); !it->IsDone(); it->Next()) {
        seen.push_back(it->Current()->name);
        // B sits in the middle and D at the tail, so Next has to reach C after one removal and end
        // the walk after the other. The list owns its items: once Remove returns, the current item
        // is gone and must not be read before Next.
        if (it->Current()->name == "B" || it->Current()->name == "D")
            list.Remove(it->Current());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(deleted, (std::vector<std::string>{"B", "D"}));
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"A", "C"}));
}

TEST_F(ListFixture, IteratorsOverEmptyAndReversedLists)
{
    T_SimpleList<Tracked> list(true, false);
    EXPECT_TRUE(IteratorPtr<Tracked>(list.CreateIterator())->IsDone());
    EXPECT_EQ(list.GetFirst(), nullptr);
    for (const char* n : {"A", "B", "C"})
        list.Append(Make(n));
    EXPECT_EQ(Walk(list, true), (std::vector<std::string>{"C", "B", "A"}));
    // A new iterator is positioned without First.
    IteratorPtr<Tracked> it(list.CreateIterator());
    EXPECT_EQ(it->Current()->name, "A");
}

TEST_F(ListFixture, StackIsFirstInFirstOut)
{
    T_Stack<Tracked> queue(true, true);
    queue.Push(Make("A"));
    queue.Add(Make("B"));
    queue.Append(Make("C"));
    std::vector<std::string> taken;
    while (Tracked* t = queue.GetFirst()) {
        // The false flag keeps the owning list from deleting the item, so its name can still be
        // read and the test deletes it itself.
        queue.Remove(t, false);
        taken.push_back(t->name);
        delete t;
    }
    EXPECT_EQ(taken, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(queue.GetCount(), 0);
}

TEST_F(ListFixture, RemoveWithDeleteFlagOverridesOwnership)
{
    T_SimpleList<Tracked> list(false, false);
    list.Append(Make("A"));
    Tracked* b = Make("B");
    list.Append(b);
    list.Remove(b, true);
    EXPECT_EQ(deleted, (std::vector<std::string>{"B"}));
    Tracked* a = list.GetFirst();
    // Without the flag this non-owning list leaves A alive, so the test has to delete it.
    list.Remove(a);
    delete a;
}

} // namespace
