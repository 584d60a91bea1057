// The GPU level probe on Mesa's software GL, over capability profiles of the
// Direct3D-shaped layer.
#include "tests/support/ServiceFixture.h"
#include "gpu/Service.h"
#include "platform/d3d9/TestControls.h"

#include <string>

namespace {

// Stands in for the lookup that tells which adapter a window is on. Whatever window is passed, it
// reports the adapter given to the constructor.
class FixedProperties final : public WindowDisplayPropertiesSource {
public:
    explicit FixedProperties(int adapter) : m_adapter(adapter) {}
    DisplayProperties* GetDisplayProperties(wxWindow*) override
    {
        // Each call allocates a new record and keeps no pointer to it, so this class cannot free
        // it.
        auto* display = new DisplayProperties;
        display->width = 640;
        display->height = 480;
        display->adapter = m_adapter;
        return display;
    }

private:
    int m_adapter;
};

// The controls of the Direct3D layer are global, so they are reset before the service is installed
// and again after it is removed. Otherwise a profile or a forced failure would reach the next
// test.
struct ProbeTest : ServiceFixture {
    void SetUp() override
    {
        ServiceFixture::SetUp();
        d3d9::test::ResetControls();
        GPU::InstallServiceD3D();
    }
    void TearDown() override
    {
        GPU::Service::Uninstall();
        // One test installs its own source; removing it here keeps it from answering in later
        // tests.
        WindowDisplayPropertiesSource::Uninstall();
        d3d9::test::ResetControls();
        ServiceFixture::TearDown();
    }
    // Starts from default controls, so it also drops a creation failure set earlier. Call it
    // before DetectLevel, which is what reads the profile.
    static void UseProfile(const d3d9::test::CapabilityProfile& profile)
    {
        d3d9::test::Controls controls;
        controls.profile = profile;
        d3d9::test::SetControls(controls);
    }
};

TEST_F(ProbeTest, DefaultProfileRunsEveryBuiltInFeature)
{
    // No window is needed: the tests probe with a null one throughout.
    EXPECT_TRUE(Level()->DetectLevel(nullptr));
    EXPECT_EQ(Level()->GetLevel(), 4);
    EXPECT_TRUE(Level()->IsFullySupported());
    EXPECT_TRUE(Level()->GetCaps().VolumeTextureSupport);
    EXPECT_TRUE(trace->Has(L"Got renderer"));
    EXPECT_TRUE(trace->Has(L"   RenderTargetSupport=true"));
    EXPECT_TRUE(trace->Has(L"   PixelShaderConstantFloatCount=224"));
    EXPECT_TRUE(trace->Has(L"GPU Level : 4"));
}

TEST_F(ProbeTest, LevelsOverCapabilityProfiles)
{
    using Profile = d3d9::test::CapabilityProfile;
    // Changes the shader fields only; everything else keeps the default profile's value, so the
    // level differs through the shaders alone.
    const auto shaders = [](unsigned vsMajor, unsigned vsMinor, unsigned psMajor, unsigned psMinor, int slots) {
        Profile p;
        p.vertexShaderMajor = vsMajor;
        p.vertexShaderMinor = vsMinor;
        p.pixelShaderMajor = psMajor;
        p.pixelShaderMinor = psMinor;
        p.ps20InstructionSlots = slots;
        return p;
    };
    Profile oneUnit;
    oneUnit.textureUnits = 1;
    Profile powersOfTwo;
    powersOfTwo.nonPowerOfTwoTextures = false;
    Profile noBlendOps;
    noBlendOps.blendOperations = false;
    // The stronger shader does not lift the weaker one: pixel shader 3.0 beside vertex shader 1.1
    // gives level 0. Beside vertex shader 2.0 it gives 2, less than the 3 that 2.x reaches there.
    // In rows with level -1 the full column is not compared.
    const struct {
        const char* name;
        Profile profile;
        int level;
        bool full;
    } cases[] = {
        {"shader model 3", shaders(3, 0, 3, 0, 512), 4, true},
        {"ps 2.x, vs 2.0", shaders(2, 0, 2, 0, 512), 3, true},
        {"shader model 2", shaders(2, 0, 2, 0, 96), 2, true},
        {"ps 3.0, vs 2.0", shaders(2, 0, 3, 0, 512), 2, true},
        {"ps 1.4, vs 1.1", shaders(1, 1, 1, 4, 0), 1, true},
        {"ps 1.1, vs 1.1", shaders(1, 1, 1, 1, 0), 0, true},
        {"ps 3.0, vs 1.1", shaders(1, 1, 3, 0, 512), 0, true},
        {"no blend operations", noBlendOps, 4, false},
        {"one texture unit", oneUnit, -1, true},
        {"powers of two only", powersOfTwo, -1, true},
    };
    for (const auto& c : cases) {
        // Dropping the service makes each case start without the level and capabilities of the one
        // before. The trace is cleared for the same reason, since an old outcome line would
        // satisfy the check below.
        DeleteSingleton<GPULevelService>();
        trace->Clear();
        UseProfile(c.profile);
        // Level 0 still counts as success; only -1 makes the probe fail.
        EXPECT_EQ(Level()->DetectLevel(nullptr), c.level >= 0) << c.name;
        EXPECT_EQ(Level()->GetLevel(), c.level) << c.name;
        if (c.level >= 0)
            EXPECT_EQ(Level()->IsFullySupported(), c.full) << c.name;
        else
            EXPECT_TRUE(trace->Has(L"GPU Level : not supported GPU")) << c.name;
    }
}

TEST_F(ProbeTest, NoDeviceGivesNoLevel)
{
    d3d9::test::Controls controls;
    controls.creationFailure = d3d9::test::CreationFailure::Both;
    d3d9::test::SetControls(controls);
    EXPECT_FALSE(Level()->DetectLevel(nullptr));
    EXPECT_EQ(Level()->GetLevel(), -1);
    EXPECT_TRUE(trace->Has(L"Invalid renderer"));
    // A failed probe leaves the capability record empty, not filled with guesses.
    EXPECT_EQ(Level()->GetCaps().TextureSizeMax, 0);

    // Having no service at all must end like a device that cannot be created. The trace is cleared
    // so that the message has to be written again.
    GPU::Service::Uninstall();
    trace->Clear();
    EXPECT_FALSE(Level()->DetectLevel(nullptr));
    EXPECT_TRUE(trace->Has(L"Invalid renderer"));
}

TEST_F(ProbeTest, WindowOnNoListedMonitorIsProbedOnTheFirstAdapter)
{
    // An adapter of -1 means that no listed monitor matched. The probe must still succeed and
    // reach the default profile's level.
    WindowDisplayPropertiesSource::Install(new FixedProperties(-1));
    EXPECT_TRUE(Level()->DetectLevel(nullptr));
    EXPECT_EQ(Level()->GetLevel(), 4);
}

TEST_F(ProbeTest, ForcedLevelOverridesTheMeasuredOne)
{
    d3d9::test::CapabilityProfile oneUnit;
    oneUnit.textureUnits = 1;
    UseProfile(oneUnit);
    EXPECT_FALSE(Level()->DetectLevel(nullptr));
    const wchar_t* args[] = {L"pavo", L"-forcelevel", L"2"};
    // The level is forced after the probe has failed, which shows that it replaces even a measured
    // -1. The count passed must match the length of args.
    Level()->ForceLevel(GPULevelService::ForcedLevelFromArguments(3, args));
    EXPECT_EQ(Level()->GetLevel(), 2);
}

} // namespace
