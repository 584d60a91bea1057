// The switcher and the outputs at the end of the graph: the instant-black
// control choosing between the mix and the background, and the outputs
// holding what reaches them.
#include "engine/graph/BitmapPin.h"
#include "engine/graph/Graph.h"
#include "engine/graph/PVMainOutElement.h"
#include "engine/graph/PVPreviewElement.h"
#include "engine/graph/PVSwitcher.h"
#include "tests/support/FakeGraphElement.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/ScopedControlRoom.h"

#include <gtest/gtest.h>


namespace {

// mix and background sources, the switcher and the main output and a
// preview of the mix, as the mixing graph links them.
struct SwitcherTest : ::testing::Test {
    // Sources are appended before the elements that read them. A null background leaves the black
    // input unlinked, which differs from a linked background without a picture; the tests cover
    // both.
    void Build(FakeGraphElement* background)
    {
        graph.Append(mix);
        if (background)
            graph.Append(background);
        graph.Append(switcher = new PVSwitcher);
        graph.Append(out = new PVMainOutElement);
        graph.Append(preview = new PVPreviewElement);
        Pin::Connect(switcher->GetMixInput(), mix->Output());
        if (background)
            Pin::Connect(switcher->GetBlackInput(), background->Output());
        Pin::Connect(out->GetInput(), switcher->GetOutput());
        // Linked to the mix itself, ahead of the switcher, so instant black does not touch the
        // preview.
        Pin::Connect(preview->GetInput(), mix->Output());
        ASSERT_TRUE(graph.CreateGPUResources(nullptr));
        ASSERT_TRUE(graph.Start());
    }

    ScopedFakeSysTime clock{0};
    ScopedControlRoom room;
    std::vector<std::string> log;
    GPU::Texture2D mixPicture{nullptr};
    GPU::Texture2D backgroundPicture{nullptr};
    // Its initialiser uses log and mixPicture, so those two have to stay declared above it.
    FakeGraphElement* mix = new FakeGraphElement("mix", log, 0, &mixPicture);
    Graph graph;
    PVSwitcher* switcher = nullptr;
    PVMainOutElement* out = nullptr;
    PVPreviewElement* preview = nullptr;
};

TEST_F(SwitcherTest, InstantBlackAboveHalfShowsTheBackground)
{
    Channel* black = room.Map(L"INSTA_BLACK");
    Build(new FakeGraphElement("background", log, 0, &backgroundPicture));
    struct Case {
        float value;
        GPU::Texture2D* shown;
    };
    // The limit itself, 0.5, still shows the mix. One running graph serves the four cases, so the
    // control is read again in each run.
    for (const Case& c : {Case{0.0f, &mixPicture}, Case{0.5f, &mixPicture}, Case{0.51f, &backgroundPicture},
                          Case{1.0f, &backgroundPicture}}) {
        SCOPED_TRACE(c.value);
        black->SetValue(c.value, false);
        graph.Run();
        EXPECT_EQ(out->GetTexture(), c.shown);
        EXPECT_EQ(preview->GetTexture(), &mixPicture);
    }
}

TEST_F(SwitcherTest, WithoutTheChannelTheMixShows)
{
    // No test code maps INSTA_BLACK here, and the switcher falls back on the mix.
    Build(new FakeGraphElement("background", log, 0, &backgroundPicture));
    graph.Run();
    EXPECT_EQ(out->GetTexture(), &mixPicture);
}

TEST_F(SwitcherTest, EmptyBackgroundShowsNothing)
{
    // Mapped with the value 1, above the half, so the switcher chooses the background; finding no
    // picture there, it shows nothing and does not return to the mix.
    room.Map(L"INSTA_BLACK", 1.0f);
    Build(new FakeGraphElement("background", log));
    graph.Run();
    EXPECT_EQ(out->GetTexture(), nullptr);
}

TEST_F(SwitcherTest, UnlinkedBackgroundShowsNothing)
{
    room.Map(L"INSTA_BLACK", 1.0f);
    // As above, but with no element behind the black input at all.
    Build(nullptr);
    graph.Run();
    EXPECT_EQ(out->GetTexture(), nullptr);
}

TEST_F(SwitcherTest, ReleaseEmptiesThePins)
{
    Build(nullptr);
    // Fills the pins first, so that finding them empty afterwards is the release's doing.
    graph.Run();
    graph.ReleaseGPUResources();
    EXPECT_EQ(switcher->GetOutput()->GetContent(), BitmapPin::kEmpty);
    EXPECT_EQ(out->GetTexture(), nullptr);
}

} // namespace
