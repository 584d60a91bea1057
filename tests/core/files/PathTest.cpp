// Paths: alias resolution, the alias list, archive entries, equality.
#include "core/files/Path.h"
#include "core/Trace.h"
#include "tests/support/ScopedTrace.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The aliases as start-up defines them, with the executable in /opt/pavo.
void DefineStartupAliases()
{
    // The order is free: shaders names res: before res is set, because a chain is followed when a
    // path is resolved, not when the alias is defined.
    Path::SetAlias(L"bin", L"/opt/pavo");
    Path::SetAlias(L"shaders", L"res:Shaders/HLSL");
    Path::SetAlias(L"res", L"bin:");
    Path::SetAlias(L"prefs", L"/home/vj/.config/Pavo");
    Path::SetAlias(L"log", L"prefs:");
    Path::SetAlias(L"fx", L"res:FXFiles");
}

// An archive that holds exactly these entry names.
std::vector<std::wstring> g_archiveEntries;
bool ArchiveHolds(const Path& path)
{
    // For a path that may be in the archive, res: stands for the archive's root, so
    // "res:bitmaps/a.png" is looked up as "bitmaps/a.png". Entries match in full, with their case.
    const std::wstring entry = path.Resolve();
    for (const auto& e : g_archiveEntries)
        if (e == entry)
            return true;
    return false;
}

// Aliases, the archive query and the entry list outlive a single test. SetUp sets the start-up
// aliases again, which undoes a change such as bin to /elsewhere, but names that a test adds, such
// as ping, stay defined. TearDown unsets the query and empties the list, so the next test starts
// with paths on disk.
class PathFixture : public ::testing::Test {
protected:
    void SetUp() override { DefineStartupAliases(); }
    void TearDown() override
    {
        Path::SetArchiveQuery(nullptr);
        g_archiveEntries.clear();
    }
};

TEST_F(PathFixture, AliasChainsResolveAndOtherTextsStandAsTheyAre)
{
    struct Case {
        const wchar_t* given;
        const wchar_t* resolved;
    };
    // Each step puts the alias text, a slash and the rest together, which is where the double
    // slash comes from. "shaders:luma_keying.psh" becomes "res:Shaders/HLSL/luma_keying.psh", then
    // "bin:/Shaders/HLSL/luma_keying.psh", and bin adds its own slash in front of the one already
    // there. For the same reason "bin:" alone ends in a slash.
    const Case cases[] = {
        {L"shaders:luma_keying.psh", L"/opt/pavo//Shaders/HLSL/luma_keying.psh"},
        {L"res:x.dat", L"/opt/pavo//x.dat"},
        {L"fx:a.xml", L"/opt/pavo//FXFiles/a.xml"},
        {L"log:log.txt", L"/home/vj/.config/Pavo//log.txt"},
        {L"bin:", L"/opt/pavo/"},
        {L"nosuch:file.txt", L"nosuch:file.txt"},   // unknown alias: left as text
        {L"RES:x.dat", L"RES:x.dat"},               // names are case-sensitive
        {L"#camera:USB Camera", L"#camera:USB Camera"},
        {L"/media/clips/a.avi", L"/media/clips/a.avi"},
        {L"/media/odd:name.avi", L"/media/odd:name.avi"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        Path p(c.given);
        EXPECT_EQ(p.GetFullPath(), c.resolved) << "given " << Path(c.given).GetGivenPath().size();
        EXPECT_EQ(p.GetGivenPath(), c.given);
    }
}

TEST_F(PathFixture, SetAliasReplacesAnExistingNameAndFindAliasAnswers)
{
    Path::SetAlias(L"tmpalias", L"/first");
    // This points at the list's own entry, so whoever keeps it sees the new text once the name is
    // set again.
    const std::wstring* first = Path::FindAlias(L"tmpalias");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, L"/first");
    Path::SetAlias(L"tmpalias", L"/second");
    EXPECT_EQ(Path::FindAlias(L"tmpalias"), first); // still the one entry
    EXPECT_EQ(*Path::FindAlias(L"tmpalias"), L"/second");
    EXPECT_EQ(Path(L"tmpalias:a").GetFullPath(), L"/second/a");
    EXPECT_EQ(Path::FindAlias(L"never-set"), nullptr);
}

TEST_F(PathFixture, AnArchiveEntryResolvesResToTheEntryName)
{
    g_archiveEntries = {L"bitmaps/a.png", L"Shaders/HLSL/blend.psh"};
    Path::SetArchiveQuery(ArchiveHolds);

    Path inArchive(L"res:bitmaps/a.png", true);
    EXPECT_TRUE(inArchive.IsInArchive());
    EXPECT_EQ(inArchive.GetFullPath(), L"bitmaps/a.png");

    // The chain stops at res:, so the folders that shaders adds become part of the entry name.
    Path throughShaders(L"shaders:blend.psh", true);
    EXPECT_TRUE(throughShaders.IsInArchive());
    EXPECT_EQ(throughShaders.GetFullPath(), L"Shaders/HLSL/blend.psh");

    // With no such entry, the candidate falls back to the disk form, where res: leads through bin
    // again.
    Path missing(L"res:bitmaps/b.png", true);
    EXPECT_FALSE(missing.IsInArchive());
    EXPECT_EQ(missing.GetFullPath(), L"/opt/pavo//bitmaps/b.png");

    // The archive holds this very entry, but without the flag the path stays on disk.
    Path onDisk(L"res:bitmaps/a.png");
    EXPECT_FALSE(onDisk.IsInArchive());
    EXPECT_EQ(onDisk.GetFullPath(), L"/opt/pavo//bitmaps/a.png");

    // A copy keeps the flag; without a query a candidate stays on disk.
    EXPECT_TRUE(Path(inArchive).IsInArchive());
    Path::SetArchiveQuery(nullptr);
    EXPECT_FALSE(Path(L"res:bitmaps/a.png", true).IsInArchive());
}

TEST_F(PathFixture, EqualityResolvesBothSides)
{
    EXPECT_TRUE(Path(L"res:x.dat") == Path(L"/opt/pavo//x.dat"));
    EXPECT_TRUE(Path(L"shaders:a") == Path(L"res:Shaders/HLSL/a"));
    EXPECT_FALSE(Path(L"/media/A.avi") == Path(L"/media/a.avi"));
    Path fresh(L"fx:a.xml");
    Path resolvedOnce(L"fx:a.xml");
    resolvedOnce.GetFullPath();
    EXPECT_TRUE(fresh == resolvedOnce); // the cache plays no part
}

TEST_F(PathFixture, CopiesStartWithoutTheDerivedTexts)
{
    Path original(L"res:x.dat");
    original.GetFullPath();
    // The alias changes after the original was resolved, which tells the two outcomes apart: a
    // text copied along would still read "/opt/pavo//x.dat".
    Path::SetAlias(L"bin", L"/elsewhere");
    Path copy(original);
    EXPECT_EQ(copy.GetFullPath(), L"/elsewhere//x.dat");
    Path assigned;
    assigned = original;
    EXPECT_EQ(assigned.GetGivenPath(), L"res:x.dat");
}

TEST_F(PathFixture, AnAliasLoopEndsWithATraceLine)
{
    ScopedTrace trace;
    Path::SetAlias(L"ping", L"pong:");
    Path::SetAlias(L"pong", L"ping:");
    const std::wstring resolved = Path(L"ping:a").GetFullPath();
    // Which of the two names is left depends on the number of steps taken before resolving gives
    // up, so either will do.
    EXPECT_EQ(resolved.rfind(L"ping:", 0) == 0 || resolved.rfind(L"pong:", 0) == 0, true);
    ASSERT_EQ(trace->DebugLines().size(), 1u);
    EXPECT_EQ(trace->DebugLines()[0].rfind(L"Alias loop while resolving ping:a", 0), 0u);
}

} // namespace

TEST(PathNormal, StepsAndSeparatorsAreTakenOutOfTheWideTextItself)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* normal;
    };
    // A ".." takes out the name before it. At the root there is none to take, so "/../a" is "/a",
    // while a relative path keeps the steps that lead above its start: in "a/../../b" the first
    // ".." removes a and the second stays, giving "../b". A text that cancels out completely
    // becomes ".", but an empty one stays empty.
    const Case cases[] = {
        {L"", L""},
        {L"/", L"/"},
        {L"//a///b", L"/a/b"},
        {L"/a/./b/", L"/a/b/"},
        {L"/a/b/..", L"/a/"},
        {L"/a/b/../c", L"/a/c"},
        {L"/../a", L"/a"},
        {L"a/..", L"."},
        {L"./a/.", L"a/"},
        {L"../../a", L"../../a"},
        {L"a/../../b", L"../b"},
        {L"../", L".."},
        // Beyond ASCII, and what no locale can write: kept as they are.
        {L"/Sets/Caf\u00e9/../N\u00fcrnberg.pavo", L"/Sets/N\u00fcrnberg.pavo"},
        {L"/m/\U0001F600/./x.avi", L"/m/\U0001F600/x.avi"},
        {L"/m/a\xD800" L"b/../c", L"/m/c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Path::LexicallyNormal(c.text), c.normal) << testing::PrintToString(std::wstring(c.text));
}

TEST_F(PathFixture, AnAbsolutePathBeyondAsciiIsMadeWithoutTheCLocale)
{
    EXPECT_EQ(Path(L"/Sets/Caf\u00e9/./Demo.pavo").GetAbsolutePath(), L"/Sets/Caf\u00e9/Demo.pavo");
    // The alias is resolved before the steps are taken out, so ".." removes the Pavo folder that
    // came from prefs.
    EXPECT_EQ(Path(L"prefs:../Caf\u00e9.pavo").GetAbsolutePath(), L"/home/vj/.config/Caf\u00e9.pavo");
    // The result depends on the working directory of the test run, so only the leading slash and
    // the normalised tail are checked.
    const std::wstring relative = Path(L"Caf\u00e9/x/../Demo.pavo").GetAbsolutePath();
    ASSERT_FALSE(relative.empty());
    EXPECT_EQ(relative.front(), L'/');
    EXPECT_NE(relative.find(L"/Caf\u00e9/Demo.pavo"), std::wstring::npos) << testing::PrintToString(relative);
    // An empty path stays empty and does not turn into the working directory.
    EXPECT_EQ(Path(L"").GetAbsolutePath(), L"");
}
