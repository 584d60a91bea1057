// The registry service over the store of platform/registry.
#include "tests/support/FileTestSupport.h"

#include "core/files/Path.h"
#include "core/system/W32RegistryService.h"

#include "platform/registry/Registry.h"

namespace {

// Writes strings through the registry service and reads them back from a store file in the test's
// own folder. The base set-up runs first, then the alias prefs is pointed at that folder, which is
// where the store keeps registry.txt, and the root key chooses the part of the store the service
// works in. The last test does without this fixture, to see the calls fail while the alias is
// undefined.
struct W32RegistryServiceTest : FileServicesTest {
    void SetUp() override
    {
        FileServicesTest::SetUp();
        Path::SetAlias(L"prefs", Wide(dir.Path()));
        service.SetRootKey(L"Software\\Sorvex\\Pavo");
    }
    W32RegistryService service;
};

TEST_F(W32RegistryServiceTest, WrittenStringsReadBack)
{
    // The empty string counts as a value, and 1000 characters still read back; the next test shows
    // 1200 refused.
    const std::wstring texts[] = {L"1.5", L"", L"caf\u00e9 \U0001F3B5", std::wstring(999, L'x'), std::wstring(1000, L'y')};
    for (const std::wstring& text : texts) {
        EXPECT_TRUE(service.WriteString(L"Version", text));
        // Starting from other text shows that reading the empty string really overwrites the
        // output.
        std::wstring read = L"before";
        EXPECT_TRUE(service.ReadString(L"Version", read)) << text.size();
        EXPECT_EQ(read, text);
    }
    EXPECT_EQ(registry::GetStoreFile(), dir.File("registry.txt"));

    W32RegistryService other; // a second object sees the same store
    // The trailing backslash makes no difference to the key that is meant. The value found is the
    // last of the loop, since each write replaced the one before.
    other.SetRootKey(L"Software\\Sorvex\\Pavo\\");
    std::wstring read;
    EXPECT_TRUE(other.ReadString(L"Version", read));
    EXPECT_EQ(read, std::wstring(1000, L'y'));
}

TEST_F(W32RegistryServiceTest, MissingValuesKeysAndTooLongValuesAnswerFalse)
{
    // The same string goes through each failing read, so the later checks show that none of them
    // touched it.
    std::wstring read = L"kept";
    EXPECT_FALSE(service.ReadString(L"Version", read)) << "the key was never written";
    EXPECT_TRUE(service.WriteString(L"Short", L"abc"));
    EXPECT_FALSE(service.ReadString(L"Version", read));
    EXPECT_FALSE(service.ReadString(L"short", read)) << "names compare exactly";
    // Length is no obstacle to writing: the call succeeds, and it is the read that refuses the
    // value.
    EXPECT_TRUE(service.WriteString(L"Long", std::wstring(1200, L'z')));
    EXPECT_FALSE(service.ReadString(L"Long", read));
    EXPECT_EQ(read, L"kept");

    W32RegistryService elsewhere;
    elsewhere.SetRootKey(L"Software\\Other");
    EXPECT_FALSE(elsewhere.ReadString(L"Short", read));
    EXPECT_EQ(read, L"kept");
}

TEST(W32RegistryServiceWithoutPrefs, EveryCallFailsUntilThePreferencesFolderIsKnown)
{
    // The alias belongs to the whole process, so once a fixture test has set it, the undefined
    // state can't be tested here.
    if (Path::FindAlias(L"prefs"))
        GTEST_SKIP() << "the alias prefs was defined by an earlier test of this process";
    StringService::Install(new W32StringService);
    W32RegistryService service;
    service.SetRootKey(L"Software\\Sorvex\\Pavo");
    std::wstring read = L"kept";
    EXPECT_FALSE(service.WriteString(L"Version", L"1.5"));
    EXPECT_FALSE(service.ReadString(L"Version", read));
    EXPECT_EQ(read, L"kept");
    StringService::Uninstall();
}

} // namespace
