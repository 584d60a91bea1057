// What a path answers with the file system's help: kinds, portable and
// relative forms, file names, children; folder listings on disk.
#include "tests/support/ResourceTestSupport.h"

#include "core/files/Dir.h"
#include "core/files/Path.h"
#include "core/text/TextConversions.h"
#include "core/Trace.h"
#include "tests/support/ScopedTrace.h"

#include <filesystem>
#include <memory>
#include <thread>

namespace {

// Texts like "c:/vj/a.avi" carry the volume before their ':'.
class VolumeFileSystem : public WXWSysFileSystem {
public:
    // "c:/vj/a.avi" gives "c", while "/home/vj", a single character or a null path gives an empty
    // volume; the size check comes first so that text[1] is there to read. The returned pointer
    // belongs to a text kept per thread: the next call on the same thread changes it, so a caller
    // that compares two volumes has to copy the first.
    const wchar_t* GetVolume(const wchar_t* path) override
    {
        thread_local std::wstring volume;
        const std::wstring text = path ? path : L"";
        volume = text.size() > 1 && text[1] == L':' ? text.substr(0, 1) : L"";
        return volume.c_str();
    }
};

// The separator of the platform the system was first written for.
class BackslashFileSystem : public WXWSysFileSystem {
public:
    wchar_t GetSeparator() override { return L'\\'; }
};

// The relative path tests need a file system that tells c: from d:, so this one stands in for the
// whole fixture.
struct PathQueriesTest : FileServicesTest {
    SysFileSystem* MakeFileSystem() override { return new VolumeFileSystem; }
};

TEST_F(PathQueriesTest, KindsOfPaths)
{
    std::filesystem::create_directories(dir.File("clips"));
    WriteBytes(dir.File("clips/a.png"), TextBytes("png"));
    WriteBytes(dir.File("clips/b.MOV"), TextBytes("mov"));
    WriteBytes(dir.File("notes.txt"), TextBytes("txt"));
    struct Case {
        std::wstring path;
        MediaKind kind;
        EntryKind entry;
    };
    // A camera is known by its prefix alone, even with no name after it, but a clip needs its
    // file: missing.avi is MediaNone in spite of its ending. An ending in capitals, as in b.MOV,
    // counts too, and notes.txt shows that a file may exist and still have no media kind.
    const Case cases[] = {
        {L"#camera:USB Camera", MediaCamera, EntryMissing},
        {L"#camera:", MediaCamera, EntryMissing},
        {L"#generator:plasma", MediaNone, EntryMissing},
        {dir.WideFile("clips"), MediaFolder, EntryFolder},
        {dir.WideFile("clips/a.png"), MediaPng, EntryFile},
        {dir.WideFile("clips/b.MOV"), MediaQuickTime, EntryFile},
        {dir.WideFile("clips/missing.avi"), MediaNone, EntryMissing},
        {dir.WideFile("notes.txt"), MediaNone, EntryFile},
    };
    for (const Case& c : cases) {
        Path p(c.path);
        EXPECT_EQ(p.GetKind(), c.kind) << WideToNarrow(c.path);
        EXPECT_EQ(p.GetEntryKind(), c.entry) << WideToNarrow(c.path);
        // The three yes-or-no queries must agree with the entry kind: for EntryMissing all of them
        // are false.
        EXPECT_EQ(p.Exists(), c.entry != EntryMissing);
        EXPECT_EQ(p.IsFile(), c.entry == EntryFile);
        EXPECT_EQ(p.IsDirectory(), c.entry == EntryFolder);
    }
}

TEST_F(PathQueriesTest, RelativePathsShareWholeFolderNamesAndKeepTheirCase)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* base;
        const wchar_t* relative;
    };
    // The base is a file, so steps are counted from its folder: from c:/vj/projects to
    // c:/vj/media/a.avi it is one up, then into media. With deep/set.pavo as the base it is two
    // up. The name projects2 merely begins like projects, so the common part must end at c:/vj,
    // and media and Media are two different folders.
    const Case cases[] = {
        {L"c:/vj/media/a.avi", L"c:/vj/projects/set.pavo", L"../media/a.avi"},
        {L"c:/vj/projects/sub/a.avi", L"c:/vj/projects/set.pavo", L"sub/a.avi"},
        {L"c:/vj/projects2/a.avi", L"c:/vj/projects/set.pavo", L"../projects2/a.avi"},
        {L"c:/vj/projects/a.avi", L"c:/vj/projects/set.pavo", L"a.avi"},
        {L"c:/vj/media/a.avi", L"c:/vj/projects/deep/set.pavo", L"../../media/a.avi"},
        {L"/home/vj/Media/Clip.AVI", L"/home/vj/Projects/Set.pavo", L"../Media/Clip.AVI"},
        {L"/home/vj/media/a.avi", L"/home/vj/Media/set.pavo", L"../media/a.avi"},
        {L"/a.avi", L"/set.pavo", L"a.avi"},
        {L"/x/a.avi", L"/y/set.pavo", L"../x/a.avi"},
    };
    for (const Case& c : cases) {
        Path path(c.path);
        Path base(c.base);
        const wchar_t* relative = path.GetRelativePath(base, L'/');
        ASSERT_NE(relative, nullptr) << WideToNarrow(c.path);
        EXPECT_EQ(std::wstring(relative), c.relative) << WideToNarrow(c.path) << " from " << WideToNarrow(c.base);
    }
}

TEST_F(PathQueriesTest, PathsOnOtherVolumesHaveNoRelativeForm)
{
    ScopedTrace trace;
    Path path(L"d:/media/a.avi");
    Path base(L"c:/vj/projects/set.pavo");
    EXPECT_EQ(path.GetRelativePath(base, L'/'), nullptr);
    // The whole list is compared, so one refusal must write exactly one line; the second refusal
    // comes after this check.
    EXPECT_EQ(trace->DebugLines(), (std::vector<std::wstring>{L"Incompatible volumes, returning 0"}));
    Path upper(L"C:/vj/a.avi");
    EXPECT_EQ(upper.GetRelativePath(base, L'/'), nullptr) << "volumes compare exactly";
}

TEST(PathPortableForms, SeparatorsBecomeSlashesButANetworkPrefixStays)
{
    // There is no fixture here, so the test installs its own file system, and takes each one out
    // before the next goes in and at the end.
    SysFileSystem::Install(new BackslashFileSystem);
    struct Case {
        const wchar_t* given;
        const wchar_t* portable;
        const wchar_t* fileName;
    };
    // The two leading backslashes of a network path stay, and the later ones become slashes. The
    // file name is what follows the last separator, so "c:/a/" has an empty one; "/b.avi", whose
    // only separator is its first character, comes back whole.
    const Case cases[] = {
        {L"\\\\server\\share\\clips\\a.avi", L"\\\\server/share/clips/a.avi", L"a.avi"},
        {L"c:\\vj\\b.avi", L"c:/vj/b.avi", L"b.avi"},
        {L"c:/a/b.avi", L"c:/a/b.avi", L"b.avi"},
        {L"b.avi", L"b.avi", L"b.avi"},
        {L"/b.avi", L"/b.avi", L"/b.avi"},
        {L"c:/a/", L"c:/a/", L""},
    };
    for (const Case& c : cases) {
        Path p(c.given);
        EXPECT_EQ(p.GetPortablePath(), c.portable);
        EXPECT_EQ(p.GetFileName(), c.fileName);
    }
    SysFileSystem::Uninstall();
    SysFileSystem::Install(new WXWSysFileSystem);
    EXPECT_EQ(Path(L"/a\\b.avi").GetPortablePath(), L"/a\\b.avi") << "a backslash is part of a Linux name";
    SysFileSystem::Uninstall();
}

// AppendChild answers whether the longer path names an existing file, and false does not mean that
// the path is unchanged. A path that is a file, or a child that begins with a slash, leaves it as
// it was; otherwise the text is joined first and stays joined even when nothing is found there.
TEST_F(PathQueriesTest, AppendChildOnlyExtendsFolders)
{
    std::filesystem::create_directories(dir.File("clips/sub"));
    WriteBytes(dir.File("clips/a.png"), TextBytes("png"));

    Path file(dir.WideFile("clips/a.png"));
    EXPECT_FALSE(file.AppendChild(L"x.png"));
    EXPECT_EQ(file.GetGivenPath(), dir.WideFile("clips/a.png"));

    Path folder(dir.WideFile("clips"));
    // Joined as plain text this would name the existing clips/a.png, so it is the leading slash
    // that is refused, not a missing file.
    EXPECT_FALSE(folder.AppendChild(L"/a.png"));
    EXPECT_EQ(folder.GetGivenPath(), dir.WideFile("clips"));
    EXPECT_FALSE(folder.AppendChild(L"sub")) << "no separator is added, so clipssub is not there";
    EXPECT_EQ(folder.GetGivenPath(), dir.WideFile("clipssub"));

    Path slashed(dir.WideFile("clips/"));
    EXPECT_TRUE(slashed.AppendChild(L"a.png"));
    EXPECT_EQ(slashed.GetGivenPath(), dir.WideFile("clips/a.png"));
    // A new path is needed: slashed now names a file and would refuse any child for that reason.
    Path again(dir.WideFile("clips/"));
    EXPECT_FALSE(again.AppendChild(L"sub")) << "a folder is no file";
}

TEST_F(PathQueriesTest, DirListsTheFolderAndItsParent)
{
    std::filesystem::create_directories(dir.File("clips/sub"));
    WriteBytes(dir.File("clips/b.png"), TextBytes("b"));
    WriteBytes(dir.File("clips/a.png"), TextBytes("a"));
    WriteBytes(dir.File("clips/c.avi"), TextBytes("c"));

    Dir clips(Path(dir.WideFile("clips")));
    EXPECT_EQ(clips.Read(L"*.png"), 2);
    std::vector<std::wstring> names;
    IteratorPtr<Path> it(clips.CreateIterator());
    for (; !it->IsDone(); it->Next())
        names.push_back(it->Current()->GetGivenPath());
    // The entries are expected in order of name, although b.png was written first.
    EXPECT_EQ(names, (std::vector<std::wstring>{dir.WideFile("clips/a.png"), dir.WideFile("clips/b.png")}));
    // The pattern takes names without a dot as well: the four entries are a.png, b.png, c.avi and
    // the folder sub.
    EXPECT_EQ(clips.Read(L"*.*"), 4);
    EXPECT_EQ(clips.GetCount(), 4) << "the previous entries are gone";

    // A folder that is not there, or a path that is a file, reads as an empty listing.
    Dir missing(Path(dir.WideFile("nothing")));
    EXPECT_EQ(missing.Read(L"*.*"), 0);
    Dir ofFile(Path(dir.WideFile("clips/a.png")));
    EXPECT_EQ(ofFile.Read(L"*.*"), 0);

    Path clip(dir.WideFile("clips/c.avi"));
    // The caller owns the Dir it gets and has to delete it.
    std::unique_ptr<Dir> parent(clip.GetParentDir());
    EXPECT_EQ(parent->GetPath().GetGivenPath(), dir.WideFile("clips"));
    EXPECT_FALSE(parent->GetPath().IsInArchive());
    EXPECT_EQ(parent->Read(L"*.avi"), 1);
}

TEST_F(PathQueriesTest, TwoThreadsListFoldersAtTheSameTime)
{
    // Each thread lists its own folder: with the file system's one shared
    // listing, an unguarded pair would hand one thread the other's names.
    for (const char* folder : {"left", "right"}) {
        // Both folders get the same twenty names, 100.png to 119.png, so a count or a bare name
        // could not show a mix-up; only the folder in front does.
        std::filesystem::create_directories(dir.File(folder));
        for (int i = 0; i < 20; ++i)
            WriteBytes(dir.File(std::string(folder) + "/" + std::to_string(100 + i) + ".png"), TextBytes("x"));
    }
    // Each thread has its own Dir and its own counter, which leaves the installed file system as
    // the thing they share. Errors are counted here and checked on the main thread.
    const auto listAgainAndAgain = [this](const char* folder, int* wrong) {
        const std::wstring prefix = dir.WideFile(folder) + L"/";
        Dir listing(Path(dir.WideFile(folder)));
        for (int round = 0; round < 200; ++round) {
            if (listing.Read(L"*.png") != 20)
                ++*wrong;
            IteratorPtr<Path> it(listing.CreateIterator());
            // A search with rfind from position 0 can match only at the start, so any other result
            // is an entry from outside this thread's folder.
            for (; !it->IsDone(); it->Next())
                if (it->Current()->GetGivenPath().rfind(prefix, 0) != 0)
                    ++*wrong;
        }
    };
    int wrongLeft = 0, wrongRight = 0;
    std::thread left(listAgainAndAgain, "left", &wrongLeft);
    std::thread right(listAgainAndAgain, "right", &wrongRight);
    // Both joins must come before the counters are read, since the threads write them without a
    // lock.
    left.join();
    right.join();
    EXPECT_EQ(wrongLeft, 0);
    EXPECT_EQ(wrongRight, 0);
}

} // namespace
