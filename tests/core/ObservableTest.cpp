/*
 * Checks how observables notify: SetChanged marks a change, and NotifyObservers calls the attached
 * observers in order and clears the mark, or calls nobody if there is none. The recorders of a
 * test append their names to one shared vector, which therefore shows both who was called and in
 * what order. Observers must be detached before their subject is destroyed, which is why the first
 * two tests end with RemoveObserver calls.
 */
#include "core/Observable.h"
#include "core/Trace.h"
#include "tests/support/ScopedTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Record : ObservableData {};

struct Recorder : Observer {
    Recorder(std::vector<std::string>* calls, std::string name) : calls(calls), name(std::move(name)) {}
    void Update(Observable* source, ObservableData* data) override
    {
        calls->push_back(name);
        lastSource = source;
        lastData = data;
        // Removes the observer while the subject is still inside NotifyObservers, after the call
        // has been recorded.
        if (detachSelf)
            source->RemoveObserver(this);
    }
    std::vector<std::string>* calls;
    std::string name;
    Observable* lastSource = nullptr;
    ObservableData* lastData = nullptr;
    bool detachSelf = false;
};

TEST(Observable, NotifiesOncePerMarkedChangeInAttachOrder)
{
    std::vector<std::string> calls;
    Recorder a(&calls, "A"), b(&calls, "B"), c(&calls, "C");
    Observable subject;
    subject.AddObserver(&a);
    subject.AddObserver(&b);
    subject.AddObserver(&c);

    subject.NotifyObservers();
    EXPECT_TRUE(calls.empty()) << "no SetChanged, nobody is called";

    Record record;
    subject.SetChanged();
    // The mark is a flag and not a counter, so marking twice still gives one round of calls.
    subject.SetChanged();
    subject.NotifyObservers(&record);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B", "C"}));
    for (const Recorder* r : {&a, &b, &c}) {
        EXPECT_EQ(r->lastSource, &subject);
        EXPECT_EQ(r->lastData, &record);
    }
    EXPECT_FALSE(subject.HasChanged());

    subject.NotifyObservers(&record);
    EXPECT_EQ(calls.size(), 3u) << "the flag is clear after a notification";

    // `subject` is declared after the recorders and so is destroyed before them. Any recorder
    // still attached then would cause the error trace.
    subject.RemoveObserver(&a);
    subject.RemoveObserver(&b);
    subject.RemoveObserver(&c);
}

TEST(Observable, AnObserverMayDetachItselfDuringNotification)
{
    std::vector<std::string> calls;
    Recorder a(&calls, "A"), b(&calls, "B"), c(&calls, "C");
    // B sits in the middle, so a walk upset by the removal could skip C. The first round must
    // still give A, B, C, and the second A, C.
    b.detachSelf = true;
    Observable subject;
    subject.AddObserver(&a);
    subject.AddObserver(&b);
    subject.AddObserver(&c);
    subject.SetChanged();
    subject.NotifyObservers();
    subject.SetChanged();
    subject.NotifyObservers();
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B", "C", "A", "C"}));
    EXPECT_EQ(subject.CountObservers(), 2);
    subject.RemoveObserver(&a);
    subject.RemoveObserver(&c);
}

TEST(Observable, EmptySubjectClearsItsFlagAndDestroyingAnObservedOneTraces)
{
    ScopedTrace trace;
    {
        Observable lonely;
        lonely.SetChanged();
        lonely.NotifyObservers();
        EXPECT_FALSE(lonely.HasChanged());
    }
    EXPECT_TRUE(trace->DebugLines().empty());

    std::vector<std::string> calls;
    // Outlives the subject below and stays attached to it, which is the case that has to be
    // traced.
    Recorder survivor(&calls, "S");
    {
        Observable subject;
        subject.AddObserver(&survivor);
    }
    ASSERT_EQ(trace->DebugLines().size(), 1u);
    EXPECT_EQ(trace->DebugLines()[0], L"ERROR: destroying an observable that is still observed");
    EXPECT_TRUE(trace->LogLines().empty());
}

} // namespace
