// Project files: the layout of a saved project, round trips through a moved
// folder, old files with foreign paths and missing media, the elements a
// reader meets in the wild, and a save that cannot replace its file.
#include "EngineFixture.h"

#include "core/Memory.h"
#include "core/text/WideFormat.h"
#include "core/xml/XmlDocument.h"
#include "sources/dshow/DSMovieLoader.h"
#include "sources/ffmpeg/FFMPEGMovieLoader.h"
#include "sources/quicktime/QTMovieLoader.h"
#include "sources/vfw/VFWMovieLoader.h"
#include "tests/support/RenameRefusingFileSystem.h"
#include "tests/support/TestMedia.h"

#include <functional>

namespace {

// Puts clips and settings into the cells of the engine's project, sends them through the
// persistency service, and compares what comes back with what went in. Tests either save from live
// cells or write a project by hand, then load it and ask the cells for their visual, their text or
// the path they miss. The project and the visual library are singletons, and the load helper
// replaces both, so a pointer taken from a cell before a load must not be used after it. Two
// derived fixtures run the same helpers on another file system and with the program's own movie
// loaders.
struct ProjectFileTest : EngineFixture {
    // The name is relative to the test's temporary folder. Tests that save into a subfolder make
    // sure it exists first, by creating it or by placing media in it.
    bool Save(const std::string& file)
    {
        Path path(Wide(dir.File(file)));
        return PersistencyService::GetInstance()->Save(path);
    }
    // Loads into a fresh project, as a project load does, with the library
    // emptied so that every visual is opened again.
    bool Load(const std::string& file)
    {
        Project::DestroyInstance();
        DeleteSingleton<VisualLibrary>();
        // The service is given nothing but a path, so the project it is to fill is made before the
        // call. Nothing of the old project can then pass for something loaded.
        Project::GetInstance();
        Path path(Wide(dir.File(file)));
        return PersistencyService::GetInstance()->Load(path);
    }
    // Parses the text and lets the XML library write it, so it must be well formed: a parse error
    // fails the test here and no file is written. An ASSERT returns from this helper alone, and
    // the calling test goes on to its own checks.
    void WriteText(const std::string& file, const std::wstring& text)
    {
        const std::filesystem::path path = dir.File(file);
        std::filesystem::create_directories(path.parent_path());
        XmlDocument document;
        document.Parse(text.c_str());
        ASSERT_FALSE(document.Error()) << document.ErrorDesc();
        ASSERT_TRUE(document.SaveFile(Wide(path.string()).c_str()));
    }
    static Pavo::Cell* CellAt(int bank, int cell) { return BankAt(bank)->GetCell(cell); }
    // Gives an empty text for a cell without a visual, so a cell that stayed empty can be compared
    // like any other and no null is followed.
    static std::wstring VisualPath(int bank, int cell)
    {
        VisualSource* visual = CellAt(bank, cell)->GetVisual();
        return visual ? visual->GetPath().GetFullPath() : L"";
    }
    // Builds count cells whose texts are numbered from 0: three cells with the prefix d read d0,
    // d1 and d2. The number tells a check which element of the file ended up in which cell.
    static std::wstring CellsText(int count, const wchar_t* prefix)
    {
        std::wstring cells;
        for (int i = 0; i < count; ++i)
            cells += FormatWideString(L"<CELL><Params TEXT=\"%ls%d\" /></CELL>", prefix, i);
        return cells;
    }
};

TEST_F(ProjectFileTest, SixteenBanksOfStillsUnderBinRoundTrip)
{
    std::vector<std::wstring> files;
    for (int b = 0; b < Project::kBankCount; ++b) {
        for (int c = 0; c < Bank::kCellCount; ++c) {
            // The cast keeps the letter a character, since 'A' + c is an int. Cells 0 to 8 become
            // Clip A to Clip I, which makes 144 distinct files over the sixteen banks.
            const std::string name = "bin/Media/Bank " + std::to_string(b) + "/Clip " + char('A' + c) + ".PNG";
            files.push_back(MakeFile(name));
            CellAt(b, c)->SetVisual(LoadVisual(files.back()));
        }
    }
    // All media of this test lie under bin, so nothing else has made the folder the project is
    // saved into.
    std::filesystem::create_directories(dir.File("show"));
    ASSERT_TRUE(Save("show/set.pavo"));

    // Reads the file with the XML classes alone, so the layout is checked apart from the loader. A
    // mistake made alike in saving and loading would pass the round trip below but not this part.
    XmlDocument document(Wide(dir.File("show/set.pavo")));
    ASSERT_TRUE(document.LoadFile());
    const XmlElement* root = document.FirstChildElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->ValueText(), L"PAVO");
    EXPECT_EQ(std::wstring(root->Attribute(L"PATH")), Wide(dir.File("show/set.pavo")));
    EXPECT_STREQ(root->Attribute(L"VERSION"), L"1.5");
    const XmlElement* project = root->FirstChildElement();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->ValueText(), L"PROJECT");
    EXPECT_EQ(project->NextSiblingElement(), nullptr);
    int banks = 0;
    for (const XmlElement* bank = project->FirstChildElement(L"BANK"); bank; bank = bank->NextSiblingElement(L"BANK")) {
        int cells = 0;
        for (const XmlElement* cell = bank->FirstChildElement(L"CELL"); cell; cell = cell->NextSiblingElement(L"CELL"))
            ++cells;
        EXPECT_EQ(cells, 9);
        ++banks;
    }
    EXPECT_EQ(banks, 16);
    // A file under the bin folder is stored with the prefix bin: and the rest of its path. What
    // was made as bin/Media/Bank 0/Clip A.PNG is therefore written without the absolute folder in
    // front.
    EXPECT_STREQ(project->FirstChildElement()->FirstChildElement()->FirstChildElement(L"Source")->Attribute(L"PATH"),
                 L"bin:Media/Bank 0/Clip A.PNG");

    // The bytes are kept before the load because the second save goes to the same name. If they
    // are equal at the end, the load brought back everything the save writes, in the same order.
    const Bytes saved = ReadBytes(dir.File("show/set.pavo"));
    ASSERT_TRUE(Load("show/set.pavo"));
    // The files were pushed bank by bank, so cell c of bank b is at b * 9 + c: bank 2, cell 3 is
    // entry 21.
    for (int b = 0; b < Project::kBankCount; ++b)
        for (int c = 0; c < Bank::kCellCount; ++c)
            EXPECT_EQ(VisualPath(b, c), files[b * 9 + c]) << b << "/" << c;
    EXPECT_EQ(Project::GetInstance()->GetDeckBank(0).Get(), BankAt(0));
    EXPECT_EQ(Project::GetInstance()->GetDeckBank(1).Get(), BankAt(1));
    ASSERT_TRUE(Save("show/set.pavo"));
    EXPECT_EQ(ReadBytes(dir.File("show/set.pavo")), saved);
}

TEST_F(ProjectFileTest, AFolderMovedWithItsProjectFindsItsMedia)
{
    // One file lies in a subfolder and one right beside the project, the two positions the loader
    // has to carry over to the new folder.
    CellAt(3, 4)->SetVisual(LoadVisual(MakeFile("show/media/a.png")));
    CellAt(3, 5)->SetVisual(LoadVisual(MakeFile("show/b.png")));
    ASSERT_TRUE(Save("show/set.pavo"));
    // The rename takes media and project along together and leaves nothing at the old place. The
    // file was written while it lay in show, so a visual can be found only by its position
    // relative to the project file.
    std::filesystem::rename(dir.File("show"), dir.File("moved"));

    ASSERT_TRUE(Load("moved/set.pavo"));
    EXPECT_EQ(VisualPath(3, 4), Wide(dir.File("moved/media/a.png")));
    EXPECT_EQ(VisualPath(3, 5), Wide(dir.File("moved/b.png")));
}

TEST_F(ProjectFileTest, AnOldFileWithForeignPathsFindsMediaBesideIt)
{
    MakeFile("show/media/a.png");
    MakeFile("show/b.png");
    // The root says the project once lay in C:/Shows. A source below that folder keeps its
    // remainder, so C:/Shows/media/a.png is found as media/a.png in the folder the file lies in
    // now. The third source shares no folder with the root and has no counterpart here.
    WriteText("show/set1.pavo", L"<PAVO PATH=\"C:/Shows/set1.pavo\" VERSION=\"1.4\"><PROJECT><BANK>"
                                L"<CELL><Source PATH=\"C:/Shows/media/a.png\" /></CELL>"
                                L"<CELL><Source PATH=\"C:/Shows/b.png\" /></CELL>"
                                L"<CELL><Source PATH=\"D:/Elsewhere/c.png\" /></CELL>"
                                L"</BANK></PROJECT></PAVO>");
    ASSERT_TRUE(Load("show/set1.pavo"));
    EXPECT_EQ(VisualPath(0, 0), Wide(dir.File("show/media/a.png")));
    EXPECT_EQ(VisualPath(0, 1), Wide(dir.File("show/b.png")));
    EXPECT_EQ(VisualPath(0, 2), L"");
    // The cell keeps the path exactly as the file had it. Without it, the next save would have
    // nothing to write for this cell.
    EXPECT_EQ(CellAt(0, 2)->GetMissingSourcePath(), L"D:/Elsewhere/c.png");
}

// Paths beyond ASCII are compared as wide texts: no locale conversion of
// them can fail the load (the standard library's throws on them).
TEST_F(ProjectFileTest, MissingMediaNamedBeyondAsciiLeaveTheirCellsEmpty)
{
    MakeFile("show/b.png");
    // The first two sources exist nowhere, while the third has a counterpart beside the file. It
    // comes last, so it also shows that the load goes on after the two failures, and that a folder
    // with an accent is still recognised as the project's old one.
    WriteText("show/set1.pavo", L"<PAVO PATH=\"C:/Caf\u00e9/set1.pavo\" VERSION=\"1.5\"><PROJECT><BANK>"
                                L"<CELL><Source PATH=\"C:/Caf\u00e9/N\u00fcrnberg.png\" /></CELL>"
                                L"<CELL><Source PATH=\"/nowhere/\U0001F600/./x.png\" /></CELL>"
                                L"<CELL><Source PATH=\"C:/Caf\u00e9/b.png\" /></CELL>"
                                L"</BANK></PROJECT></PAVO>");
    ASSERT_TRUE(Load("show/set1.pavo"));
    EXPECT_EQ(VisualPath(0, 0), L"");
    EXPECT_EQ(CellAt(0, 0)->GetMissingSourcePath(), L"C:/Caf\u00e9/N\u00fcrnberg.png");
    EXPECT_EQ(VisualPath(0, 1), L"");
    // The dot segment is still there: a missing path is kept as written and not normalised.
    EXPECT_EQ(CellAt(0, 1)->GetMissingSourcePath(), L"/nowhere/\U0001F600/./x.png");
    EXPECT_EQ(VisualPath(0, 2), Wide(dir.File("show/b.png")));
}

TEST_F(ProjectFileTest, AProjectWhoseMediaWereRemovedLosesNothingWhenSavedAgain)
{
    const std::wstring movie = MakeFile("show/media/take.avi");
    CellAt(0, 0)->SetVisual(LoadVisual(movie));
    // The flag is set on the visual itself, and after the load there is no visual to ask for it.
    // The cell has to hold what the file said about it until the next save.
    CellAt(0, 0)->GetVisual()->SetInterlaced(true);
    CellAt(0, 0)->SetEffect(effect);
    // A second clip under bin covers the path stored with the bin: prefix as well, in the last
    // cell of another bank.
    CellAt(7, 8)->SetVisual(LoadVisual(MakeFile("bin/Loops/x.png")));
    ASSERT_TRUE(Save("show/set.pavo"));
    const Bytes saved = ReadBytes(dir.File("show/set.pavo"));

    std::filesystem::remove_all(dir.File("show/media"));
    std::filesystem::remove_all(dir.File("bin/Loops"));
    ASSERT_TRUE(Load("show/set.pavo"));
    EXPECT_EQ(CellAt(0, 0)->GetVisual(), nullptr);
    EXPECT_EQ(CellAt(7, 8)->GetVisual(), nullptr);
    ASSERT_TRUE(Save("show/set.pavo"));
    // Equal bytes mean that the paths, the interlaced flag and the effect all passed through a
    // project in which neither visual could be opened.
    EXPECT_EQ(ReadBytes(dir.File("show/set.pavo")), saved);
}

TEST_F(ProjectFileTest, ReadersTakeWhatTheyFindElementByElement)
{
    MakeFile("show/media/a.png");
    // The check runs after a load that succeeded. For texts that must be refused it is an empty
    // function, and the reason and the log line are tested instead.
    struct Case {
        const char* what;
        std::wstring text; // the file, or raw bytes when not XML
        bool loads;
        std::function<void()> check;
    };
    const std::wstring bankOf12 = L"<BANK>" + CellsText(12, L"c") + L"</BANK>";
    const std::wstring bankOf3 = L"<BANK>" + CellsText(3, L"d") + L"</BANK>";
    std::wstring banksOf20, banksOf10;
    // The banks from 0 to 9 go to one text and those from 10 to 19 to the other. The line after
    // the loop puts the first ten in front, so the long project runs from b0 to b19 and its bank
    // 15 must read b15.
    for (int b = 0; b < 20; ++b)
        (b < 10 ? banksOf10 : banksOf20) += FormatWideString(L"<BANK><CELL><Params TEXT=\"b%d\" /></CELL></BANK>", b);
    banksOf20 = banksOf10 + banksOf20;
    // Every case loads into a fresh project, whose cells hold the text Pavo. A cell that still
    // reads Pavo was not touched by the file.
    const Case cases[] = {
        {"a bank of 12 cells reads the first 9", L"<PAVO><PROJECT>" + bankOf12 + bankOf3 + L"</PROJECT></PAVO>", true,
         [] {
             EXPECT_EQ(CellAt(0, 8)->GetParams().text, L"c8");
             EXPECT_EQ(CellAt(1, 2)->GetParams().text, L"d2") << "the next bank is the next element";
             EXPECT_EQ(CellAt(1, 3)->GetParams().text, L"Pavo") << "cells 3 to 8 keep what they held";
         }},
        {"a project of 20 banks fills 16", L"<PAVO><PROJECT>" + banksOf20 + L"</PROJECT></PAVO>", true,
         [] { EXPECT_EQ(CellAt(15, 0)->GetParams().text, L"b15"); }},
        {"a project of 10 banks leaves 10 to 15 empty", L"<PAVO><PROJECT>" + banksOf10 + L"</PROJECT></PAVO>", true,
         [] {
             EXPECT_EQ(CellAt(9, 0)->GetParams().text, L"b9");
             EXPECT_EQ(CellAt(10, 0)->GetParams().text, L"Pavo");
         }},
        {"an element before PROJECT", L"<PAVO><OTHER><BANK/></OTHER><PROJECT>" + bankOf3 + L"</PROJECT></PAVO>", true,
         [] { EXPECT_EQ(CellAt(0, 0)->GetParams().text, L"d0"); }},
        {"no PATH: the stored path is looked for beside the file",
         L"<PAVO><PROJECT><BANK><CELL><Source PATH=\"media/a.png\" /></CELL></BANK></PROJECT></PAVO>", true,
         [this] { EXPECT_EQ(VisualPath(0, 0), Wide(dir.File("show/media/a.png"))); }},
        {"not XML", L"this is < not a project", false, [] {}},
        {"no PAVO root", L"<PAVO_Bank><BANK/></PAVO_Bank>", false, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // WriteText insists on well-formed XML, so the text that is not XML goes to disk as raw
        // bytes. The one with a wrong root is well formed and can be written the usual way, though
        // its load must fail too.
        if (c.loads || c.text[0] == L'<')
            WriteText("show/case.pavo", c.text);
        else
            WriteBytes(dir.File("show/case.pavo"), Bytes(c.text.begin(), c.text.end()));
        // The trace gathers lines from all cases, and a failure logged by an earlier one would
        // satisfy the prefix check of a later one.
        trace->Clear();
        EXPECT_EQ(Load("show/case.pavo"), c.loads);
        const std::wstring& reason = PersistencyService::GetInstance()->GetLoadError();
        if (c.loads) {
            EXPECT_EQ(reason, L"");
            c.check();
        } else {
            EXPECT_NE(reason, L"");
            EXPECT_TRUE(trace->HasPrefix(L"Could not load the project " + Wide(dir.File("show/case.pavo")) + L": "));
        }
    }
}

// The reason a project did not load, as the log and the artist's message
// give it: a damaged file is not called empty.
TEST_F(ProjectFileTest, AProjectThatDoesNotLoadSaysWhatIsWrongWithIt)
{
    // This sentence starts with a space because it is appended to the parser's own message. It is
    // expected for files that hold bytes but no element, white space included. The file of no
    // bytes gets the parser's message alone.
    const std::wstring notXml =
        L" The file is not empty but holds no XML element: it is not an XML file, or it is damaged.";
    // The cut element shows how the position counts: the seven characters end in x, which stands
    // at column 7 of row 1.
    const struct {
        const char* what;
        Bytes bytes;
        std::wstring reason;
    } cases[] = {
        {"random bytes", {0x9C, 0x11, 0xE3, 0x00, 0x3C, 0x7F, 0xA0, 0x05}, L"Error document empty." + notXml},
        {"words", {'a', ' ', 'p', 'r', 'o', 'j', 'e', 'c', 't'}, L"Error document empty." + notXml},
        {"white space", {' ', '\n', '\t'}, L"Error document empty." + notXml},
        {"an empty file", {}, L"Error document empty."},
        {"a cut element", {'<', 'P', 'A', 'V', 'O', ' ', 'x'}, L"Error reading Attributes. at row 1, column 7"},
    };
    std::filesystem::create_directories(dir.File("show"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir.File("show/case.pavo"), c.bytes);
        trace->Clear();
        EXPECT_FALSE(Load("show/case.pavo"));
        EXPECT_EQ(PersistencyService::GetInstance()->GetLoadError(), c.reason);
        EXPECT_TRUE(trace->Has(L"Could not load the project " + Wide(dir.File("show/case.pavo")) + L": " + c.reason));
    }
}

TEST_F(ProjectFileTest, ADamagedProjectNamedBeyondAsciiIsNamedAndSaysWhy)
{
    std::filesystem::create_directories(dir.File("show"));
    // The name is given in UTF-8 bytes to the disk and as a wide text to the loader. Spelling the
    // wide one out by hand, without converting the same bytes, makes the two independent of each
    // other.
    WriteBytes(dir.File("show/Caf\xC3\xA9.pavo"), {'a', ' ', 's', 'e', 't'});
    const std::wstring file = Wide(dir.File("show")) + L"/Caf\u00e9.pavo";
    // Done by hand as in the Load helper, which takes a narrow name and would convert it. The
    // library need not be emptied, since no visual is opened here.
    Project::DestroyInstance();
    Project::GetInstance();
    Path path(file);
    EXPECT_FALSE(PersistencyService::GetInstance()->Load(path));
    const std::wstring& reason = PersistencyService::GetInstance()->GetLoadError();
    // The wide text goes through PrintToString because a narrow stream cannot print it.
    EXPECT_NE(reason.find(L"it is not an XML file"), std::wstring::npos) << testing::PrintToString(reason);
    EXPECT_TRUE(trace->HasPrefix(L"Could not load the project " + file + L": "));
}

struct RefusedSaveTest : ProjectFileTest {
    // Takes the place of the fixture's own choice, so tests on this fixture save through this file
    // system from their set-up on.
    SysFileSystem* MakeFileSystem() override { return new RenameRefusingFileSystem; }
};

TEST_F(RefusedSaveTest, ASaveThatCannotReplaceTheFileSaysSoAndKeepsIt)
{
    // These bytes are compared and never loaded, so they need not be a project. They differ from
    // anything a save writes, which makes a partly replaced file show up.
    const Bytes old = {0xFF, 0xFE, '<', 0, '/', 0, '>', 0};
    WriteBytes(dir.File("set.pavo"), old);
    CellAt(0, 0)->GetParams().text = L"changed";
    EXPECT_FALSE(Save("set.pavo"));
    EXPECT_EQ(ReadBytes(dir.File("set.pavo")), old);
    // The folders bin, prefs and res come from the fixture. A temporary file left by the failed
    // save would appear as a fifth name.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bin", "prefs", "res", "set.pavo"})) << "nothing is left beside it";
}

} // namespace

namespace {

// Cut movies in a project: each back end tries each file once, whatever
// went wrong with it, and no other spelling of its path is tried.
struct CutMoviesProjectTest : ProjectFileTest {
    void SetUp() override
    {
        // The base comes first, because it sets up the services that are replaced below.
        ProjectFileTest::SetUp();
        Memory::Install(new WXWMemory);
        // The program's movie loaders, in its order, instead of the fake one.
        DeleteSingleton<VisualSourceService>();
        VisualSourceService::GetInstance();
        // The pointers are dropped on purpose: a loader enters itself into the service as it is
        // made, and the order of these four lines is the order they stand in there.
        new FFMPEGMovieLoader;
        new DSMovieLoader;
        new QTMovieLoader;
        new VFWMovieLoader;
    }
    // Undoes the set-up backwards: the service goes while the memory service is still installed,
    // and the base takes down the rest.
    void TearDown() override
    {
        DeleteSingleton<VisualSourceService>();
        Memory::Uninstall();
        ProjectFileTest::TearDown();
    }
    int Lines(const std::wstring& prefix) const
    {
        int count = 0;
        // Searching backwards from position 0 can match nowhere but at the start, so a line counts
        // when it begins with the prefix, whatever file name or number follows.
        for (const std::wstring& line : trace->Lines())
            count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }
};

TEST_F(CutMoviesProjectTest, NineCutMoviesAreEachTriedOnceByEachBackEnd)
{
    const std::string whole = TestMedia::Make("project-cut.avi", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=10",
                                                                  "-frames:v", "20", "-c:v", "mpeg4"});
    ASSERT_FALSE(whole.empty());
    const Bytes bytes = ReadBytes(whole);
    // Ensures that the cut at 1024 bytes stays inside the file and really takes something away.
    ASSERT_GT(bytes.size(), 1024u);
    std::filesystem::create_directories(dir.File("show"));
    std::wstring cells;
    for (int i = 0; i < 9; ++i) {
        const std::string name = "show/cut" + std::to_string(i) + ".avi";
        WriteBytes(dir.File(name), Bytes(bytes.begin(), bytes.begin() + 1024));
        cells += L"<CELL><Source PATH=\"" + Wide(dir.File(name)) + L"\" /></CELL>";
    }
    WriteText("show/set.pavo", L"<PAVO PATH=\"" + Wide(dir.File("show/set.pavo")) +
                                   L"\" VERSION=\"1.5\"><PROJECT><BANK>" + cells + L"</BANK></PROJECT></PAVO>");
    // Lines from the set-up must not enter the counts below.
    trace->Clear();
    ASSERT_TRUE(Load("show/set.pavo"));
    // The load as a whole succeeds, yet each of the nine cells is empty and remembers the file it
    // could not open.
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(VisualPath(0, i), L"");
        EXPECT_EQ(CellAt(0, i)->GetMissingSourcePath(), Wide(dir.File("show/cut" + std::to_string(i) + ".avi")));
    }
    // One open by each back end a file: the playback graph connects once,
    // in the first format, since a file it cannot read gives it nothing in
    // any other, and it says so at once rather than when its limit has run
    // out (a demuxer's failure that decodebin keeps to itself ends it too).
    EXPECT_EQ(Lines(L"Trying to load visual"), 9);
    EXPECT_EQ(Lines(L"Initializing DirectShow (file"), 9);
    EXPECT_EQ(Lines(L"Connecting Graph"), 9);
    EXPECT_EQ(Lines(L"DirectShow: the playback graph did not preroll in time"), 0);
}

} // namespace
