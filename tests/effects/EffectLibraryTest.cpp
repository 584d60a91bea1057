// Filing effects in the library: levels, categories, same names, look-ups and
// the GPU set-up of every effect.
#include "LibraryFixture.h"

#include <set>

namespace {

// An effect with a chosen level and set-up result that says when it dies.
class ProbeEffect : public Effect {
public:
    // A set passed in is borrowed, not owned, and must outlive the effect, since the destructor
    // writes to it. Without one the deletion goes unrecorded.
    ProbeEffect(const wchar_t* name, std::int32_t level, std::set<const Effect*>* deleted = nullptr)
        : Effect(name), m_deleted(deleted)
    {
        SetRequiredLevel(level);
    }
    ~ProbeEffect() override
    {
        if (m_deleted)
            m_deleted->insert(this);
    }
    // Read at each set-up, so a test can change the outcome between two calls. The renderer is
    // ignored, which lets the tests pass null.
    bool CreateGPUResources(GPU::Renderer*) override { return succeeds; }
    void ReleaseGPUResources() override { ++releases; }
    Processor* CreateProcessor() override { return nullptr; }
    int GetParameterCount() override { return 0; }
    const wchar_t* GetParameterName(int) override { return nullptr; }
    float GetParameterDefault(int) override { return 0; }

    bool succeeds = true;
    int releases = 0;

private:
    std::set<const Effect*>* m_deleted;
};

struct EffectLibraryTest : LibraryFixture {};

TEST_F(EffectLibraryTest, AddEffectFilesByLevelNameAndCategory)
{
    struct Added {
        const wchar_t* name;
        std::int32_t level;
        const wchar_t* category;
    };
    struct Case {
        const char* what;
        std::int32_t deviceLevel;
        std::vector<Added> added;
        std::vector<std::wstring> effects;     // names in list order
        // Two added effects can share a name, so names alone can't tell which one survived; the
        // index can.
        std::vector<int> kept;                 // index into `added` of each listed effect
        std::vector<std::wstring> categories;
    };
    // In the first case the second Blur is refused, yet its category Color is still made. An
    // effect above the device level, as in the last case, makes no category. When a higher level
    // replaces an effect, the new one goes to the end of the list while the categories keep their
    // order.
    const Case cases[] = {
        {"a tie keeps the first", 1, {{L"Blur", 1, L"Blur"}, {L"Blur", 1, L"Color"}}, {L"Blur"}, {0}, {L"Blur", L"Color"}},
        {"a lower level keeps the first", 2, {{L"Blur", 2, L"Blur"}, {L"Blur", 1, L"Blur"}}, {L"Blur"}, {0}, {L"Blur"}},
        {"a higher level replaces it at the tail",
         2,
         {{L"Blur", 0, L"Blur"}, {L"Invert", 0, L"Color"}, {L"Blur", 2, L"Blur"}},
         {L"Invert", L"Blur"},
         {1, 2},
         {L"Blur", L"Color"}},
        {"a category differing only in case makes a second",
         0,
         {{L"A", 0, L"Color"}, {L"B", 0, L"color"}},
         {L"A", L"B"},
         {0, 1},
         {L"Color", L"color"}},
        {"an effect above the device is deleted and makes no category",
         1,
         {{L"A", 0, L"Color"}, {L"Deep", 2, L"Deep"}},
         {L"A"},
         {0},
         {L"Color"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty library, or effects filed by the case before would be listed
        // too.
        DeleteSingleton<EffectLibrary>();
        Level()->ForceLevel(c.deviceLevel);
        std::set<const Effect*> deleted;
        std::vector<ProbeEffect*> made;
        for (const Added& a : c.added) {
            // The library takes ownership and may delete the effect during the call, so from here
            // on the pointers in `made` serve for comparing addresses and must not be followed.
            made.push_back(new ProbeEffect(a.name, a.level, &deleted));
            Library()->AddEffect(made.back(), a.category);
        }
        EXPECT_EQ(EffectNames(), c.effects);
        EXPECT_EQ(CategoryNames(), c.categories);
        IteratorPtr<Effect> it(Library()->CreateEffectIterator(false));
        for (int index : c.kept) {
            ASSERT_FALSE(it->IsDone());
            EXPECT_EQ(it->Current(), made[static_cast<std::size_t>(index)]);
            ASSERT_NE(it->Current()->GetCategory(), nullptr);
            EXPECT_STREQ(it->Current()->GetCategory()->GetName(), c.added[static_cast<std::size_t>(index)].category);
            it->Next();
        }
        EXPECT_EQ(deleted.size(), c.added.size() - c.kept.size()) << "refused effects are deleted at once";
        // The kept effects die here, while `deleted` still exists to record them.
        DeleteSingleton<EffectLibrary>();
        EXPECT_EQ(deleted.size(), c.added.size()) << "the library deletes what it kept";
    }
}

TEST_F(EffectLibraryTest, FindEffectComparesWholeNamesWithCase)
{
    Level()->ForceLevel(4);
    auto* contrast = new ProbeEffect(L"Contrast", 0);
    Library()->AddEffect(contrast, L"Color");
    EXPECT_EQ(Library()->FindEffect(L"Contrast"), contrast);
    // Wrong case, a missing last letter, a trailing space and an empty name each find nothing,
    // which rules out prefix matching and trimming.
    EXPECT_EQ(Library()->FindEffect(L"contrast"), nullptr);
    EXPECT_EQ(Library()->FindEffect(L"Contras"), nullptr);
    EXPECT_EQ(Library()->FindEffect(L"Contrast "), nullptr);
    EXPECT_EQ(Library()->FindEffect(L""), nullptr);
}

TEST_F(EffectLibraryTest, CreateGPUResourcesIsTrueWhenAllFailAndALaterSuccessClearsTheFlag)
{
    Level()->ForceLevel(4);
    auto* first = new ProbeEffect(L"One", 0);
    auto* second = new ProbeEffect(L"Two", 0);
    first->succeeds = second->succeeds = false;
    Library()->AddEffect(first, L"X");
    Library()->AddEffect(second, L"X");
    EXPECT_FALSE(first->HasFailed()) << "nothing failed before the set-up";

    // The result doesn't tell whether effects work: it is true even with both failing. A caller
    // has to ask each effect through HasFailed().
    EXPECT_TRUE(Library()->CreateGPUResources(nullptr));
    EXPECT_TRUE(first->HasFailed());
    EXPECT_TRUE(second->HasFailed());

    Library()->ReleaseGPUResources();
    EXPECT_TRUE(first->HasFailed()) << "release keeps the flags";
    // Effects whose set-up failed are released too, once each, so a release method must cope with
    // resources that were not created.
    EXPECT_EQ(first->releases, 1);
    EXPECT_EQ(second->releases, 1);

    second->succeeds = true;
    // A second set-up tries the failed effects again and sets each flag anew, clearing only that
    // of the effect that now succeeds.
    EXPECT_TRUE(Library()->CreateGPUResources(nullptr));
    EXPECT_TRUE(first->HasFailed());
    EXPECT_FALSE(second->HasFailed());
}

TEST_F(EffectLibraryTest, NamesStayPutForTheEffectsLife)
{
    Level()->ForceLevel(4);
    std::wstring name = L"Borrowed";
    auto* effect = new ProbeEffect(name.c_str(), 0);
    // The effect must hold its own copy of the name. The new text is longer than the old and may
    // move the string's buffer, which would leave a borrowed pointer dangling.
    name.assign(L"Changed by its owner afterwards");
    const wchar_t* kept = effect->GetName();
    Library()->AddEffect(effect, L"X");
    Library()->AddEffect(new ProbeEffect(L"Other", 0), L"X");
    // Comparing the pointers, not just the text, shows that filing the effect and adding another
    // leave the name's storage where it was, so callers may keep the pointer while the effect
    // lives.
    EXPECT_EQ(effect->GetName(), kept);
    EXPECT_STREQ(kept, L"Borrowed");
}

} // namespace
