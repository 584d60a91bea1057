// The transition library and the arithmetic of the transitions, without a
// GPU: registration by level, look-ups, the cross-fade weights and the mask
// offsets.
#include "tests/support/ServiceFixture.h"

#include "effects/transitions/MaskTransitionEffect.h"
#include "effects/transitions/TransitionLibrary.h"
#include "effects/transitions/TransparencyTransitionEffect.h"

#include <set>
#include <string>
#include <vector>

namespace {

// A transition that says when it dies and whether its set-up succeeds.
class ProbeTransition : public TransitionEffect {
public:
    ProbeTransition(const wchar_t* name, std::int32_t level, std::set<std::wstring>* deleted = nullptr)
        : TransitionEffect(name, level), m_deleted(deleted)
    {
    }
    ~ProbeTransition() override
    {
        // The base part is still whole while this body runs, so the name can be read; the set
        // keeps its own copy of it.
        if (m_deleted)
            m_deleted->insert(GetName());
    }
    bool Render(GPU::Renderer*, GPU::Texture2D*, GPU::Texture2D*, GPU::Texture2D*, float, Vector2, Vector2) override
    {
        return true;
    }
    bool CreateGPUResources(GPU::Renderer*) override { return true; }
    void ReleaseGPUResources() override {}

private:
    // Not owned, and may be null when no record is wanted. The set has to outlive the transition,
    // since the destructor writes to it.
    std::set<std::wstring>* m_deleted;
};

struct TransitionLibraryTest : ServiceFixture {
    void SetUp() override
    {
        ServiceFixture::SetUp();
        DeleteSingleton<TransitionLibrary>();
    }
    void TearDown() override
    {
        // The library goes first, while the base fixture is still set up.
        DeleteSingleton<TransitionLibrary>();
        ServiceFixture::TearDown();
    }
    static TransitionLibrary* Library() { return TransitionLibrary::GetInstance(); }
    static std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> names;
        // IsDone is asked before the first Current, so an empty library gives an empty list.
        IteratorPtr<TransitionEffect> it(Library()->CreateIterator());
        for (; !it->IsDone(); it->Next())
            names.push_back(it->Current()->GetName());
        return names;
    }
};

TEST_F(TransitionLibraryTest, RegistersTheSevenInTheirOrderFilteredByLevel)
{
    struct Case {
        std::int32_t level;
        std::vector<std::wstring> names;
    };
    const Case cases[] = {
        {1,
         {L"Linear Transparency", L"Circular Mask", L"Rectangular Mask", L"Smooth Circular Mask",
          L"Smooth Rectangular Mask"}},
        {2,
         {L"Exponential Transparency", L"Smooth Exponential Transparency", L"Linear Transparency", L"Circular Mask",
          L"Rectangular Mask", L"Smooth Circular Mask", L"Smooth Rectangular Mask"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Without a new library the second case would still hold the five transitions registered
        // at level 1.
        DeleteSingleton<TransitionLibrary>();
        // The level has to be forced before registration, because transitions are filtered as they
        // are added.
        Level()->ForceLevel(c.level);
        AddTransitionsToLibrary();
        EXPECT_EQ(Names(), c.names);
        // Stops the test before the next line would read a name through a null pointer.
        ASSERT_NE(Library()->GetFirst(), nullptr);
        EXPECT_EQ(std::wstring(Library()->GetFirst()->GetName()), c.names.front());
    }
}

TEST_F(TransitionLibraryTest, RefusesALevelAboveTheCardsAndFindsNamesExactly)
{
    Level()->ForceLevel(1);
    std::set<std::wstring> deleted;
    auto* low = new ProbeTransition(L"Wipe", 1, &deleted);
    auto* high = new ProbeTransition(L"Swirl", 2, &deleted);
    // A level equal to the card's is accepted; only one above it, like the 2 of the next probe, is
    // refused.
    EXPECT_TRUE(Library()->AddTransition(low));
    EXPECT_FALSE(Library()->AddTransition(high));
    // A refused transition is the caller's to delete; the library keeps none of it.
    EXPECT_TRUE(deleted.empty());
    delete high;
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"Wipe"});

    EXPECT_EQ(Library()->FindTransition(L"Wipe"), low);
    // A different case, a mere prefix and a null name each find nothing.
    EXPECT_EQ(Library()->FindTransition(L"wipe"), nullptr);
    EXPECT_EQ(Library()->FindTransition(L"Wip"), nullptr);
    EXPECT_EQ(Library()->FindTransition(nullptr), nullptr);

    // The library owns what it kept.
    DeleteSingleton<TransitionLibrary>();
    // Swirl was recorded by the delete above and Wipe by the library's end. The library must be
    // deleted inside the test, because TearDown runs after the local set is gone.
    EXPECT_EQ(deleted, (std::set<std::wstring>{L"Swirl", L"Wipe"}));
}

// The exponential values fit 1 - exp(-5x) for B and the same curve of 1 - x for A; the smooth ones
// fit a factor of 3. At 0.5 that is 1 - exp(-2.5) = 0.917915 and 1 - exp(-1.5) = 0.77687. An
// exponential fade therefore starts with A slightly below full weight.
TEST(TransparencyWeights, FollowTheirCurves)
{
    struct Case {
        std::int32_t kind;
        float x;
        float weightA, weightB;
    };
    const Case cases[] = {
        {TransparencyLinear, 0.0f, 1.0f, 0.0f},
        {TransparencyLinear, 0.5f, 0.5f, 0.5f},
        {TransparencyLinear, 1.0f, 0.0f, 1.0f},
        {TransparencyExponential, 0.0f, 0.99326f, 0.0f},
        {TransparencyExponential, 0.5f, 0.917915f, 0.917915f},
        {TransparencyExponential, 1.0f, 0.0f, 0.99326f},
        {TransparencySmoothExponential, 0.0f, 0.95021f, 0.0f},
        {TransparencySmoothExponential, 0.5f, 0.77687f, 0.77687f},
        {TransparencySmoothExponential, 1.0f, 0.0f, 0.95021f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.x);
        // No expected weight is negative, so a result that was never written fails the comparison.
        float a = -1, b = -1;
        TransparencyTransitionEffect::ComputeWeights(c.kind, c.x, a, b);
        EXPECT_NEAR(a, c.weightA, 1e-5);
        EXPECT_NEAR(b, c.weightB, 1e-5);
    }
}

TEST(MaskOffsets, GrowTheMaskFromAPointUntilItFillsTheOutput)
{
    // The mask's coordinates run from v to 1 - v across the output, so the picture takes up 1 / (1
    // - 2v) of each side. Here that is about 1/297, almost a point; at -0.78 below it is 1 / 2.56,
    // about 0.39. The tolerance is wider because neighbouring floats near 148 are already about
    // 0.000015 apart.
    EXPECT_NEAR(MaskTransitionEffect::MaskOffset(MaskCircular, 0.0f), -148.193, 0.001);
    EXPECT_NEAR(MaskTransitionEffect::MaskOffset(MaskCircular, 0.5f), -0.78, 1e-6);
    EXPECT_NEAR(MaskTransitionEffect::MaskOffset(MaskSmoothCircular, 0.5f), -0.73, 1e-6);
    EXPECT_NEAR(MaskTransitionEffect::MaskOffset(MaskSmoothRectangular, 0.5f), -0.915, 1e-6);
    // Just short of 1, since at 1 itself the effect draws the plain cross-fade without the mask.
    // An offset of 0.0002 puts the output's corners slightly inside the mask picture, which then
    // fills the whole output.
    const float belowOne = 0.99999f;
    const float v = MaskTransitionEffect::MaskOffset(MaskRectangular, belowOne);
    EXPECT_NEAR(v, 0.0002, 0.00005);
    EXPECT_GT(v, 0.0f);
}

} // namespace
