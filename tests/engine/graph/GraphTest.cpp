// The graph framework: pins and their links, the pull order, elements off
// every output's path, contained exceptions, set-up and start reaching every
// element, and what a bitmap pin lends and lets go of.
#include "core/Trace.h"
#include "engine/graph/BitmapPin.h"
#include "engine/graph/Graph.h"
#include "tests/support/FakeGraphElement.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/ScopedTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Tests of the graph framework in which fake elements write each call they get into one shared
// log, so that a test can check the order of calls as well as their results. Add hands a new
// element to the graph and returns it for linking through Pin::Connect; Run or Start then fills
// the log, which Count and Processed read back. The log is declared before the graph, so it is
// still there while the graph is being destroyed.
struct GraphTest : ::testing::Test {
    FakeGraphElement* Add(const std::string& name, int inputs = 0, GPU::Texture2D* lends = nullptr)
    {
        auto* element = new FakeGraphElement(name, log, inputs, lends);
        graph.Append(element);
        return element;
    }
    int Count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }
    std::vector<std::string> Processed() const
    {
        std::vector<std::string> order;
        // " process" is 8 characters long: "out process" gives "out", while "out time" and "out
        // end" are skipped. Asking for more than 8 first keeps size() - 8 from wrapping round on a
        // short entry.
        for (const std::string& entry : log)
            if (entry.size() > 8 && entry.compare(entry.size() - 8, 8, " process") == 0)
                order.push_back(entry.substr(0, entry.size() - 8));
        return order;
    }

    // Starting away from zero shows up a graph time that is really the system time: after 250 ms
    // it must read 0.25, not 5.25.
    ScopedFakeSysTime clock{5000};
    ScopedTrace<> trace;
    std::vector<std::string> log;
    Graph graph;
    GPU::Texture2D picture{nullptr};
};

TEST_F(GraphTest, DiamondProcessesSharedUpstreamOnceAndAfterItsInputs)
{
    // The output is listed first so that only the pull order puts the
    // upstream elements before it.
    FakeGraphElement* out = Add("out", 2);
    // Only an element marked as an output has its inputs pulled; the others process when something
    // downstream asks for them.
    out->output = true;
    FakeGraphElement* left = Add("left", 1);
    FakeGraphElement* right = Add("right", 1);
    FakeGraphElement* source = Add("source", 0, &picture);
    ASSERT_TRUE(Pin::Connect(left->Input(0), source->Output()));
    ASSERT_TRUE(Pin::Connect(right->Input(0), source->Output()));
    ASSERT_TRUE(Pin::Connect(out->Input(0), left->Output()));
    ASSERT_TRUE(Pin::Connect(out->Input(1), right->Output()));

    // The second frame shows that "already processed" lasts for one run only: source ends at 2,
    // once a frame, although both left and right read it.
    for (int frame = 0; frame < 2; ++frame) {
        log.clear();
        graph.Run();
        // The output pulls its input 0 first, so left brings source with it; right then finds
        // source done and does not run it again.
        EXPECT_EQ(Processed(), (std::vector<std::string>{"source", "left", "right", "out"}));
        EXPECT_EQ(out->seen, (std::vector<GPU::Texture2D*>{&picture, &picture}));
    }
    EXPECT_EQ(source->processed, 2);
}

TEST_F(GraphTest, ElementOffEveryOutputPathGetsTimeAndEndButNoProcess)
{
    FakeGraphElement* out = Add("out");
    out->output = true;
    FakeGraphElement* stray = Add("stray");
    ASSERT_TRUE(graph.Start());
    clock->Advance(250);
    // The entries from Start are dropped, so that the list below holds one whole run and nothing
    // else.
    log.clear();
    graph.Run();

    // A run goes through the elements three times: the time to all, the pull from the outputs,
    // then the end to all, processed or not.
    EXPECT_EQ(log, (std::vector<std::string>{"out time", "stray time", "out process", "out end", "stray end"}));
    EXPECT_EQ(stray->processed, 0);
    EXPECT_DOUBLE_EQ(stray->time, 0.25);
    EXPECT_DOUBLE_EQ(out->time, 0.25);
}

TEST_F(GraphTest, UnlinkedInputPullsNothingAndGivesNoTexture)
{
    FakeGraphElement* out = Add("out", 1);
    out->output = true;
    Add("source", 0, &picture);
    graph.Run();
    EXPECT_EQ(Processed(), std::vector<std::string>{"out"});
    EXPECT_EQ(out->seen, std::vector<GPU::Texture2D*>{nullptr});
    EXPECT_EQ(out->Input(0)->GetTexture(), nullptr);
}

TEST_F(GraphTest, ConnectRefusesTwoInputsTwoOutputsAndTheWrongOrder)
{
    FakeGraphElement* a = Add("a", 1);
    FakeGraphElement* b = Add("b", 1);
    struct Case {
        const char* what;
        Pin* first;
        Pin* second;
    };
    // Connect wants an input first and an output second; every other pairing is refused.
    for (const Case& c : {Case{"two inputs", a->Input(0), b->Input(0)},
                          Case{"two outputs", a->Output(), b->Output()},
                          Case{"output first", a->Output(), b->Input(0)},
                          Case{"null", a->Input(0), nullptr}}) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Pin::Connect(c.first, c.second));
    }
    // A refusal must leave no half-made link, so both ends are looked at. The casts give the list
    // one element type.
    for (Pin* pin : {static_cast<Pin*>(a->Input(0)), static_cast<Pin*>(b->Input(0)),
                     static_cast<Pin*>(a->Output()), static_cast<Pin*>(b->Output())})
        EXPECT_FALSE(pin->IsLinked());

    // The same pins still link after the refusals, and each end then names the other.
    ASSERT_TRUE(Pin::Connect(b->Input(0), a->Output()));
    EXPECT_EQ(b->Input(0)->GetFirstLink(), a->Output());
    EXPECT_EQ(a->Output()->GetFirstLink(), b->Input(0));
}

TEST_F(GraphTest, ExceptionUpstreamIsContainedAndDownstreamReadsWhatIsStillLent)
{
    FakeGraphElement* out = Add("out", 1);
    out->output = true;
    FakeGraphElement* source = Add("source", 0, &picture);
    ASSERT_TRUE(Pin::Connect(out->Input(0), source->Output()));
    // This frame without an exception puts the picture on the source's output pin; the failing
    // frame below leaves it there for the reader downstream.
    graph.Run();

    source->throwOnProcess = true;
    log.clear();
    graph.Run();
    EXPECT_EQ(Processed(), (std::vector<std::string>{"source", "out"}));
    EXPECT_EQ(out->seen, std::vector<GPU::Texture2D*>{&picture});
    EXPECT_EQ(trace->Count(L"Exception in filter.Process"), 1);
    EXPECT_EQ(Count("source end"), 1);
}

TEST_F(GraphTest, ExceptionInAnOutputIsContainedAndTheNextOutputStillRuns)
{
    FakeGraphElement* first = Add("first");
    first->output = true;
    first->throwOnProcess = true;
    FakeGraphElement* second = Add("second");
    second->output = true;
    graph.Run();
    // An exception in the output itself is logged with another text than one in an element pulled
    // by it.
    EXPECT_EQ(trace->Count(L"Exception processing graph element"), 1);
    EXPECT_EQ(second->processed, 1);
    EXPECT_EQ(Count("first end") + Count("second end"), 2);
}

TEST_F(GraphTest, SetUpAndStartReachEveryElementAfterAFailure)
{
    FakeGraphElement* a = Add("a");
    Add("b");
    a->failGpu = true;
    a->failStart = true;
    EXPECT_FALSE(graph.CreateGPUResources(nullptr));
    EXPECT_FALSE(graph.Start());
    // b is still called after a has failed, both times, so the false result is gathered over all
    // elements and does not cut the loop short.
    EXPECT_EQ(log, (std::vector<std::string>{"a gpu", "b gpu", "a start 0.000000", "b start 0.000000"}));

    // The same calls now succeed, so an earlier failure does not stick to the graph.
    a->failGpu = a->failStart = false;
    EXPECT_TRUE(graph.CreateGPUResources(nullptr));
    EXPECT_TRUE(graph.Start());
}

TEST_F(GraphTest, GraphTimeCountsFromStart)
{
    FakeGraphElement* a = Add("a");
    clock->Advance(1500);
    graph.Start();
    clock->Advance(40);
    graph.Run();
    // The 1500 ms before Start do not count: only the 40 ms after it do, which is 0.04 s.
    EXPECT_NEAR(a->time, 0.04, 1e-9);
}

TEST_F(GraphTest, DeletingAnElementUnlinksItsPeers)
{
    FakeGraphElement* out = Add("out", 1);
    FakeGraphElement* source = Add("source", 0, &picture);
    ASSERT_TRUE(Pin::Connect(out->Input(0), source->Output()));
    graph.Remove(source);
    // A link is held at both ends, so the input has to forget the removed element's pin or the
    // next pull would follow a dangling pointer.
    EXPECT_FALSE(out->Input(0)->IsLinked());
    EXPECT_EQ(out->Input(0)->GetTexture(), nullptr);
}

TEST_F(GraphTest, PinLendsWhatItWasGivenAndReleaseLeavesLentTexturesAlone)
{
    std::vector<std::string> unused;
    // This element stands outside any graph, so its pin is driven by the test alone.
    FakeGraphElement element("e", unused, 1);
    BitmapPin* pin = element.Output();
    EXPECT_EQ(pin->GetContent(), BitmapPin::kEmpty);
    EXPECT_EQ(pin->GetTexture(), nullptr);

    // The texture is a stack object: deleting it would crash the test.
    pin->SetTexture(&picture);
    EXPECT_EQ(pin->GetContent(), BitmapPin::kLent);
    EXPECT_TRUE(pin->NeedsRefresh());
    EXPECT_EQ(pin->GetTexture(), &picture);
    pin->Release();
    EXPECT_EQ(pin->GetContent(), BitmapPin::kEmpty);
    EXPECT_EQ(pin->GetTexture(), nullptr);

    // Nothing lent and no picture: no texture.
    pin->SetTexture(nullptr);
    EXPECT_EQ(pin->GetTexture(), nullptr);
}

} // namespace
