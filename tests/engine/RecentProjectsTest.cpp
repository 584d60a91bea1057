// The recent-projects list in the settings store, and project loads on their
// own thread: the loading flag, the result, and the list they change.
#include "EngineFixture.h"

#include "core/xml/XmlDocument.h"
#include "engine/project/LoadProjectCommand.h"
#include "sources/PictureLimits.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Exercises the list of recent projects and the command that loads a project on its own thread and
// then updates that list. The list lives in a singleton and is written to the settings under two
// keys, the entries and the version they belong to. Whether a load is running or cancelled is
// asked of the command class, not of one command, so a flag left up by one load would be seen by
// the next. Most load tests destroy the project, start the command, wait for its end and then read
// the cells, the log and the list. A probe in the file and a thread runner that holds back its
// thread look at moments inside a load.
struct RecentProjectsTest : EngineFixture {
    static MRUList* List() { return MRUList::GetInstance(); }
    // The order is oldest first unless asked otherwise, so the entry added last is at the back.
    static std::vector<std::wstring> Entries(bool newestFirst = false)
    {
        std::vector<std::wstring> entries;
        IteratorPtr<std::wstring> it(List()->CreateIterator(newestFirst));
        for (; !it->IsDone(); it->Next())
            entries.push_back(*it->Current());
        return entries;
    }
    static std::wstring Stored(const wchar_t* key)
    {
        std::wstring value;
        // A key that is absent reads as (none), which keeps it apart from a key stored with an
        // empty text.
        return SetupData::GetInstance()->GetString(key, value) ? value : L"(none)";
    }
    // Runs the command on its own thread and waits, with a bound, for it to end.
    static void RunToTheEnd(LoadProjectCommand& command)
    {
        ASSERT_TRUE(command.Start());
        // The steady clock is not moved by changes of the system time. After 20 seconds the wait
        // gives up, so a load that hangs becomes a failure and not a test run that never ends.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!command.HasFinished() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(command.HasFinished()) << "the load did not end";
    }
};

// A part of the project file that notes whether a load is under way.
class LoadingProbe : public Persistent {
public:
    // The name passed to the base is the element this part answers to, so it must match the PROBE
    // element in the test's file. The probe has to exist before the load begins.
    LoadingProbe() : Persistent(L"PROBE") {}
    void Save(XmlElement*) override {}
    // Runs in the middle of the load, on its thread, and samples the flag at that moment. From
    // outside, the test could look too early or too late.
    void Load(const Path&, const XmlElement*) override { sawLoading = LoadProjectCommand::IsLoading(); }
    bool sawLoading = false;
};

TEST_F(RecentProjectsTest, TheFiveNewestStayNewestLast)
{
    // Six paths for five places: F pushes out A, the oldest.
    for (const wchar_t* path : {L"A", L"B", L"C", L"D", L"E", L"F"})
        List()->Add(path);
    EXPECT_EQ(Entries(), (std::vector<std::wstring>{L"B", L"C", L"D", L"E", L"F"}));
    // A path already listed moves to the newest end and is not entered twice, so the count stays
    // at five.
    List()->Add(L"C");
    EXPECT_EQ(Entries(), (std::vector<std::wstring>{L"B", L"D", L"E", L"F", L"C"}));
    EXPECT_EQ(Entries(true), (std::vector<std::wstring>{L"C", L"F", L"E", L"D", L"B"}));
    // The lower-case c is a new path, since C does not equal it. It makes a sixth entry, so B, the
    // oldest, drops out, and the removal that follows finds nothing left to take away.
    List()->Add(L"c");
    List()->Remove(L"B");
    EXPECT_EQ(Entries(), (std::vector<std::wstring>{L"D", L"E", L"F", L"C", L"c"})) << "paths compare exactly";
}

// The path given may be one of the list's own entries, which the removal
// frees while the path is still compared and pushed.
TEST_F(RecentProjectsTest, AnEntryOfTheListCanBeGivenAsThePath)
{
    // The repeated x is possible in a stored list, though adding paths one by one would not
    // produce it.
    SetupData::GetInstance()->SetString(L"MRULIST", L"x|y|x|z");
    // Without a version beside it, the stored list would be ignored and there would be no first
    // entry to remove.
    SetupData::GetInstance()->SetString(L"APPVERSION", L"1.5");
    List()->Load();
    List()->Remove(*List()->GetFirst());
    EXPECT_EQ(Entries(), (std::vector<std::wstring>{L"y", L"z"})) << "every equal entry goes";
    // The argument refers to y inside the list. Adding it takes that entry out and puts an equal
    // one at the end, so z, y is right only if the text outlives the removal.
    List()->Add(*List()->GetFirst());
    EXPECT_EQ(Entries(), (std::vector<std::wstring>{L"z", L"y"}));
}

TEST_F(RecentProjectsTest, TheStoredListIsTakenOnlyWithItsVersion)
{
    struct Case {
        const wchar_t* list;    // null: no entry
        const wchar_t* version; // null: no entry
        std::vector<std::wstring> entries;
        const wchar_t* saved;
    };
    // Empty parts between bars are dropped, and of seven entries the five newest stay. Equal
    // entries from the store are both kept. An older version is accepted, but the save always
    // writes 1.5, and a list without any version is replaced by an empty one.
    const Case cases[] = {
        {L"a|b||c", L"1.4", {L"a", L"b", L"c"}, L"a|b|c"},
        {L"a|b||c", nullptr, {}, L""},
        {nullptr, L"1.5", {}, L""},
        {L"", L"1.5", {}, L""},
        {L"1|2|3|4|5|6|7", L"1.5", {L"3", L"4", L"5", L"6", L"7"}, L"3|4|5|6|7"},
        {L"x|x|", L"1.5", {L"x", L"x"}, L"x|x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list ? std::string(c.list, c.list + wcslen(c.list)) : "no list");
        // Clears the list, the settings in memory and the settings file. Otherwise a null in the
        // table, which sets nothing, would find the entry of the case before.
        DeleteSingleton<MRUList>();
        DeleteSingleton<SetupData>();
        std::filesystem::remove(dir.File("prefs/Pavo_settings.xml"));
        if (c.list)
            SetupData::GetInstance()->SetString(L"MRULIST", c.list);
        if (c.version)
            SetupData::GetInstance()->SetString(L"APPVERSION", c.version);
        List()->Load();
        EXPECT_EQ(Entries(), c.entries);
        List()->Save();
        EXPECT_EQ(Stored(L"MRULIST"), c.saved);
        EXPECT_EQ(Stored(L"APPVERSION"), L"1.5");
    }
}

TEST_F(RecentProjectsTest, AFileThatNoLongerLoadsLeavesTheList)
{
    const std::wstring missing = Wide(dir.File("gone.pavo"));
    List()->Add(L"/shows/a.pavo");
    // The missing file stands between two others, so the check below also sees that its neighbours
    // keep their places.
    List()->Add(missing);
    List()->Add(L"/shows/b.pavo");
    Project::DestroyInstance();

    // The braces matter: with round brackets, this line would declare a function that takes a Path
    // named missing.
    LoadProjectCommand command{Path(missing)};
    RunToTheEnd(command);
    EXPECT_FALSE(command.GetResult());
    EXPECT_NE(command.GetLoadError(), L"");
    EXPECT_FALSE(LoadProjectCommand::IsLoading());
    EXPECT_EQ(Entries(), (std::vector<std::wstring>{L"/shows/a.pavo", L"/shows/b.pavo"}));
    // Both lines are written for a load that fails, too.
    EXPECT_TRUE(trace->Has(L"Starting to load"));
    EXPECT_TRUE(trace->Has(L"Loading done"));
}

// A cell whose visual or effect did not load stays empty on screen: the log
// names the project, the cell, what it holds and what is wrong with it.
TEST_F(RecentProjectsTest, ALoadLogsEveryCellWhoseMediaDidNotLoad)
{
    std::filesystem::create_directories(dir.File("show/clips"));
    MakeFile("show/notes.xyz");
    MakeFile("show/huge.xyz");
    // Opening a named pipe to read waits until somebody writes to it. A load that opened this one
    // would hang until the wait in RunToTheEnd gives up.
    ASSERT_EQ(mkfifo(dir.File("show/pipe.png").c_str(), 0600), 0);
    // The link names itself, so following it never arrives at a file.
    std::filesystem::create_symlink("loop.png", dir.File("show/loop.png"));
    const std::wstring show = Wide(dir.File("show"));
    const std::wstring loop = show + L"/loop.png";
    const std::wstring gone = show + L"/gone.png", clips = show + L"/clips", notes = show + L"/notes.xyz";
    const std::wstring pipe = show + L"/pipe.png", huge = show + L"/huge.xyz";
    // What the loaders found wrong with the picture.
    const std::wstring tooLarge = L"the picture is 20000 x 20000 pixels, larger than the 8192 a side taken until a graphics card is measured";
    // The file is no real picture. The refusal is noted by hand under its path, as a loader would
    // do, and must then be logged in place of the general reason that notes.xyz gets.
    NotePictureRefusal(huge, tooLarge);
    {
        XmlDocument document;
        document.Parse((L"<PAVO><PROJECT><BANK><CELL><Source PATH=\"" + gone + L"\" /></CELL><CELL><Source PATH=\"" +
                        clips + L"\" /></CELL></BANK><BANK><CELL><Source PATH=\"" + notes +
                        L"\" /><Effect NAME=\"No Such Effect\" /></CELL><CELL><Source PATH=\"" + pipe +
                        L"\" /></CELL><CELL><Source PATH=\"" + huge + L"\" /></CELL><CELL><Source PATH=\"" + loop +
                        L"\" /></CELL></BANK></PROJECT></PAVO>")
                           .c_str());
        ASSERT_TRUE(document.SaveFile((show + L"/set.pavo").c_str()));
    }
    Project::DestroyInstance();
    LoadProjectCommand command{Path(show + L"/set.pavo")};
    RunToTheEnd(command);
    // The load counts as a success although none of the six cells received its visual.
    ASSERT_TRUE(command.GetResult());
    const std::wstring project = L"Project " + show + L"/set.pavo: ";
    // Cells are named bank:cell, both counted from 0. Six cells give seven lines, because cell 1:0
    // fails twice, once for its visual and once for its effect. Each line must be there exactly
    // once.
    for (const std::wstring& line : {
             project + L"cell 0:0: cannot load the visual '" + gone + L"': the file does not exist",
             project + L"cell 0:1: cannot load the visual '" + clips +
                 L"': the folder holds nothing that can be played",
             project + L"cell 1:0: cannot load the visual '" + notes +
                 L"': no loader can read the file: it is empty, damaged or of a kind not played",
             project + L"cell 1:0: the effect 'No Such Effect' is not in the effect library",
             project + L"cell 1:1: cannot load the visual '" + pipe +
                 L"': it is not a regular file (a device or a named pipe): nothing is read from it",
             project + L"cell 1:2: cannot load the visual '" + huge + L"': " + tooLarge,
             project + L"cell 1:3: cannot load the visual '" + loop +
                 L"': it is a symbolic link that loops: nothing is read from it",
         })
        EXPECT_EQ(trace->CountTagged(L"log: " + line), 1) << testing::PrintToString(line) << "\n"
                                                          << testing::PrintToString(trace->LogLines());
}

// A project holds sixteen banks of nine cells: what a file holds past them
// is not read, and the log says once how much.
TEST_F(RecentProjectsTest, CellsAndBanksPastTheProjectsOwnAreCountedOnce)
{
    std::wstring banks;
    // The surplus is two banks, 16 and 17, and two cells in each of banks 0 and 1, so 2 and 4 are
    // the numbers to be logged. The surplus banks hold nine cells, which keeps the two counts
    // apart.
    for (int bank = 0; bank < 18; ++bank) {
        banks += L"<BANK>";
        // Each cell's text is its own position in the file, so a cell read into the wrong place
        // would give itself away.
        for (int cell = 0; cell < (bank < 2 ? 11 : 9); ++cell)
            banks += L"<CELL><Params TEXT=\"" + std::to_wstring(bank) + L":" + std::to_wstring(cell) + L"\" /></CELL>";
        banks += L"</BANK>";
    }
    {
        XmlDocument document;
        document.Parse((L"<PAVO><PROJECT>" + banks + L"</PROJECT></PAVO>").c_str());
        ASSERT_TRUE(document.SaveFile(Wide(dir.File("large.pavo")).c_str()));
    }
    Project::DestroyInstance();
    LoadProjectCommand command{Path(Wide(dir.File("large.pavo")))};
    RunToTheEnd(command);
    ASSERT_TRUE(command.GetResult());
    // The last cell that fits, and the last one of an overfull bank: both must hold their own
    // element and not one from the surplus.
    EXPECT_EQ(BankAt(15)->GetCell(8)->GetParams().text, L"15:8");
    EXPECT_EQ(BankAt(0)->GetCell(8)->GetParams().text, L"0:8");
    const std::wstring project = L"Project " + Wide(dir.File("large.pavo")) + L": ";
    EXPECT_EQ(trace->CountTagged(L"log: " + project + L"2 banks past the sixteenth are not read: a project holds 16 banks"),
              1)
        << testing::PrintToString(trace->LogLines());
    EXPECT_EQ(trace->CountTagged(L"log: " + project +
                                 L"4 cells past the ninth of their bank are not read: a bank holds 9 cells"),
              1);
}

TEST_F(RecentProjectsTest, ALoadFillsAFreshProjectUnderTheLoadingFlag)
{
    {
        XmlDocument document;
        document.Parse(L"<PAVO><PROBE /><PROJECT><BANK><CELL><Params TEXT=\"loaded\" /></CELL></BANK></PROJECT></PAVO>");
        ASSERT_TRUE(document.SaveFile(Wide(dir.File("show.pavo")).c_str()));
    }
    Project::DestroyInstance();
    // Made before the command starts, so that the load finds it when it comes to the PROBE
    // element.
    LoadingProbe probe;
    LoadProjectCommand command{Path(Wide(dir.File("show.pavo")))};
    RunToTheEnd(command);
    EXPECT_TRUE(command.GetResult());
    EXPECT_EQ(command.GetLoadError(), L"");
    EXPECT_TRUE(probe.sawLoading);
    EXPECT_FALSE(LoadProjectCommand::IsLoading());
    EXPECT_EQ(BankAt(0)->GetCell(0)->GetParams().text, L"loaded") << "the command makes the project it fills";
    // A load that succeeds enters its file into the list without any call from the test.
    EXPECT_EQ(Entries(), (std::vector<std::wstring>{Wide(dir.File("show.pavo"))}));
}

// Keeps the thread it is given, to run when the test says: the moment
// between Start and the load's first step, held open.
class HeldRunner : public SysThreadExecuter {
public:
    // The thread is noted even when it is refused. The result becomes that of Start, so the test
    // can play a system that gives no thread.
    bool Execute(SysThread* thread) override
    {
        held = thread;
        return !refuse;
    }
    SysThread* held = nullptr;
    bool refuse = false;
};

// The caller destroys the project before it starts the load: from Start on,
// nothing else may make one, though the load's thread has not begun yet.
TEST_F(RecentProjectsTest, TheLoadingFlagIsUpFromStartUntilTheLoadEnds)
{
    auto* runner = new HeldRunner;
    SysThreadExecuter::Install(runner);
    Project::DestroyInstance();
    LoadProjectCommand command{Path(Wide(dir.File("gone.pavo")))};
    ASSERT_TRUE(command.Start());
    EXPECT_TRUE(LoadProjectCommand::IsLoading());
    ASSERT_EQ(runner->held, &command);
    // Runs the load on the test's own thread and returns when it is over, so there is nothing to
    // wait for.
    runner->held->ThreadMain();
    EXPECT_TRUE(command.HasFinished());
    EXPECT_FALSE(LoadProjectCommand::IsLoading());

    // With no thread to run it, the load never reaches the end that lowers the flag, so Start has
    // to lower it itself.
    runner->refuse = true;
    LoadProjectCommand refused{Path(Wide(dir.File("gone.pavo")))};
    EXPECT_FALSE(refused.Start());
    EXPECT_FALSE(LoadProjectCommand::IsLoading()) << "a load that never runs holds nothing back";
    // Puts the real runner back for the tests that follow. The held one is not used after this.
    SysThreadExecuter::Install(new WXWSysThreadExecuter);
}

// A load cancelled before its first cell (the window closing) opens no
// visual, fails as cancelled and leaves the recent list alone.
TEST_F(RecentProjectsTest, ACancelledLoadReadsNoMoreCellsAndLeavesTheList)
{
    const std::wstring file = Wide(dir.File("show.pavo"));
    {
        XmlDocument document;
        document.Parse(L"<PAVO><PROJECT><BANK><CELL><Params TEXT=\"loaded\" /></CELL></BANK></PROJECT></PAVO>");
        ASSERT_TRUE(document.SaveFile(file.c_str()));
    }
    List()->Add(L"/shows/a.pavo");
    auto* runner = new HeldRunner;
    SysThreadExecuter::Install(runner);
    Project::DestroyInstance();
    LoadProjectCommand command{Path(file)};
    ASSERT_TRUE(command.Start());
    // The request comes after Start and before the thread's first step, a moment that the held
    // runner makes certain.
    command.Cancel();
    EXPECT_TRUE(LoadProjectCommand::IsCancelled());
    ASSERT_EQ(runner->held, &command);
    runner->held->ThreadMain();
    // The second load below needs a real thread, since RunToTheEnd waits for one.
    SysThreadExecuter::Install(new WXWSysThreadExecuter);

    EXPECT_FALSE(command.GetResult());
    EXPECT_EQ(command.GetLoadError(), L"the load was cancelled");
    EXPECT_FALSE(LoadProjectCommand::IsCancelled()) << "only while the load runs";
    EXPECT_NE(BankAt(0)->GetCell(0)->GetParams().text, L"loaded");
    // A cancelled load neither enters its file nor removes anything, unlike a load that fails
    // because its file is gone.
    EXPECT_EQ(Entries(), (std::vector<std::wstring>{L"/shows/a.pavo"}));

    // The next load is not cancelled by the last one's request.
    LoadProjectCommand again{Path(file)};
    RunToTheEnd(again);
    EXPECT_TRUE(again.GetResult());
    EXPECT_EQ(BankAt(0)->GetCell(0)->GetParams().text, L"loaded");
}

} // namespace
