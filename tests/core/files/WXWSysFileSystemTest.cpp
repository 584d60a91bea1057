/*
 * Checks the file system service against real files in a temporary folder, and its media kinds
 * against a MIME table held in memory. Paths go in as wide strings and the outcome is checked
 * through the service itself or through the raw bytes on disk. The folder tests share a fixture
 * with a service and folder of their own. The alias test registers its aliases before the first
 * call that uses them, since each operation resolves them on its way to the disk.
 */
#include "tests/support/FileTestSupport.h"

#include "core/files/Path.h"
#include "core/files/VexFile.h"
#include "core/files/WXWSysFileSystem.h"

#include <map>
#include <memory>
#include <thread>

namespace {

// A MIME database of the test's own, counting the questions.
class FakeMimeFileSystem : public WXWSysFileSystem {
public:
    std::map<std::wstring, std::wstring> types;
    int questions = 0;

protected:
    bool LookUpMimeType(const std::wstring& extension, std::wstring& mimeType) override
    {
        // Counted before the search, so questions without an answer count too.
        ++questions;
        auto found = types.find(extension);
        if (found == types.end())
            return false;
        mimeType = found->second;
        return true;
    }
};

TEST(WXWSysFileSystemTest, MediaKindsComeFromTheExtensionThenFromTheMimeType)
{
    FakeMimeFileSystem files;
    // Keys have no dot. The type "Image/JPEG" is there to show that the spelling of a MIME type
    // matters: x.jfif ends up with no kind.
    files.types = {{L"jpe", L"image/jpeg"}, {L"mpe", L"video/mpeg"}, {L"qt", L"video/quicktime"},
                   {L"mp4", L"video/mp4"}, {L"jfif", L"Image/JPEG"}, {L"txt", L"text/plain"}};
    // A known extension is matched in either case. Only the part after the last dot of the file
    // name counts, so archive.tar.gz is looked up as "gz", and the dot in "/a.b/noextension"
    // belongs to a folder and gives no extension.
    const std::pair<const wchar_t*, MediaKind> cases[] = {
        {L"clip.MP4", MediaMpeg},       {L"/v/x.mov", MediaQuickTime}, {L"x.swf", MediaFlash},
        {L"x.ts", MediaMpeg},           {L"a.JPEG", MediaJpeg},        {L"a.jpg", MediaJpeg},
        {L"a.bmp", MediaBmp},           {L"a.gif", MediaGif},          {L"a.png", MediaPng},
        {L"a.avi", MediaAvi},           {L"a.mkv", MediaMpeg},         {L"a.vob", MediaMpeg},
        {L"a.dv", MediaMpeg},           {L"a.m2v", MediaMpeg},         {L"a.wmv", MediaWindowsMedia},
        {L"a.asf", MediaWindowsMedia},  {L"x.jpe", MediaJpeg},         {L"x.mpe", MediaMpeg},
        {L"x.qt", MediaQuickTime},      {L"x.jfif", MediaNone},        {L"x.txt", MediaNone},
        {L"noextension", MediaNone},    {L"/a.b/noextension", MediaNone}, {L"", MediaNone},
        {L"archive.tar.gz", MediaNone},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(files.GetMediaKind(path), kind) << "path \"" << path << "\"";
    EXPECT_EQ(files.GetMediaKind(nullptr), MediaNone);

    // By now jpe and txt have been asked about once. Asking again must use the remembered answer,
    // also for txt, whose answer was no kind at all; mov is known without asking.
    const int asked = files.questions;
    files.GetMediaKind(L"again.jpe");
    files.GetMediaKind(L"again.txt");
    files.GetMediaKind(L"again.mov");
    EXPECT_EQ(files.questions, asked) << "each extension is looked up once; known ones never";
}

// The folder comes without its closing slash and the name without its last extension, so
// clip.tar.gz becomes clip.tar. Where a part is missing, and for a null path, the answer is an
// empty string and not null.
TEST(WXWSysFileSystemTest, PathPartsFollowTheNativeConventions)
{
    WXWSysFileSystem files;
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* name;
    };
    const Case cases[] = {
        {L"/media/clip.avi", L"/media", L"clip"},
        {L"media/sub/clip.tar.gz", L"media/sub", L"clip.tar"},
        {L"clip.avi", L"", L"clip"},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "path \"" << c.path << "\"");
        EXPECT_STREQ(files.GetFolder(c.path), c.folder);
        EXPECT_STREQ(files.GetName(c.path), c.name);
        EXPECT_STREQ(files.GetVolume(c.path), L"");
    }
    EXPECT_STREQ(files.GetFolder(nullptr), L"");
    EXPECT_EQ(files.GetSeparator(), L'/');
}

TEST(WXWSysFileSystemTest, EachThreadKeepsItsOwnResults)
{
    WXWSysFileSystem files;
    // The result is a pointer into storage that the service keeps. This thread makes no further
    // call before the comparison, so only the other thread could change the text behind it.
    const wchar_t* mine = files.GetFolder(L"/mine/a.avi");
    std::thread other([&] {
        for (int i = 0; i < 100; ++i)
            files.GetFolder(L"/theirs/b.avi");
    });
    // Joined before the comparison, so all hundred calls are over and the thread no longer uses
    // the local service it captured by reference.
    other.join();
    EXPECT_STREQ(mine, L"/mine");
}

struct FolderTest : ::testing::Test {
    WXWSysFileSystem files;
    TempDir dir;
};

TEST_F(FolderTest, EntryKindsAndFolderCreation)
{
    WriteBytes(dir.File("file"), {1});
    EXPECT_EQ(files.GetEntryKind(dir.WideFile("file").c_str()), EntryFile);
    EXPECT_EQ(files.GetEntryKind(Wide(dir.Path()).c_str()), EntryFolder);
    EXPECT_EQ(files.GetEntryKind(dir.WideFile("missing").c_str()), EntryMissing);
    EXPECT_EQ(files.GetEntryKind(nullptr), EntryMissing);

    EXPECT_TRUE(files.CreateDir(dir.WideFile("new").c_str()));
    EXPECT_EQ(files.GetEntryKind(dir.WideFile("new").c_str()), EntryFolder);
    EXPECT_TRUE(files.CreateDir(dir.WideFile("new").c_str())) << "an existing folder is no error";
    // Only the last part of the path is created. With the parent missing the call fails and leaves
    // no half-made "no" folder behind.
    EXPECT_FALSE(files.CreateDir(dir.WideFile("no/parent").c_str()));
    EXPECT_EQ(files.GetEntryKind(dir.WideFile("no").c_str()), EntryMissing);
}

TEST_F(FolderTest, RenameCopyAndDeleteFiles)
{
    WriteBytes(dir.File("a"), {1});
    WriteBytes(dir.File("b"), {2});
    // With false as the last argument an existing destination is kept, which its old content
    // confirms; with true it is overwritten.
    EXPECT_FALSE(files.Copy(dir.WideFile("a").c_str(), dir.WideFile("b").c_str(), false));
    EXPECT_EQ(ReadBytes(dir.File("b")), Bytes{2});
    EXPECT_TRUE(files.Copy(dir.WideFile("a").c_str(), dir.WideFile("b").c_str(), true));
    EXPECT_EQ(ReadBytes(dir.File("b")), Bytes{1});

    WriteBytes(dir.File("c"), {3});
    // Unlike Copy, Rename has no such switch: an existing destination is replaced, and the source
    // is gone afterwards.
    EXPECT_TRUE(files.Rename(dir.WideFile("c").c_str(), dir.WideFile("a").c_str())) << "replaces the destination";
    EXPECT_EQ(ReadBytes(dir.File("a")), Bytes{3});
    EXPECT_EQ(files.GetEntryKind(dir.WideFile("c").c_str()), EntryMissing);

    EXPECT_TRUE(files.Delete(dir.WideFile("a").c_str()));
    EXPECT_EQ(files.GetEntryKind(dir.WideFile("a").c_str()), EntryMissing);
}

TEST_F(FolderTest, OpenReadsCreatesAndTruncates)
{
    EXPECT_EQ(files.Open(dir.WideFile("missing").c_str(), "rb"), nullptr);
    EXPECT_EQ(files.Open(Wide(dir.Path()).c_str(), "rb"), nullptr) << "a folder is no file";
    EXPECT_EQ(files.Open(nullptr, "rb"), nullptr);

    WriteBytes(dir.File("f"), {1, 2, 3, 4});
    {
        std::unique_ptr<VexFile> file(files.Open(dir.WideFile("f").c_str(), "rb"));
        ASSERT_NE(file, nullptr);
        unsigned char buffer[8] = {};
        // The result counts items and not bytes: the four bytes in the file make two items of two
        // bytes, although four items were asked for.
        EXPECT_EQ(file->Read(buffer, 2, 4), 2u) << "whole items only";
        EXPECT_EQ(buffer[3], 4);
        // The file was opened for reading only, so nothing is written and the failure is
        // remembered.
        EXPECT_EQ(file->Write(buffer, 1, 1), 0u);
        EXPECT_TRUE(file->WriteFailed());
    }
    {
        // Opening with "wb" drops the old four bytes; otherwise 3 and 4 would still follow the new
        // "xy".
        std::unique_ptr<VexFile> file(files.Open(dir.WideFile("f").c_str(), "wb"));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->Write("xy", 1, 2), 2u);
        EXPECT_FALSE(file->WriteFailed());
    }
    EXPECT_EQ(ReadBytes(dir.File("f")), (Bytes{'x', 'y'}));

    // File names on disk are UTF-8 whatever the process locale is.
    const std::wstring spaced = dir.WideFile("na me ") + L"\u00e9\U0001F600.xml";
    std::unique_ptr<VexFile> created(files.Open(spaced.c_str(), "wb"));
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir.File("na me \u00e9\U0001F600.xml")));
    EXPECT_EQ(files.GetEntryKind(spaced.c_str()), EntryFile);
    // Each operation converts the names itself, so source and destination are both tried with the
    // accented letter and the character beyond 16 bits.
    EXPECT_TRUE(files.Copy(spaced.c_str(), (spaced + L"2").c_str(), false));
    EXPECT_TRUE(files.Rename((spaced + L"2").c_str(), (spaced + L"3").c_str()));
    EXPECT_TRUE(files.Delete((spaced + L"3").c_str()));
}

// The iterator must not be null, since it is used without a check. A folder that cannot be listed
// therefore has to give an iterator that is done at once.
std::vector<std::wstring> Listed(I_Iterator<Path>* it)
{
    IteratorPtr<Path> walk(it);
    std::vector<std::wstring> entries;
    for (; !walk->IsDone(); walk->Next())
        entries.push_back(walk->Current()->GetGivenPath());
    return entries;
}

TEST_F(FolderTest, ListingsAreSortedAndStarDotStarMatchesEveryName)
{
    for (const char* name : {"b.txt", "a.avi", "noext", ".hidden", "B.avi"})
        WriteBytes(dir.File(name), {0});
    std::filesystem::create_directory(dir.File("sub"));
    const std::wstring d = Wide(dir.Path());
    // Sorted by character code: the dot comes before capitals and capitals before small letters,
    // so B.avi precedes a.avi. Hidden files and the sub-folder belong to the listing.
    const std::vector<std::wstring> all = {d + L"/.hidden", d + L"/B.avi", d + L"/a.avi",
                                           d + L"/b.txt",   d + L"/noext", d + L"/sub"};
    // Three spellings of "everything": "*.*" also takes names without a dot, such as noext and
    // sub, and an empty pattern works like "*".
    EXPECT_EQ(Listed(files.List(d.c_str(), L"*.*")), all);
    EXPECT_EQ(Listed(files.List(d.c_str(), L"*")), all);
    EXPECT_EQ(Listed(files.List(d.c_str(), L"")), all);
    EXPECT_EQ(Listed(files.List(d.c_str(), L"*.avi")), (std::vector<std::wstring>{d + L"/B.avi", d + L"/a.avi"}));
    EXPECT_EQ(Listed(files.List(d.c_str(), L"?.txt")), (std::vector<std::wstring>{d + L"/b.txt"}));
    EXPECT_TRUE(Listed(files.List(dir.WideFile("missing").c_str(), L"*.*")).empty());
    EXPECT_TRUE(Listed(files.List(dir.WideFile("a.avi").c_str(), L"*.*")).empty()) << "a file is no folder";
}

TEST_F(FolderTest, EveryOperationResolvesAliases)
{
    Path::SetAlias(L"fstest", Wide(dir.Path()));
    // The second alias is defined through the first, so "fsmedia:clip.avi" takes two steps: to
    // "fstest:media/clip.avi" and then to the file under the temporary folder.
    Path::SetAlias(L"fsmedia", L"fstest:media");
    ASSERT_TRUE(files.CreateDir(L"fsmedia:"));
    EXPECT_EQ(files.GetEntryKind(dir.WideFile("media").c_str()), EntryFolder);
    {
        std::unique_ptr<VexFile> file(files.Open(L"fsmedia:clip.avi", "wb"));
        ASSERT_NE(file, nullptr);
    }
    EXPECT_EQ(files.GetEntryKind(L"fsmedia:clip.avi"), EntryFile);
    EXPECT_STREQ(files.GetFolder(L"fsmedia:clip.avi"), dir.WideFile("media").c_str());

    IteratorPtr<Path> it(files.List(L"fsmedia:", L"*.avi"));
    ASSERT_FALSE(it->IsDone());
    // The entry is the given folder, a slash and the file name, with the alias unresolved.
    // GetFullPath resolves it, as the next check shows.
    EXPECT_EQ(it->Current()->GetGivenPath(), L"fsmedia:/clip.avi") << "entries keep the folder as given";
    EXPECT_EQ(files.GetEntryKind(it->Current()->GetFullPath().c_str()), EntryFile);

    EXPECT_TRUE(files.Copy(L"fsmedia:clip.avi", L"fstest:copy.avi", false));
    EXPECT_TRUE(files.Rename(L"fstest:copy.avi", L"fstest:moved.avi"));
    EXPECT_TRUE(files.Delete(L"fstest:moved.avi"));
    // The copy was renamed and then deleted, so nothing matches. The clip.avi that remains in the
    // media sub-folder is not found, since a listing covers one level only.
    EXPECT_EQ(Listed(files.List(L"fstest:", L"*.avi")), std::vector<std::wstring>{});
}

} // namespace
