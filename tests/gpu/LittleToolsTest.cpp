/*
 * Checks string helpers and the loading of text resources, both reached through the LittleTools
 * singleton. The string tests compare literals with exact results, edge cases included. The
 * loading tests point the shaders alias at a folder on disk or inside an archive, then load
 * through that alias, so each sets the alias before it loads. A source that cannot be read is
 * expected to give an empty text, not an error.
 */
#include "gpu/LittleTools.h"
#include "tests/support/ResourceTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Parts = std::vector<std::wstring>;

TEST(LittleTools, TrimRemovesTheCharacterOnlyAtBothEnds)
{
    LittleTools* tools = LittleTools::GetInstance();
    EXPECT_EQ(tools->Trim(L"  x  ", L' '), L"x");
    EXPECT_EQ(tools->Trim(L"   ", L' '), L"");
    EXPECT_EQ(tools->Trim(L"x", L' '), L"x");
    EXPECT_EQ(tools->Trim(L"", L' '), L"");
    EXPECT_EQ(tools->Trim(L"--a-b--", L'-'), L"a-b");
    // Only the given character is trimmed, not white space in general: the tab stays and also
    // shields what follows it.
    EXPECT_EQ(tools->Trim(L" \tx ", L' '), L"\tx");
}

TEST(LittleTools, SplitKeepsInnerAndLeadingEmptyPartsButNotATrailingOne)
{
    LittleTools* tools = LittleTools::GetInstance();
    // Each separator closes a part, even an empty one, while the text after the last separator
    // counts only if it is not empty. So "a,,b" gives three parts, "," gives a single empty one
    // and an empty text gives none.
    const struct {
        const wchar_t* text;
        wchar_t separator;
        Parts parts;
    } cases[] = {
        {L"1 2 3", L' ', {L"1", L"2", L"3"}},
        {L"", L' ', {}},
        {L"1 2 ", L' ', {L"1", L"2"}},
        {L"a,b", L',', {L"a", L"b"}},
        {L"a,,b", L',', {L"a", L"", L"b"}},
        {L",a", L',', {L"", L"a"}},
        {L"a,", L',', {L"a"}},
        {L",", L',', {L""}},
        {L"abc", L',', {L"abc"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tools->Split(c.text, c.separator), c.parts) << c.text;
}

TEST(LittleTools, RemoveAllAndContains)
{
    LittleTools* tools = LittleTools::GetInstance();
    EXPECT_EQ(tools->RemoveAll(L"a-b-c", L'-'), L"abc");
    EXPECT_EQ(tools->RemoveAll(L"---", L'-'), L"");
    // The search respects upper and lower case, and an empty search text counts as found.
    EXPECT_TRUE(tools->Contains(L"float4 main", L"main"));
    EXPECT_FALSE(tools->Contains(L"float4 main", L"Main"));
    EXPECT_TRUE(tools->Contains(L"x", L""));
}

namespace {

// The resources service over a temporary folder ("res:"), with the shader
// folder alias set as the test needs it.
struct TextResourceTest : ResourcesTest {
    LittleTools* tools = LittleTools::GetInstance();
};

// The half sign lies outside ASCII, so decoding with the wrong encoding changes the text. The line
// ends are CR LF and must come through unchanged.
const std::wstring kFade = L"// fade \u00bd\r\nfloat4 main(float2 uv : TEXCOORD0) : COLOR0\r\n{\r\n"
                           L"    return float4(uv, 0, 1);\r\n}\r\n";

TEST_F(TextResourceTest, AFileIsDecodedByItsByteOrderMark)
{
    Path::SetAlias(L"shaders", L"tests/data/shaders");
    EXPECT_EQ(tools->LoadTextResource(Path(L"shaders:fade.psh", true)), kFade);
}

TEST_F(TextResourceTest, AnArchiveEntryIsReadWhole)
{
    // These three bytes are the UTF-8 byte order mark. The text expected below starts without it,
    // so loading must strip it.
    Bytes utf8 = {0xEF, 0xBB, 0xBF};
    const Bytes body = TextBytes("float4 main() : COLOR0 { return 1; }\n");
    utf8.insert(utf8.end(), body.begin(), body.end());
    AddArchive("resources.dat", {{"Shaders/", {}}, {"Shaders/HLSL/", {}}, {"Shaders/HLSL/contrast.psh", utf8}});
    // The alias leads to another prefix: shaders:contrast.psh becomes
    // res:Shaders/HLSL/contrast.psh, which is the entry in the archive.
    Path::SetAlias(L"shaders", L"res:Shaders/HLSL");
    EXPECT_EQ(tools->LoadTextResource(Path(L"shaders:contrast.psh", true)), L"float4 main() : COLOR0 { return 1; }\n");
}

TEST_F(TextResourceTest, WhatCannotBeReadGivesAnEmptyText)
{
    Path::SetAlias(L"shaders", L"tests/data/shaders");
    EXPECT_EQ(tools->LoadTextResource(Path(L"shaders:missing.psh", true)), L"");
    // A path that names a folder is no readable file either.
    EXPECT_EQ(tools->LoadTextResource(Path(Wide(dir.Path()))), L"");
    // fade.psh exists and loads in an earlier test, so the empty result here comes from the
    // missing service alone.
    VexResourcesService::Uninstall();
    EXPECT_EQ(tools->LoadTextResource(Path(L"shaders:fade.psh", true)), L"");
    // The old service is gone, so a new one is installed and the fixture's pointer renewed.
    resources = VexWxResourcesService::Install();
}

} // namespace
