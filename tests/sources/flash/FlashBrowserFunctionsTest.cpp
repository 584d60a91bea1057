// The browser side that the plug-in host gives a plug-in: names shared as
// texts, the page's window object that answers every property with itself,
// script objects freed at their last release whatever their class offers,
// and memory and values released without touching what is not theirs.
#include "sources/flash/FlashPluginLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each test gets a table that starts zeroed and is then filled, so an entry left out by
// FillBrowserFunctions reads as null. The instance holds two null pointers and serves only as the
// caller's identity.
struct FlashBrowserFunctionsTest : ::testing::Test {
    void SetUp() override { FillBrowserFunctions(browser); }
    np::BrowserFunctions browser{};
    np::Instance instance{nullptr, nullptr};
};

// The class takes a plain function pointer, which cannot carry a counter of its own, so the count
// is global and the test sets it to 0 before use.
int g_invalidations = 0;

void CountInvalidation(np::Object*)
{
    ++g_invalidations;
}

} // namespace

TEST_F(FlashBrowserFunctionsTest, TableDeclaresItsOwnSize)
{
    EXPECT_EQ(browser.size, sizeof(np::BrowserFunctions));
    EXPECT_EQ(browser.version, 16);
    EXPECT_STREQ(browser.userAgent(&instance),
                 "Morivel/1.0 (Windows; U; Windows NT 5.1; en-US; rv:1.0.0) Gecko/2.0.0.14");
    // These two entries stay null, so the table has places for them but no functions behind them.
    EXPECT_EQ(browser.pushPopupsEnabledState, nullptr);
    EXPECT_EQ(browser.popPopupsEnabledState, nullptr);
}

TEST_F(FlashBrowserFunctionsTest, IdentifiersAreSharedTextsWithOwnedCopies)
{
    std::string name = "GotoFrame";
    np::Identifier first = browser.getStringIdentifier(name.c_str());
    name[0] = 'X';  // the table keeps its own copy of the text
    np::Identifier again = browser.getStringIdentifier("GotoFrame");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    // Had the table kept the caller's pointer, its entry would now read XotoFrame and this lookup
    // would return the first identifier.
    EXPECT_NE(browser.getStringIdentifier("XotoFrame"), first);
    // The identifier is itself a pointer to the stored text, which is why equal texts can be
    // compared by pointer.
    EXPECT_STREQ(static_cast<const char*>(first), "GotoFrame");

    char* copy = browser.utf8FromIdentifier(first);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "GotoFrame");
    // The text handed out is a separate block owned by the caller, who gives it back through
    // memFree; the shared text stays in the table.
    EXPECT_NE(static_cast<void*>(copy), first);
    browser.memFree(copy);

    // Number identifiers are not offered: asking for one gives null, and identifierIsString
    // answers false even for an identifier made from a text.
    EXPECT_EQ(browser.getIntIdentifier(7), nullptr);
    EXPECT_FALSE(browser.identifierIsString(first));
    EXPECT_EQ(browser.utf8FromIdentifier(nullptr), nullptr);
    EXPECT_EQ(browser.getStringIdentifier(nullptr), nullptr);
}

TEST_F(FlashBrowserFunctionsTest, EveryWindowPropertyIsTheWindowItself)
{
    np::Object* first = nullptr;
    np::Object* second = nullptr;
    ASSERT_EQ(browser.getValue(&instance, np::kHostWindowObject, &first), np::kNoError);
    ASSERT_EQ(browser.getValue(&instance, np::kHostWindowObject, &second), np::kNoError);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each request makes a new window object with one reference, owned by whoever asked.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->referenceCount, 1u);
    EXPECT_EQ(second->referenceCount, 1u);

    // window.location.href, and on: each step is the window once more.
    np::Object* step = first;
    // Each step returns the same pointer and adds a reference for the caller, so the count goes
    // from 1 to 4 over the three properties.
    for (const char* property : {"location", "href", "anything"}) {
        np::Variant value{};
        ASSERT_TRUE(browser.getProperty(&instance, step, browser.getStringIdentifier(property), &value)) << property;
        ASSERT_EQ(value.type, np::VariantObject);
        EXPECT_EQ(value.value.objectValue, first);
        step = value.value.objectValue;
    }
    EXPECT_EQ(first->referenceCount, 4u);
    // Both questions are answered with no, although getProperty has just answered for the same
    // name.
    EXPECT_FALSE(browser.hasMethod(&instance, first, browser.getStringIdentifier("toString")));
    EXPECT_FALSE(browser.hasProperty(&instance, first, browser.getStringIdentifier("location")));

    np::Variant text{};
    // The call fails but still writes an empty text into the result, so the caller can release it
    // like any other value.
    EXPECT_FALSE(browser.invoke(&instance, first, browser.getStringIdentifier("toString"), nullptr, 0, &text));
    EXPECT_EQ(text.type, np::VariantString);
    EXPECT_EQ(text.value.stringValue.length, 0u);
    browser.releaseVariantValue(&text);

    // One release is for the reference from getValue and three are for those from getProperty; the
    // last one frees the object.
    for (int i = 0; i < 4; ++i)
        browser.releaseObject(first);
    browser.releaseObject(second);
}

TEST_F(FlashBrowserFunctionsTest, HostValuesAnswerAsABrowserWithoutScripting)
{
    // The variable starts as a non-null pointer, so the null below proves that the call wrote it.
    // The answers in the loop start at 1 for the same reason.
    void* window = &instance;
    EXPECT_EQ(browser.getValue(&instance, np::kHostBrowserWindow, &window), np::kNoError);
    EXPECT_EQ(window, nullptr);
    for (std::int32_t variable : {np::kHostJavaScriptEnabled, np::kHostAdvancedScripting, np::kHostOffline}) {
        np::Bool answer = 1;
        EXPECT_EQ(browser.getValue(&instance, variable, &answer), np::kNoError) << variable;
        EXPECT_EQ(answer, 0) << variable;
    }
    // A variable the host does not answer gives an error, and the caller's memory keeps its 5.
    int untouched = 5;
    EXPECT_EQ(browser.getValue(&instance, 2, &untouched), np::kGenericError);
    EXPECT_EQ(untouched, 5);
}

TEST_F(FlashBrowserFunctionsTest, ObjectsAreFreedAtTheirLastReleaseWhateverTheirClassOffers)
{
    EXPECT_EQ(browser.createObject(&instance, nullptr), nullptr);

    // No allocate, deallocate or invalidate: the bare record, freed at the
    // last release (LeakSanitizer finds it otherwise).
    np::Class bare{};
    np::Object* object = browser.createObject(&instance, &bare);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->objectClass, &bare);
    EXPECT_EQ(object->referenceCount, 1u);
    EXPECT_EQ(browser.retainObject(object), object);
    EXPECT_EQ(browser.retainObject(nullptr), nullptr);
    browser.releaseObject(object);
    // Reading the count here is valid because the retain above added a second reference, so the
    // first release did not free the object.
    EXPECT_EQ(object->referenceCount, 1u);
    browser.releaseObject(object);

    // With only an invalidate function: invalidated once, then freed.
    np::Class invalidating{};
    invalidating.invalidate = CountInvalidation;
    g_invalidations = 0;
    // A new object starts with one reference, so this single release is already the last and must
    // invalidate it exactly once.
    browser.releaseObject(browser.createObject(&instance, &invalidating));
    EXPECT_EQ(g_invalidations, 1);
    browser.releaseObject(nullptr);

    np::Variant nothing{};
    // A call on a null object returns false instead of reaching for its class.
    EXPECT_FALSE(browser.invoke(&instance, nullptr, nullptr, nullptr, 0, &nothing));
}

TEST_F(FlashBrowserFunctionsTest, ReleasedValuesBecomeNullAndForeignBlocksStay)
{
    np::Variant text{};
    text.type = np::VariantString;
    // The text comes from the browser's own allocator because releasing the value frees it there.
    // Six bytes hold the five letters and the closing zero; the length of 5 leaves the zero out.
    char* characters = static_cast<char*>(browser.memAlloc(6));
    std::memcpy(characters, "hello", 6);
    text.value.stringValue = {characters, 5};
    browser.releaseVariantValue(&text);
    EXPECT_EQ(text.type, np::VariantNull);

    np::Class bare{};
    np::Variant object{};
    object.type = np::VariantObject;
    object.value.objectValue = browser.createObject(&instance, &bare);
    // The value holds the object's only reference, so releasing it also frees the object. The
    // class is the test's own and must outlive it.
    browser.releaseVariantValue(&object);
    EXPECT_EQ(object.type, np::VariantNull);

    // Neither a null block nor the plug-in's "no block" is freed.
    for (void* block : {static_cast<void*>(nullptr), reinterpret_cast<void*>(std::intptr_t(-1))}) {
        // Both blocks are tried directly and then as the characters of a text value, since the two
        // ways of freeing each have to let them pass.
        browser.memFree(block);
        np::Variant none{};
        none.type = np::VariantString;
        none.value.stringValue = {static_cast<const char*>(block), 0};
        browser.releaseVariantValue(&none);
        EXPECT_EQ(none.type, np::VariantNull);
    }
}
