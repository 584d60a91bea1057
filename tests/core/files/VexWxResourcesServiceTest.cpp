// The resources service over archives that the tests write.
#include "tests/support/ResourceTestSupport.h"

#include "core/files/Dir.h"
#include "core/Trace.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/ScopedTrace.h"

#include <wx/log.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// The whole content of a stream of the service.
Bytes ReadStream(VexInputStream* stream)
{
    // The cast is unchecked, so the stream must be a VexWxInputStream. It must also know its
    // length, because the buffer is sized from GetLength before a byte is read.
    wxInputStream& in = static_cast<VexWxInputStream*>(stream)->GetStream();
    Bytes bytes(static_cast<std::size_t>(in.GetLength()));
    if (!bytes.empty())
        in.Read(bytes.data(), bytes.size());
    // A stream that yields fewer bytes than it declares gives a shorter result, so a comparison
    // with the expected bytes fails instead of running into the zeros the buffer started with.
    bytes.resize(in.LastRead());
    return bytes;
}

// A null stream and an empty entry both come back as no bytes, so a test that must tell them apart
// calls Open itself and checks the pointer. The unique_ptr takes over the stream that Open
// returns.
Bytes OpenBytes(VexResourcesService* service, const Path& path)
{
    std::unique_ptr<VexInputStream> stream(service->Open(path));
    return stream ? ReadStream(stream.get()) : Bytes{};
}

// Checks on the way that each listed path is marked as lying in the archive, so a listing that
// slipped to the disk fails even when its names are right.
std::vector<std::wstring> Names(const std::vector<Path>& paths)
{
    std::vector<std::wstring> names;
    for (const Path& p : paths) {
        EXPECT_TRUE(p.IsInArchive());
        names.push_back(p.GetGivenPath());
    }
    return names;
}

// Folders are entries of their own, with a trailing slash and no data. With them the list has
// eight entries, five of which start with "bitmaps/"; the counts in the tests below depend on
// this.
const std::vector<ZipItem> kSkin = {
    {"bitmaps/", {}},
    {"bitmaps/a.png", TextBytes("first a")},
    {"bitmaps/notes.txt", TextBytes("notes")},
    {"bitmaps/sub/", {}},
    {"bitmaps/sub/b.png", TextBytes("first b")},
    {"mappings.xml", TextBytes("<MAPPINGS />")},
    {"shared.txt", TextBytes("from the first archive")},
    {"empty.txt", {}},
};

// Names are compared exactly: "bitmaps" without its slash and "Bitmaps/a.png" with a capital are
// both missing, although close relatives of them exist. An entry without data still counts as a
// file.
TEST_F(ResourcesTest, EntryKindsOfArchiveNamesAreExact)
{
    AddArchive("resources.dat", kSkin);
    EXPECT_EQ(resources->GetEntryCount(), 8);
    struct Case {
        const wchar_t* name;
        EntryKind kind;
    };
    const Case cases[] = {
        {L"bitmaps/", EntryFolder}, {L"bitmaps", EntryMissing},       {L"bitmaps/a.png", EntryFile},
        {L"Bitmaps/a.png", EntryMissing}, {L"bitmaps/sub/", EntryFolder}, {L"empty.txt", EntryFile},
    };
    for (const Case& c : cases) {
        Path p(c.name);
        // The flag is set by hand, so the name is looked up in the archive exactly as written,
        // with no prefix to resolve.
        p.SetInArchive(true);
        EXPECT_EQ(resources->GetEntryKind(p), c.kind) << "entry " << p.GetGivenPath().size();
    }
}

// A path built with true as its second argument is a candidate for the archive: it stays there if
// an entry has the resolved name and otherwise falls back to the disk. The archive is therefore
// added before the paths are built.
TEST_F(ResourcesTest, ArchiveCandidatesStayInTheArchiveOnlyForEntriesItHolds)
{
    AddArchive("resources.dat", kSkin);
    WriteBytes(dir.File("disk-only.txt"), TextBytes("on disk"));

    Path inArchive(L"res:bitmaps/a.png", true);
    EXPECT_TRUE(inArchive.IsInArchive());
    EXPECT_EQ(inArchive.GetFullPath(), L"bitmaps/a.png");
    EXPECT_EQ(OpenBytes(resources, inArchive), TextBytes("first a"));

    Path onDisk(L"res:disk-only.txt", true);
    EXPECT_FALSE(onDisk.IsInArchive());
    EXPECT_EQ(OpenBytes(resources, onDisk), TextBytes("on disk"));

    // The prefix alone stands for the "bitmaps/" entry, so the path is a directory inside the
    // archive although no such folder was made on disk.
    Path folder(L"bitmap:", true);
    EXPECT_TRUE(folder.IsInArchive());
    EXPECT_TRUE(folder.IsDirectory());

    // Neither the archive nor the disk has this name. Open answers with null, which OpenBytes
    // would hide behind an empty result.
    EXPECT_EQ(resources->Open(Path(L"res:nowhere.txt", true)), nullptr);
}

TEST_F(ResourcesTest, AMissingArchiveLeavesEveryPathOnDisk)
{
    // The service is called directly because no archive is written here: adding a file that does
    // not exist must leave zero entries and let the later lookups go on.
    resources->AddArchive(Path(dir.WideFile("resources.dat")));
    EXPECT_EQ(resources->GetEntryCount(), 0);
    // The same relative name that an archive would hold is created on disk, so that
    // "res:bitmaps/a.png" has something to fall back to.
    std::filesystem::create_directories(dir.File("bitmaps"));
    WriteBytes(dir.File("bitmaps/a.png"), TextBytes("disk a"));
    Path p(L"res:bitmaps/a.png", true);
    EXPECT_FALSE(p.IsInArchive());
    EXPECT_EQ(OpenBytes(resources, p), TextBytes("disk a"));
    // Local names are files, never URLs: '#' and ':' are ordinary characters.
    WriteBytes(dir.File("odd#name:1.txt"), TextBytes("odd"));
    EXPECT_EQ(OpenBytes(resources, Path(dir.WideFile("odd#name:1.txt"))), TextBytes("odd"));
    EXPECT_EQ(resources->Open(Path(Wide(dir.Path()))), nullptr) << "a folder is no stream";
}

// Both archives hold shared.txt, and the one added first answers for it. The second still
// contributes extra.txt, so archives add up and are not replaced.
TEST_F(ResourcesTest, OpenReadsTheWholeEntryEachTimeAndTheFirstArchiveWins)
{
    AddArchive("resources.dat", kSkin);
    AddArchive("more.dat", {{"shared.txt", TextBytes("from the second")}, {"extra.txt", TextBytes("extra")}});

    Path shared(L"res:shared.txt", true);
    std::unique_ptr<VexInputStream> first(resources->Open(shared));
    ASSERT_NE(first, nullptr);
    // "from the first archive" has 22 characters, so the length is known before anything has been
    // read from the stream.
    EXPECT_EQ(static_cast<VexWxInputStream*>(first.get())->GetStream().GetLength(), 22);
    EXPECT_EQ(ReadStream(first.get()), TextBytes("from the first archive"));
    // The first stream is still open and already at its end. A second Open must start from the
    // beginning again, independent of it.
    EXPECT_EQ(OpenBytes(resources, shared), TextBytes("from the first archive")) << "read again";
    EXPECT_EQ(OpenBytes(resources, Path(L"res:extra.txt", true)), TextBytes("extra"));

    // An empty entry must give a stream of length 0, not null: null is kept for entries that
    // cannot be opened.
    std::unique_ptr<VexInputStream> empty(resources->Open(Path(L"res:empty.txt", true)));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(static_cast<VexWxInputStream*>(empty.get())->GetStream().GetLength(), 0);
}

// The pattern is matched against the whole entry name, slashes included. "*.png" therefore reaches
// bitmaps/sub/b.png, while "bitmaps/?.png" finds only bitmaps/a.png because "sub/b" is more than
// one character.
TEST_F(ResourcesTest, ListTakesAPlainPrefixAndMatchesWholeNames)
{
    AddArchive("resources.dat", kSkin);
    Path folder(L"bitmap:", true);
    EXPECT_EQ(Names(resources->List(folder, L"*.png")),
              (std::vector<std::wstring>{L"bitmaps/a.png", L"bitmaps/sub/b.png"}));
    // "*.*" matches names without a dot as well. The five are bitmaps/, a.png, notes.txt, sub/ and
    // sub/b.png.
    EXPECT_EQ(Names(resources->List(folder, L"*.*")).size(), 5u) << "the folder and its sub-folder too";
    EXPECT_EQ(Names(resources->List(folder, L"bitmaps/?.png")), (std::vector<std::wstring>{L"bitmaps/a.png"}));
    Path notInArchive(L"nothing/");
    notInArchive.SetInArchive(true);
    EXPECT_TRUE(resources->List(notInArchive, L"*").empty());

    // Dir must give the same answers when its folder lies in the archive. Each Read replaces the
    // previous result, so the search for "*.gif" brings the count from 2 back to 0.
    Dir listing(folder);
    EXPECT_EQ(listing.Read(L"*.png"), 2);
    EXPECT_EQ(listing.GetCount(), 2);
    EXPECT_TRUE(listing.GetFirst()->IsInArchive());
    EXPECT_EQ(listing.GetFirst()->GetGivenPath(), L"bitmaps/a.png");
    EXPECT_EQ(listing.Read(L"*.gif"), 0);
    EXPECT_EQ(listing.GetCount(), 0);
}

// The entries are packed out of order on purpose. The expected order goes by character code over
// the whole name: "Blur" comes before "blur" since capitals sort first, and "sub/a.xml" stands
// between "edge" and "warp". The two folder entries do not match "*.xml", which leaves five of
// seven.
TEST_F(ResourcesTest, AFolderInTheArchiveListsByNameWhateverThePackingOrder)
{
    AddArchive("resources.dat", {{"fx/", {}},
                                 {"fx/warp.xml", TextBytes("w")},
                                 {"fx/Blur.xml", TextBytes("b")},
                                 {"fx/blur.xml", TextBytes("b")},
                                 {"fx/sub/", {}},
                                 {"fx/sub/a.xml", TextBytes("a")},
                                 {"fx/edge.xml", TextBytes("e")}});
    Dir listing(Path(L"res:fx/", true));
    ASSERT_EQ(listing.Read(L"*.xml"), 5);
    std::vector<std::wstring> names;
    IteratorPtr<Path> it(listing.CreateIterator());
    for (; !it->IsDone(); it->Next())
        names.push_back(it->Current()->GetGivenPath());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"fx/Blur.xml", L"fx/blur.xml", L"fx/edge.xml", L"fx/sub/a.xml",
                                                L"fx/warp.xml"}));
}

TEST_F(ResourcesTest, ChildrenAndKindsOfArchivePaths)
{
    AddArchive("resources.dat", kSkin);
    // The folder exists on disk too, with a file that the archive lacks, so that a child can
    // resolve to either place.
    std::filesystem::create_directories(dir.File("bitmaps"));
    WriteBytes(dir.File("bitmaps/disk.png"), TextBytes("disk"));

    EXPECT_EQ(Path(L"bitmap:a.png", true).GetKind(), MediaPng);
    EXPECT_EQ(Path(L"bitmap:", true).GetKind(), MediaFolder);

    Path inArchive(L"bitmap:", true);
    EXPECT_TRUE(inArchive.AppendChild(L"a.png"));
    EXPECT_TRUE(inArchive.IsInArchive());
    EXPECT_EQ(inArchive.GetFullPath(), L"bitmaps/a.png");

    // Appending a child decides the place anew. The folder starts in the archive, but disk.png is
    // not an entry there, so the path moves to the disk and its full path becomes the one under
    // the test's folder.
    Path toDisk(L"bitmap:", true);
    EXPECT_TRUE(toDisk.AppendChild(L"disk.png"));
    EXPECT_FALSE(toDisk.IsInArchive()) << "the archive does not hold it";
    EXPECT_EQ(toDisk.GetFullPath(), dir.WideFile("bitmaps/disk.png"));
}

TEST_F(ResourcesTest, ReadTextDecodesWithinTheBytesOfTheEntry)
{
    // Two bytes of mark are followed by three little-endian units, so eight bytes must give three
    // characters. The big-endian entry has its zero bytes first and gives two.
    const Bytes utf16 = {0xFF, 0xFE, 'h', 0, 0xE9, 0, '!', 0};
    const Bytes utf16be = {0xFE, 0xFF, 0, 'o', 0, 'k'};
    AddArchive("resources.dat", {{"three.txt", TextBytes("abc")},
                                 {"wide.txt", utf16},
                                 {"big-endian.txt", utf16be},
                                 {"latin.txt", {'c', 0xE9}},
                                 {"empty.txt", {}}});
    struct Case {
        const wchar_t* name;
        std::wstring text;
    };
    const Case cases[] = {
        {L"res:three.txt", L"abc"},      {L"res:wide.txt", L"h\u00e9!"}, {L"res:big-endian.txt", L"ok"},
        {L"res:latin.txt", L"c\u00e9"}, {L"res:empty.txt", L""},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a length that was never written would show,
        // above all for the empty entry, where 0 is right.
        std::size_t length = 99;
        // The text comes back as an array that the caller owns, hence unique_ptr with []. It ends
        // with a zero, which the comparison through std::wstring relies on.
        std::unique_ptr<wchar_t[]> text(resources->ReadText(Path(c.name, true), &length));
        ASSERT_NE(text, nullptr) << c.text.size();
        EXPECT_EQ(std::wstring(text.get()), c.text);
        EXPECT_EQ(length, c.text.size());
    }
    // The length pointer may be null. A missing entry gives null, unlike the empty entry above,
    // which gives an empty text.
    EXPECT_EQ(resources->ReadText(Path(L"res:none.txt", true), nullptr), nullptr);

    // Files on disk go through the same decoding: three bytes of UTF-8 mark are dropped, and the
    // remaining three bytes make two characters.
    WriteBytes(dir.File("disk.txt"), {0xEF, 0xBB, 0xBF, 'u', 0xC3, 0xA9});
    std::unique_ptr<wchar_t[]> disk(resources->ReadText(Path(dir.WideFile("disk.txt")), nullptr));
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(std::wstring(disk.get()), L"u\u00e9");
}

// Effect, generator and mapping files are read through ReadText: one past
// 64 MiB is refused before its bytes are read.
TEST_F(ResourcesTest, ReadTextRefusesAFilePast64Megabytes)
{
    ScopedTrace trace;
    const std::string large = dir.File("large.xml");
    WriteBytes(large, TextBytes("<a/>"));
    // truncate grows the four-byte file to one byte over the limit, 64 * 1024 * 1024 + 1 =
    // 67108865, without writing that many bytes.
    ASSERT_EQ(::truncate(large.c_str(), VexWxResourcesService::kMaxTextBytes + 1), 0);
    EXPECT_EQ(resources->ReadText(Path(Wide(large)), nullptr), nullptr);
    // The whole list is compared, so the refusal must be logged exactly once and nothing else may
    // be logged with it.
    EXPECT_EQ(trace->LogLines(), std::vector<std::wstring>{L"Text file " + Wide(large) +
                                                           L" holds 67108865 bytes, more than the 67108864 that are read"});
}

// Marks the path as lying in the archive without asking whether the archive has the name.
// Path(name, true) would turn a missing entry into a disk path, and the message about a missing
// entry could not be reached.
Path InArchive(const wchar_t* name)
{
    Path path(name);
    path.SetInArchive(true);
    return path;
}

// A reader that takes the reason is told what is wrong with the file, and
// the service then logs nothing of its own: the reader reports it.
TEST_F(ResourcesTest, ReadTextTellsWhyItGivesNoText)
{
    ScopedTrace trace;
    AddArchive("resources.dat", kSkin);
    std::filesystem::create_directories(dir.File("folder"));
    const std::string large = dir.File("large.xml");
    WriteBytes(large, TextBytes("<a/>"));
    ASSERT_EQ(::truncate(large.c_str(), VexWxResourcesService::kMaxTextBytes + 1), 0);
    WriteBytes(dir.File("locked.xml"), TextBytes("<a/>"));
    ::chmod(dir.File("locked.xml").c_str(), 0);
    // Each case pairs a path with the exact reason expected. An empty reason means that the text
    // must be read.
    const struct {
        Path path;
        std::wstring why;
    } cases[] = {
        {Path(dir.WideFile("missing.xml")), L"the file does not exist"},
        {Path(dir.WideFile("folder")), L"it is a folder, not a file"},
        {Path(Wide(large)), L"the file holds 67108865 bytes, more than the 67108864 that are read"},
        {InArchive(L"bitmaps/none.png"), L"the resource archive holds no such entry"},
        // Root reads any file: the refusal is only seen under another user.
        {Path(dir.WideFile("locked.xml")), ::geteuid() == 0 ? L"" : L"the file cannot be opened: Permission denied"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path.GetFullPath()));
        // Fresh for each case, so a successful read must leave it empty and a reason from the case
        // before cannot leak in.
        std::wstring why;
        std::unique_ptr<wchar_t[]> text(resources->ReadText(c.path, nullptr, &why));
        EXPECT_EQ(text == nullptr, !c.why.empty());
        EXPECT_EQ(why, c.why);
    }
    EXPECT_EQ(trace->LogLines(), std::vector<std::wstring>{});
}

// Offsets of the central directory headers of a ZIP file.
std::vector<std::size_t> CentralHeaders(const Bytes& zip)
{
    // Looks for the four signature bytes at each offset. The data of an entry could contain them
    // by chance, so callers check the number of headers found before they patch one.
    std::vector<std::size_t> at;
    // Written as i + 4 <= size because size - 4 would wrap around for a file shorter than four
    // bytes.
    for (std::size_t i = 0; i + 4 <= zip.size(); ++i)
        if (zip[i] == 0x50 && zip[i + 1] == 0x4B && zip[i + 2] == 0x01 && zip[i + 3] == 0x02)
            at.push_back(i);
    return at;
}

TEST_F(ResourcesTest, ADamagedArchiveFailsCleanly)
{
    ScopedTrace trace;
    const std::vector<ZipItem> items = {{"a.txt", Bytes(3000, 'a')}, {"b.txt", Bytes(3000, 'b')}};

    // An entry that declares 2 GB is not read.
    WriteZip(dir.File("huge.dat"), items);
    Bytes huge = ReadBytes(dir.File("huge.dat"));
    const std::vector<std::size_t> headers = CentralHeaders(huge);
    ASSERT_EQ(headers.size(), 2u);
    // The field is little-endian, so the bytes FF FF FF 7F declare 0x7FFFFFFF, one byte less than
    // 2 GiB.
    for (int i = 0; i < 4; ++i)
        huge[headers[0] + 24 + i] = i == 3 ? 0x7F : 0xFF; // uncompressed size of a.txt
    WriteBytes(dir.File("huge.dat"), huge);
    resources->AddArchive(Path(dir.WideFile("huge.dat")));
    EXPECT_EQ(resources->Open(Path(L"res:a.txt", true)), nullptr);
    ASSERT_FALSE(trace->LogLines().empty());
    EXPECT_NE(trace->LogLines().back().find(L"a.txt"), std::wstring::npos);
    // Only the header of a.txt was changed, so its neighbour in the same archive must still read
    // in full.
    EXPECT_EQ(OpenBytes(resources, Path(L"res:b.txt", true)), Bytes(3000, 'b'));

    // A damaged byte inside a.txt's data: a.txt fails, b.txt still reads.
    Bytes noise(3000);
    // A fixed seed gives the same bytes on each run. The product wraps modulo 2^32 and the top
    // byte is kept: the first step from 7 gives 3429651764, whose top byte is 204.
    unsigned seed = 7;
    for (unsigned char& b : noise)
        b = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 24);
    WriteZip(dir.File("damaged.dat"), {{"a.txt", noise}, {"b.txt", Bytes(3000, 'b')}});
    Bytes damaged = ReadBytes(dir.File("damaged.dat"));
    damaged[1500] ^= 0x5A;
    WriteBytes(dir.File("damaged.dat"), damaged);
    // A new service forgets huge.dat. Otherwise that archive, added first, would go on answering
    // for a.txt and b.txt. The fixture's pointer is changed along with it so that later calls
    // reach the new service.
    VexResourcesService::Install(resources = new VexWxResourcesService);
    resources->AddArchive(Path(dir.WideFile("damaged.dat")));
    // The index is intact, so both entries are counted; the damage shows only when the data of
    // a.txt is read.
    EXPECT_EQ(resources->GetEntryCount(), 2);
    {
        wxLogNull quiet; // the stream's own checksum complaint
        EXPECT_EQ(resources->Open(Path(L"res:a.txt", true)), nullptr);
        EXPECT_EQ(resources->ReadText(Path(L"res:a.txt", true), nullptr), nullptr);
    }
    EXPECT_EQ(OpenBytes(resources, Path(L"res:b.txt", true)), Bytes(3000, 'b'));

    // Cut short: the index is lost, so nothing is found and nothing is read.
    WriteZip(dir.File("cut.dat"), items);
    const Bytes whole = ReadBytes(dir.File("cut.dat"));
    // Each cut removes the end of the file, where a ZIP keeps its index. The end record takes 22
    // bytes when it has no comment, so even the mildest cut, 30 bytes, removes it and part of the
    // index.
    for (std::size_t keep : {whole.size() / 2, whole.size() - 30, std::size_t{10}}) {
        WriteBytes(dir.File("cut.dat"), Bytes(whole.begin(), whole.begin() + static_cast<long>(keep)));
        VexResourcesService::Install(resources = new VexWxResourcesService);
        wxLogNull quiet;
        resources->AddArchive(Path(dir.WideFile("cut.dat")));
        EXPECT_EQ(resources->Open(Path(L"res:a.txt", true)), nullptr) << "kept " << keep;
        // Without an index the name is not found, so the path falls back to the disk instead of
        // pointing at an entry that cannot be read.
        EXPECT_FALSE(Path(L"res:b.txt", true).IsInArchive());
    }
}

// The toolkit's complaint about a damaged archive names no file and would
// come up as a box of its own: it is logged with the archive's name instead,
// and kept for the program to show.
TEST_F(ResourcesTest, ADamagedArchiveIsLoggedByNameWithTheToolkitsWordsAndNothingElseHearsThem)
{
    ScopedTrace trace;
    CapturingLog common; // what reaches the toolkit's common log target
    const std::vector<ZipItem> items = {{"a.txt", Bytes(3000, 'a')}, {"b.txt", Bytes(3000, 'b')}};
    WriteZip(dir.File("whole.dat"), items);
    const Bytes whole = ReadBytes(dir.File("whole.dat"));
    Bytes noise(4000);
    unsigned seed = 84;
    for (unsigned char& b : noise)
        b = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 24);
    const struct {
        const char* name;
        // The first half still begins like a ZIP file but has lost its index, while the random
        // bytes have no structure at all. Both must lead to the same report.
        Bytes bytes;
    } cases[] = {{"random bytes", noise}, {"the first half", Bytes(whole.begin(), whole.begin() + whole.size() / 2)}};
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        WriteBytes(dir.File("resources.dat"), damaged.bytes);
        // Each case starts with a new service, so the problem read below belongs to this archive
        // and not to the case before.
        VexResourcesService::Install(resources = new VexWxResourcesService);
        resources->AddArchive(Path(dir.WideFile("resources.dat")));
        const std::wstring problem = resources->GetArchiveProblem();
        // rfind with position 0 can only match at the very start, so this checks how the message
        // begins. The toolkit's own words follow in the brackets and are checked next.
        EXPECT_EQ(problem.rfind(L"The resource archive " + dir.WideFile("resources.dat") + L" is damaged (", 0), 0u)
            << wxString(problem);
        EXPECT_NE(problem.find(L"invalid zip file"), std::wstring::npos) << wxString(problem);
        EXPECT_TRUE(trace->Has(L"Error: " + problem));
        EXPECT_EQ(common.messages.size(), 0u) << common.Text();
    }
    // The counterpart: an intact archive reports no problem. The error logged afterwards must
    // reach the common target, which shows that AddArchive diverts messages only while it runs.
    VexResourcesService::Install(resources = new VexWxResourcesService);
    resources->AddArchive(Path(dir.WideFile("whole.dat")));
    EXPECT_EQ(resources->GetArchiveProblem(), L"");
    EXPECT_EQ(resources->GetEntryCount(), 2);
    wxLogError("after the archive");
    EXPECT_EQ(common.messages.size(), 1u) << "the common target is back";
}

// The process's peak resident memory in kB since the last ResetPeakMemory.
long PeakMemoryKb()
{
    // The line reads like "VmHWM:  5120 kB". Skipping the six characters of the label leaves the
    // number, and stol passes over the blanks before it and stops at the unit.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    // No such line or no such file. The caller asserts a positive value, so the test fails there
    // instead of comparing meaningless numbers.
    return -1;
}

void ResetPeakMemory()
{
    // On Linux, writing 5 here sets the peak back to the memory now in use. The temporary stream
    // is closed at the end of the statement, so the value has been written before the peak is read
    // again.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The header claims 250 MiB for an entry of 100 bytes. Memory must grow with the data that really
// arrives: allocating the claimed size and filling it would raise the peak far beyond the 16 MiB
// allowed here.
TEST_F(ResourcesTest, ADeclaredSizeCostsNothingUntilTheDataArrives)
{
    ScopedTrace trace;
    WriteZip(dir.File("claims.dat"), {{"small.txt", Bytes(100, 's')}});
    Bytes zip = ReadBytes(dir.File("claims.dat"));
    const std::vector<std::size_t> headers = CentralHeaders(zip);
    ASSERT_EQ(headers.size(), 1u);
    const std::uint32_t claimed = 250u * 1024 * 1024; // under the cap
    // Writes the size with its lowest byte first: 250 MiB is 0x0FA00000, stored as 00 00 A0 0F.
    for (int i = 0; i < 4; ++i)
        zip[headers[0] + 24 + i] = static_cast<unsigned char>(claimed >> (8 * i));
    WriteBytes(dir.File("claims.dat"), zip);
    resources->AddArchive(Path(dir.WideFile("claims.dat")));

    // Reset after the archive is written and added, so that the memory used for the preparation
    // does not count.
    ResetPeakMemory();
    const long before = PeakMemoryKb();
    ASSERT_GT(before, 0);
    {
        wxLogNull quiet;
        EXPECT_EQ(resources->Open(Path(L"res:small.txt", true)), nullptr);
        EXPECT_EQ(resources->ReadText(Path(L"res:small.txt", true), nullptr), nullptr);
    }
    EXPECT_LT(PeakMemoryKb() - before, 16 * 1024) << "kB more at the peak";
    ASSERT_FALSE(trace->LogLines().empty());
    EXPECT_NE(trace->LogLines().back().find(L"could not be read"), std::wstring::npos);
}

TEST_F(ResourcesTest, ImagesDecodeFromTheArchiveByTheirExtension)
{
    // named.jpg holds PNG data on purpose, and broken.png is plain text under a picture's name.
    AddArchive("resources.dat", {{"bitmaps/", {}},
                                 {"bitmaps/dot.png", PngBytes(3, 2)},
                                 {"bitmaps/named.jpg", PngBytes(4, 4)},
                                 {"bitmaps/broken.png", TextBytes("not a picture")}});
    std::unique_ptr<wxImage> image(resources->LoadImage(Path(L"bitmap:dot.png", true), wxBITMAP_TYPE_PNG));
    ASSERT_NE(image, nullptr);
    // Width and height differ, so exchanging them would be noticed.
    EXPECT_EQ(image->GetWidth(), 3);
    EXPECT_EQ(image->GetHeight(), 2);
    EXPECT_EQ(image->GetRed(1, 1), 200);

    // Any type: every handler may try, whatever the name says.
    std::unique_ptr<wxImage> any(resources->LoadImage(Path(L"bitmap:named.jpg", true),
                                                      VexWxResourcesService::kAnyImageType));
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->GetWidth(), 4);

    wxLogNull quiet; // the handler's own complaint about the broken picture
    EXPECT_EQ(resources->LoadImage(Path(L"bitmap:broken.png", true), VexWxResourcesService::kAnyImageType), nullptr);
    EXPECT_EQ(resources->LoadImage(Path(L"bitmap:missing.png", true), wxBITMAP_TYPE_PNG), nullptr);
}

} // namespace
