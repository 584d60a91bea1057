/*
 * Checks how the texts in a generator file become objects: a parameter's "exp" is split into name
 * and value, a processor looks textures and cameras up in the lists it was given, and the two
 * module libraries look modules up by name. The same rule runs through all look-ups: names are
 * compared exactly and the first match wins. Everything is built in memory and the renderer is
 * null, so no GPU is needed. The services and libraries are singletons, so each test ends by
 * deleting them all.
 */
#include "core/xml/XmlNode.h"
#include "generators/cameras/GeneratorCameraModuleLibrary.h"
#include "generators/GeneratorModuleLibrary.h"
#include "generators/GeneratorParameterService.h"

#include "TestModules.h"

#include <gtest/gtest.h>

namespace {

// Holds the three lists a generator would give its processors. The processor is declared last, so
// it is destroyed before the lists it points to.
class GeneratorLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "shared" is in both texture lists to force a clash, and "target" stands third among the
        // render targets, so that a look-up has to go past the first entries.
        pictures.Append(new TestTexture(L"shared"));
        pictures.Append(new TestTexture(L"picture"));
        renderTargets.Append(new TestTexture(L"mainRenderTarget"));
        renderTargets.Append(new TestTexture(L"shared"));
        renderTargets.Append(new TestTexture(L"target"));
        cameras.Append(new GeneratorCamera(L"cam", new TestCameraProcessor));
        // The second camera has the same name on purpose, to show which of two is found.
        cameras.Append(new GeneratorCamera(L"cam", new TestCameraProcessor));
        processor.SetLists(&pictures, &renderTargets, &cameras);
    }
    void TearDown() override { SingletonRegistry::DeleteAll(); }

    T_SimpleList<GeneratorTexture> pictures{true, false};
    T_SimpleList<GeneratorTexture> renderTargets{true, false};
    T_SimpleList<GeneratorCamera> cameras{true, false};
    TestProcessor processor;
};

} // namespace

TEST(GeneratorParameterServiceTest, ParseParameterSplitsExpAtTheFirstEqualsSign)
{
    struct Case {
        const wchar_t* exp; // null: no attribute
        bool parsed;
        const wchar_t* name;
        const wchar_t* value;
    };
    // In "a=b=c" the value ends at the second sign, so "c" is lost. An empty name is accepted, as
    // in "=2", but an empty value is not, as in "speed=".
    const Case cases[] = {
        {L"speed = 2", true, L"speed", L"2"},
        {L"a=b=c", true, L"a", L"b"},
        {L"  texture=  my picture  ", true, L"texture", L"my picture"},
        {L"\tspeed=2", true, L"\tspeed", L"2"}, // only spaces are trimmed
        {L"=2", true, L"", L"2"},
        {L"speed", false, L"", L""},
        {L"speed=", false, L"", L""},
        {L"", false, L"", L""},
        {nullptr, false, L"", L""},
    };
    GeneratorParameterService* service = GeneratorParameterService::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exp ? std::string(c.exp, c.exp + std::wcslen(c.exp)) : std::string("no exp"));
        XmlElement element(L"parameter");
        if (c.exp)
            element.SetAttribute(L"exp", c.exp);
        // Present in every case to show that "action" has no influence, even when "exp" is
        // missing.
        element.SetAttribute(L"action", L"ignored=yes");
        // Filled beforehand, so the failing cases prove that both texts are emptied and not merely
        // left alone.
        std::wstring name = L"old", value = L"old";
        EXPECT_EQ(service->ParseParameter(&element, name, value), c.parsed);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(value, c.value);
    }
    SingletonRegistry::DeleteAll();
}

TEST_F(GeneratorLookupTest, APictureWinsOverARenderTargetOfTheSameName)
{
    GeneratorTexture* found = nullptr;
    ASSERT_TRUE(processor.FindTexture(L"shared", found));
    EXPECT_EQ(found, pictures.GetFirst());

    ASSERT_TRUE(processor.FindTexture(L"target", found));
    EXPECT_EQ(found->GetName(), L"target");
    IteratorPtr<GeneratorTexture> it(renderTargets.CreateIterator());
    // Two steps from the first entry lead to the third, "target".
    it->Next();
    it->Next();
    EXPECT_EQ(found, it->Current());

    GeneratorTexture* kept = pictures.GetFirst();
    // Starts from a known texture so that a failed look-up which cleared or changed the result
    // would be noticed.
    found = kept;
    EXPECT_FALSE(processor.FindTexture(L"Shared", found)) << "names are compared exactly";
    EXPECT_FALSE(processor.FindTexture(L"", found));
    EXPECT_EQ(found, kept) << "a failed look-up leaves the result alone";
}

TEST_F(GeneratorLookupTest, CamerasAreFoundByExactNameTheFirstOfTwo)
{
    GeneratorCamera* found = nullptr;
    ASSERT_TRUE(processor.FindCamera(L"cam", found));
    EXPECT_EQ(found, cameras.GetFirst());
    EXPECT_FALSE(processor.FindCamera(L"Cam", found));
    // Still the first camera: the failed look-up for "Cam" has not touched it.
    EXPECT_EQ(found, cameras.GetFirst());

    // A processor that was never given lists must answer false rather than follow a null pointer.
    TestProcessor unlisted; // no lists given yet
    GeneratorTexture* texture = nullptr;
    EXPECT_FALSE(unlisted.FindTexture(L"shared", texture));
    EXPECT_FALSE(unlisted.FindCamera(L"cam", found));
}

TEST(GeneratorModuleLibraryTest, FindsTheFirstModuleOfAnExactName)
{
    ModuleCalls calls;
    GeneratorModuleLibrary* library = GeneratorModuleLibrary::GetInstance();
    // The false makes this module's creation fail, which the library is expected to pass over
    // below.
    auto* effect = new TestModule(L"Effect", &calls, false);
    auto* first = new TestModule(L"Twin", &calls);
    library->Append(effect);
    library->Append(first);
    // The later twin can never be found by name, yet it still takes part in creating and
    // releasing.
    library->Append(new TestModule(L"Twin", &calls));

    EXPECT_EQ(library->FindModule(L"Effect"), effect);
    EXPECT_EQ(library->FindModule(L"effect"), nullptr);
    EXPECT_EQ(library->FindModule(L"Effect "), nullptr);
    EXPECT_EQ(library->FindModule(L"Twin"), first);

    EXPECT_TRUE(library->CreateGPUResources(nullptr)) << "a module's failure is ignored";
    library->ReleaseGPUResources();
    // All three are called in the order they were appended. The failed "Effect" stops neither the
    // modules after it nor its own release.
    const std::vector<std::wstring> order = {L"Effect", L"Twin", L"Twin"};
    EXPECT_EQ(calls.created, order);
    EXPECT_EQ(calls.released, order);

    SingletonRegistry::DeleteAll();
    // PeekInstance looks without creating. GetInstance on the next line does create a library,
    // which is why everything is deleted a second time at the end.
    EXPECT_EQ(GeneratorModuleLibrary::PeekInstance(), nullptr);
    EXPECT_EQ(GeneratorModuleLibrary::GetInstance()->FindModule(L"Effect"), nullptr) << "a new library is empty";
    SingletonRegistry::DeleteAll();
}

// The second module has the same name and fails to create: the first is still the one found,
// creation still reports true, and both are created and released.
TEST(GeneratorModuleLibraryTest, CameraModulesAreFoundTheSameWay)
{
    ModuleCalls calls;
    GeneratorCameraModuleLibrary* library = GeneratorCameraModuleLibrary::GetInstance();
    auto* rotating = new TestCameraModule(L"RotatingCamera", &calls);
    library->Append(rotating);
    library->Append(new TestCameraModule(L"RotatingCamera", &calls, false));
    EXPECT_EQ(library->FindModule(L"RotatingCamera"), rotating);
    EXPECT_EQ(library->FindModule(L"rotatingcamera"), nullptr);
    EXPECT_TRUE(library->CreateGPUResources(nullptr));
    library->ReleaseGPUResources();
    EXPECT_EQ(calls.created.size(), 2u);
    EXPECT_EQ(calls.released.size(), 2u);
    SingletonRegistry::DeleteAll();
}
