/*
 * Checks how the sizers fit a requested picture size to the engine size, the flash maximum and the
 * card's limits. The tests start from a 4096 card, set the engine size through Prefs() where it
 * matters, and send sizes through Adjusted. The flash maximum comes from an IntegerSettings,
 * either the in-memory FakeSettings or the SetupData store that SettingsStoreScope prepares. Tests
 * of the shared PVVisualSizer open that store first and delete the instance before it closes.
 */
#include "tests/support/ServiceFixture.h"
#include "core/files/Path.h"
#include "core/SetupData.h"
#include "gpu/display/OutputSizers.h"
#include "gpu/display/PVVisualSizer.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/PavoApplication.h"

#include <map>
#include <string>

namespace {

class FakeSettings final : public IntegerSettings {
public:
    // A missing key returns false and leaves value untouched, so a caller can tell it from a
    // stored 0.
    bool GetInt(const std::wstring& key, int& value) override
    {
        const auto found = values.find(key);
        if (found == values.end())
            return false;
        value = found->second;
        return true;
    }
    bool SetInt(const std::wstring& key, int value) override
    {
        values[key] = value;
        return true;
    }
    std::map<std::wstring, int> values;
};

// A settings store of its own in a temporary "prefs:" folder, for as long
// as the object lives.
struct SettingsStoreScope {
    SettingsStoreScope()
    {
        StringService::Install(new W32StringService);
        SysFileSystem::Install(new WXWSysFileSystem);
        ApplicationBase::Install(new PavoApplication);
        Path::SetAlias(L"prefs", Wide(dir.Path()));
    }
    ~SettingsStoreScope()
    {
        // SetupData goes first, while the services installed above still exist; these then go in
        // reverse order. The temporary folder outlasts them all, as members are destroyed after
        // this body.
        DeleteSingleton<SetupData>();
        ApplicationBase::Uninstall();
        SysFileSystem::Uninstall();
        StringService::Uninstall();
    }
    TempDir dir;
};

struct SizerTest : ServiceFixture {
    void SetUp() override
    {
        ServiceFixture::SetUp();
        Level()->ApplyCaps(Card(true, 4096));
    }
    // Adjust changes its arguments in place; here they are copies, returned as one size.
    static IntSize Adjusted(VisualSizer& sizer, int width, int height)
    {
        sizer.Adjust(width, height);
        return IntSize(width, height);
    }
};

TEST_F(SizerTest, FlashSizeIsTheEngineSizeScaledIntoTheMaximum)
{
    FakeSettings settings;
    FlashSizer flash(&settings);
    const struct {
        IntSize engine, flash;
    } cases[] = {
        {{1024, 768}, {800, 600}},
        {{1920, 1080}, {796, 449}},
        {{1280, 1024}, {748, 600}},
        {{640, 480}, {640, 480}},
        {{800, 1200}, {400, 600}},
    };
    for (const auto& c : cases) {
        Prefs()->SetEngineSize(c.engine);
        // The 33x44 passed in has no effect on the result. 1920x1080 gives 796x449, slightly under
        // the exact fit of 800x450, and 640x480 already fits and is not enlarged.
        EXPECT_EQ(Adjusted(flash, 33, 44), c.flash) << c.engine.width << "x" << c.engine.height;
    }
}

TEST_F(SizerTest, FlashMaximumIsReadOnceWrittenBackWhenMissingAndAtLeastEight)
{
    FakeSettings settings;
    settings.values[L"MAXFLASHWIDTH"] = 4;
    FlashSizer flash(&settings);
    EXPECT_EQ(flash.GetMaxWidth(), 8);
    EXPECT_EQ(flash.GetMaxHeight(), 600);
    // The minimum of 8 applies to the value in use only: the stored 4 stays, while the missing
    // height is stored as 600.
    EXPECT_EQ(settings.values[L"MAXFLASHWIDTH"], 4);
    EXPECT_EQ(settings.values[L"MAXFLASHHEIGHT"], 600);

    settings.values[L"MAXFLASHWIDTH"] = 400;
    FlashSizer smaller(&settings);
    Prefs()->SetEngineSize(IntSize(1024, 768));
    EXPECT_EQ(Adjusted(smaller, 0, 0), IntSize(400, 300));

    FlashSizer defaults(nullptr);
    EXPECT_EQ(defaults.GetMaxWidth(), 800);
}

TEST_F(SizerTest, TheApplicationsFlashSizerReadsTheSettingsStore)
{
    SettingsStoreScope store;
    SetupData::GetInstance()->SetInt(L"MAXFLASHWIDTH", 400);
    auto* flash = static_cast<FlashSizer*>(PVVisualSizer::GetInstance()->GetSizer(3));
    EXPECT_EQ(flash->GetMaxWidth(), 400);
    EXPECT_EQ(flash->GetMaxHeight(), 600);
    int written = 0;
    EXPECT_TRUE(SetupData::GetInstance()->GetInt(L"MAXFLASHHEIGHT", written));
    EXPECT_EQ(written, 600);
    // The instance outlives the test unless deleted, and would carry this store's 400 into later
    // tests.
    DeleteSingleton<PVVisualSizer>();
}

TEST_F(SizerTest, EachKindHasItsSizer)
{
    SettingsStoreScope store;
    PVVisualSizer* sizers = PVVisualSizer::GetInstance();
    Prefs()->SetEngineSize(IntSize(1024, 768));
    // Each side is limited on its own, without keeping proportions: 3000 drops to 1024 while 500
    // stays.
    EXPECT_EQ(Adjusted(*sizers->GetSizer(0), 3000, 500), IntSize(1024, 500));
    EXPECT_EQ(Adjusted(*sizers->GetSizer(1), 3000, 500), IntSize(3000, 500));
    EXPECT_EQ(sizers->GetSizer(2), sizers->GetSizer(1));
    EXPECT_EQ(Adjusted(*sizers->GetSizer(3), 3000, 500), IntSize(800, 600));
    EXPECT_EQ(Adjusted(*sizers->GetSizer(4), 4096, 4096), IntSize(1920, 1920));
    EXPECT_EQ(Adjusted(*sizers->GetSizer(4), 720, 576), IntSize(720, 576));
    EXPECT_EQ(sizers->GetSizer(5), nullptr);
    EXPECT_EQ(sizers->GetSizer(-1), nullptr);
    DeleteSingleton<PVVisualSizer>();
}

TEST_F(SizerTest, SizersClampToTheCard)
{
    Level()->ApplyCaps(Card(false, 1024));
    MovieSizer movie;
    GeneratorSizer generator;
    // On this card sides drop to a power of two: 720 becomes 512 and 300 becomes 256, while 2000
    // and 4096 stop at 1024.
    EXPECT_EQ(Adjusted(movie, 720, 2000), IntSize(512, 1024));
    EXPECT_EQ(Adjusted(generator, 4096, 300), IntSize(1024, 256));
}

} // namespace
