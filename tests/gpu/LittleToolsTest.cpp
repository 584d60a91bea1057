#include "gpu/LittleTools.h"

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
    EXPECT_EQ(tools->Trim(L" \tx ", L' '), L"\tx");
}

TEST(LittleTools, SplitKeepsInnerAndLeadingEmptyPartsButNotATrailingOne)
{
    LittleTools* tools = LittleTools::GetInstance();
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
    EXPECT_TRUE(tools->Contains(L"float4 main", L"main"));
    EXPECT_FALSE(tools->Contains(L"float4 main", L"Main"));
    EXPECT_TRUE(tools->Contains(L"x", L""));
}
