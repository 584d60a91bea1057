// The main window's project file: the save prompt and its saves, the
// recent-project menu items, and projects opened at start-up, whole or
// refused.
#include "tests/ui/MainWindowFixture.h"

#include "core/files/SysFileSystem.h"
#include "engine/project/Bank.h"
#include "engine/EngineAdapter.h"
#include "engine/project/MRUList.h"
#include "engine/project/Project.h"
#include "core/files/WXWSysFileSystem.h"
#include "tests/support/RenameRefusingFileSystem.h"
#include "ui/PVApplication.h"
#include "sources/VisualSource.h"
#include "engine/Cell.h"
#include "effects/Effect.h"
#include "ui/cells/VexCell.h"
#include "ui/controls/VexStaticBitmap.h"

#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Drives the main window through saving, opening and refusing projects, with scripted dialogs
// answering in place of a user. Answers must be queued before the call or tick that opens the
// dialog; afterwards the tests compare the title, project path, recent list and the dialogs shown.
// A load is first pending, begins on a tick and then runs as a long command, so tests tick until
// neither is left. FileMenu turns the first menu into text, and RecentItems cuts out of it the
// stretch that the recent entries fill.
struct MainWindowProject : MainWindowFixture {
    // The first menu's items as "id label", separators as "-".
    std::vector<std::string> FileMenu() const
    {
        std::vector<std::string> items;
        wxMenu* menu = frame->GetMenuBar()->GetMenu(0);
        for (std::size_t i = 0; i < menu->GetMenuItemCount(); ++i) {
            wxMenuItem* item = menu->FindItemByPosition(i);
            // GetItemLabel keeps ampersands, so the doubled one of an escaped path stays visible
            // to the tests.
            items.push_back(item->IsSeparator() ? std::string("-")
                                                : std::to_string(item->GetId()) + " " +
                                                      item->GetItemLabel().utf8_string());
        }
        return items;
    }
    // Between the item after "ID_PREFERENCE_MENU" and "ID_QUIT".
    std::vector<std::string> RecentItems() const
    {
        std::vector<std::string> all = FileMenu();
        // The trailing space closes the number; without it id 12 would also match an item with id
        // 123.
        const std::string preferences = std::to_string(XRCID("ID_PREFERENCE_MENU")) + " ";
        const std::string quit = std::to_string(XRCID("ID_QUIT")) + " ";
        std::size_t from = 0, to = all.size();
        for (std::size_t i = 0; i < all.size(); ++i) {
            // Skips the preferences item and the layout's own item after it. With preferences at 3
            // and quit at 11, entries 5 to 10 are returned: five projects and the separator.
            if (all[i].rfind(preferences, 0) == 0)
                from = i + 2;
            if (all[i].rfind(quit, 0) == 0)
                to = i;
        }
        // With quit straight after preferences, at 4 and 3, from is 5 and to is 4; a range built
        // from those would be invalid, so the result is empty.
        return from <= to ? std::vector<std::string>(all.begin() + from, all.begin() + to)
                          : std::vector<std::string>{};
    }
};

} // namespace

TEST_F(MainWindowProject, ConfirmSaveAsksOnlyForAModifiedProjectAndSavesWhereTheUserSays)
{
    StartUp();
    EXPECT_TRUE(frame->ConfirmSave()) << "nothing to save, nothing asked";
    EXPECT_TRUE(Dialogs().GetShown().empty());

    const std::wstring chosen = Wide(File("show"));
    // The cases share one window and must run in this order: the fourth gives the project the path
    // that the fifth saves to without a file dialog.
    const struct {
        const char* name;
        std::vector<int> buttons;
        // Empty means that no file dialog is expected, and a dash one that the user cancels.
        std::wstring file; // answers the file dialog when asked
        bool result;
        std::wstring path; // the project's afterwards
    } cases[] = {
        {"Cancel", {wxCANCEL}, L"", false, L""},
        {"No", {wxNO}, L"", true, L""},
        {"Yes, the file dialog cancelled", {wxYES}, L"-", false, L""},
        {"Yes without a path", {wxYES}, chosen, true, chosen + L".pavo"},
        {"Yes with a path", {wxYES}, L"", true, chosen + L".pavo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Modify();
        const std::size_t shownBefore = Dialogs().GetShown().size();
        for (int button : c.buttons)
            Dialogs().AnswerMessage(button);
        if (!c.file.empty())
            Dialogs().AnswerFile(c.file == L"-" ? wxString() : wxString(c.file));
        EXPECT_EQ(frame->ConfirmSave(), c.result);
        ASSERT_GT(Dialogs().GetShown().size(), shownBefore);
        const ScriptedDialogs::Shown& prompt = Dialogs().GetShown()[shownBefore];
        EXPECT_EQ(prompt.message, "Your current set has not been saved. Do you want to save it before continuing ?");
        EXPECT_EQ(prompt.caption, "Pavo");
        EXPECT_EQ(prompt.style, wxYES_NO | wxCANCEL | wxICON_QUESTION);
        EXPECT_EQ(frame->GetProjectPath(), c.path);
        // Catches a dialog that was expected but did not open, since its answer would be left
        // over.
        EXPECT_EQ(Dialogs().Pending(), 0u);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(File("show.pavo")));
    EXPECT_EQ(frame->GetTitle(), "show.pavo - Sorvex Pavo 1.5");
    EXPECT_EQ(RecentProjects().front(), chosen + L".pavo");
    // Entry 3 is the first file dialog: the first three prompts are 0, 1 and 2, and the third case
    // then asks for a file.
    EXPECT_EQ(Dialogs().GetShown()[3].wildcard, "Pavo files (*.pavo)|*.pavo");
}

TEST_F(MainWindowProject, AFailedSaveKeepsPathAndRecentListAndSaysNo)
{
    StartUp();
    Modify();
    // The file system is replaced while no render thread can use it.
    EngineAdapter::GetInstance()->Stop();
    SysFileSystem::Install(new RenameRefusingFileSystem);
    const std::vector<std::wstring> recent = RecentProjects();
    // Answers are taken in the order of the dialogs: the save prompt, the file dialog, then the
    // failure message, which is entry 2 below.
    Dialogs().AnswerMessage(wxYES);
    Dialogs().AnswerFile(Wide(File("refused.pavo")));
    Dialogs().AnswerMessage(wxOK);
    EXPECT_FALSE(frame->ConfirmSave());
    ASSERT_EQ(Dialogs().GetShown().size(), 3u);
    EXPECT_NE(Dialogs().GetShown()[2].message.Find(wxString::FromUTF8(File("refused.pavo"))), wxNOT_FOUND);
    EXPECT_TRUE(frame->GetProjectPath().empty());
    EXPECT_EQ(RecentProjects(), recent);
    EXPECT_EQ(frame->GetTitle(), "Untitled - Sorvex Pavo 1.5");
    // Puts back a file system that can rename before TearDown and later tests use it.
    SysFileSystem::Install(new WXWSysFileSystem);
}

TEST_F(MainWindowProject, AnOldPvoProjectIsSavedAsANewPavoFile)
{
    std::filesystem::copy_file(RunFolder() + "/Demo/Demo.pavo", File("old.pvo"));
    StartUp({L"pavo", Wide(File("old.pvo"))});
    // Both are needed: a load is first pending and becomes a long command on a tick, so a test for
    // the command alone could end before the load begins.
    ASSERT_TRUE(TickUntil([&] { return !frame->IsLoadPending() && !frame->GetLongCommand(); }));
    EXPECT_EQ(frame->GetProjectPath(), Wide(File("old.pvo")));
    const auto before = std::filesystem::last_write_time(File("old.pvo"));

    Modify();
    Dialogs().AnswerMessage(wxYES);
    // The project has a path, yet the old suffix brings up the file dialog; the bare name new
    // comes back as new.pavo.
    Dialogs().AnswerFile(Wide(File("new")));
    EXPECT_TRUE(frame->ConfirmSave());
    EXPECT_EQ(frame->GetProjectPath(), Wide(File("new.pavo")));
    EXPECT_TRUE(std::filesystem::is_regular_file(File("new.pavo")));
    EXPECT_EQ(std::filesystem::last_write_time(File("old.pvo")), before);
}

TEST_F(MainWindowProject, TheRecentMenuListsFiveProjectsNewestFirstBetweenPreferencesAndQuit)
{
    StartUp();
    MRUList* recent = MRUList::GetInstance();
    // Seven projects go in with the one below, but the menu takes five, so one and two drop out.
    for (const char* name : {"one", "two", "three", "four", "five", "six"})
        recent->Add(Wide(File(std::string(name) + ".pavo")));
    recent->Add(L"/shows/rock&roll.pavo");
    frame->BuildRecentFilesMenu();
    const std::vector<std::string> once = FileMenu();
    frame->BuildRecentFilesMenu();
    frame->BuildRecentFilesMenu();
    EXPECT_EQ(FileMenu(), once) << "a rebuild changes nothing";

    // Ids count from 10 and labels from 1. The ampersand is doubled in the label, where a single
    // one would mark a shortcut letter, but GetRecentPath returns it single.
    const std::vector<std::string> wanted = {
        "10 1. /shows/rock&&roll.pavo",          "11 2. " + File("six.pavo"), "12 3. " + File("five.pavo"),
        "13 4. " + File("four.pavo"), "14 5. " + File("three.pavo"), "-",
    };
    EXPECT_EQ(RecentItems(), wanted);
    EXPECT_EQ(frame->GetRecentPath(10), L"/shows/rock&roll.pavo");
    EXPECT_EQ(frame->GetRecentPath(14), Wide(File("three.pavo")));
    EXPECT_EQ(frame->GetRecentPath(15), L"");

    // The layout's own item after the preferences stays; without projects
    // no separator is left.
    std::vector<std::string> all = FileMenu();
    const std::string preferences = std::to_string(XRCID("ID_PREFERENCE_MENU")) + " ";
    const auto at = std::find_if(all.begin(), all.end(), [&](const std::string& item) {
        return item.rfind(preferences, 0) == 0;
    });
    ASSERT_NE(at, all.end());
    ASSERT_NE(at + 1, all.end());
    // Copied because all is replaced below, which would leave at dangling.
    const std::string layoutItem = *(at + 1);
    while (recent->GetCount() > 0)
        recent->Remove(*recent->GetFirst());
    frame->BuildRecentFilesMenu();
    EXPECT_TRUE(RecentItems().empty());
    all = FileMenu();
    EXPECT_NE(std::find(all.begin(), all.end(), layoutItem), all.end());
}

TEST_F(MainWindowProject, AStartFileLoadsOnTheFirstTickAndItsEndStartsTheEngine)
{
    StartUp({L"pavo", DemoProject()});
    EXPECT_TRUE(Dialogs().GetShown().empty());
    EngineAdapter* engine = EngineAdapter::GetInstance();
    EXPECT_EQ(engine->GetState(), EngineStateStopped);
    EXPECT_TRUE(frame->IsLoadPending());

    // One tick begins the load and disables the window, which is enabled again once the long
    // command is gone.
    Tick();
    EXPECT_NE(frame->GetLongCommand(), nullptr);
    EXPECT_FALSE(frame->IsEnabled());
    ASSERT_TRUE(TickUntil([&] { return !frame->GetLongCommand(); }));
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }));
    EXPECT_EQ(frame->GetTitle(), "Demo.pavo - Sorvex Pavo 1.5");
    EXPECT_EQ(frame->GetRecentPath(10), DemoProject());

    // Every cell that the file gives a source has its visual, the movie
    // among them as deck A's seventh cell.
    int sources = 0;
    {
        std::ifstream in(RunFolder() + "/Demo/Demo.pavo", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string text;
        // The file is read as UTF-16 with the low byte first, after a two-byte mark: 41 00 becomes
        // A, and a unit with a non-zero high byte becomes a question mark. The bound i + 1 ignores
        // a lone last byte.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += bytes[i + 1] == 0 ? bytes[i] : '?';
        // The space keeps longer tag names out of the count, and ++at moves past the match so that
        // find does not return it again.
        for (std::size_t at = 0; (at = text.find("<Source ", at)) != std::string::npos; ++at)
            ++sources;
    }
    int filled = 0;
    IteratorPtr<Bank> banks(Project::GetInstance()->CreateIterator());
    for (; !banks->IsDone(); banks->Next())
        for (int i = 0; i < Bank::kCellCount; ++i)
            if (banks->Current()->GetCell(i)->GetVisual())
                ++filled;
    // An unread file would give 0 sources, which an empty project would match.
    EXPECT_GT(sources, 0);
    EXPECT_EQ(filled, sources);
    VisualSource* movie = Window<VexCell>("ID_DECKA_CELL7")->GetCell()->GetVisual();
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->GetKind(), VisualKindMovie);
}

TEST_F(MainWindowProject, ARelativeStartFileIsTakenWholeSoItsRecentEntryReopensFromAnyWorkingFolder)
{
    const std::filesystem::path before = std::filesystem::current_path();
    // A failed assertion returns early, so the working folder, which the whole process shares, is
    // restored by a destructor.
    struct BackHome {
        std::filesystem::path folder;
        ~BackHome() { std::filesystem::current_path(folder); }
    } backHome{before};
    const std::wstring demo =
        std::filesystem::path(RunFolder() + "/Demo/Demo.pavo").lexically_normal().wstring();
    // As "make run" starts it, from the folder above, with a detour.
    std::filesystem::current_path(RunFolder());
    StartUp({L"pavo", L"Demo/../Demo/Demo.pavo"});
    // The path is made absolute and free of the detour before the first tick, so the folder change
    // below cannot alter what is loaded.
    EXPECT_EQ(frame->GetPendingProjectPath(), demo);
    // A file dialog moves the working folder before the load has begun.
    std::filesystem::current_path(dir.Path());
    ASSERT_TRUE(TickUntil([&] { return !frame->IsLoadPending() && !frame->GetLongCommand(); }));
    EXPECT_EQ(frame->GetRecentPath(10), demo);
    EXPECT_EQ(frame->GetTitle(), "Demo.pavo - Sorvex Pavo 1.5");

    // The entry as the File menu sends it, from yet another folder.
    std::filesystem::create_directories(dir.Path() + "/elsewhere");
    std::filesystem::current_path(dir.Path() + "/elsewhere");
    wxCommandEvent recent(wxEVT_MENU, MyFrame::kFirstRecentId);
    recent.SetEventObject(frame);
    frame->ProcessWindowEvent(recent);
    // If nothing were pending, the wait below would end at once and the project already open would
    // pass the checks.
    ASSERT_TRUE(frame->IsLoadPending());
    EXPECT_EQ(frame->GetPendingProjectPath(), demo);
    ASSERT_TRUE(TickUntil([&] { return !frame->IsLoadPending() && !frame->GetLongCommand(); }));
    EXPECT_TRUE(Dialogs().GetShown().empty()) << "no load failure was reported";
    EXPECT_EQ(frame->GetRecentPath(10), demo);
    EXPECT_EQ(frame->GetRecentPath(11), L"") << "one entry, kept";
    VexCell* movieCell = Window<VexCell>("ID_DECKA_CELL7");
    ASSERT_NE(movieCell, nullptr);
    EXPECT_NE(movieCell->GetCell()->GetVisual(), nullptr);
}

TEST_F(MainWindowProject, AProjectThatIsNotXmlIsReportedAndLeavesAnUntitledProject)
{
    std::ofstream(File("broken.pavo")) << "this is no project";
    StartUp({L"pavo", Wide(File("broken.pavo"))});
    // Opened once before, when it still loaded.
    MRUList::GetInstance()->Add(Wide(File("broken.pavo")));
    Dialogs().AnswerMessage(wxOK);
    ASSERT_TRUE(TickUntil([&] { return !frame->IsLoadPending() && !frame->GetLongCommand(); }));
    ASSERT_EQ(Dialogs().GetShown().size(), 1u);
    EXPECT_NE(Dialogs().GetShown()[0].message.Find(wxString::FromUTF8(File("broken.pavo"))), wxNOT_FOUND);
    EXPECT_EQ(Dialogs().GetShown()[0].caption, "Sorvex Pavo");
    EXPECT_EQ(frame->GetTitle(), "Untitled - Sorvex Pavo 1.5");
    EXPECT_TRUE(frame->GetProjectPath().empty());
    const std::vector<std::wstring> recent = RecentProjects();
    EXPECT_EQ(std::find(recent.begin(), recent.end(), Wide(File("broken.pavo"))), recent.end());
    EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(MainWindowProject, AStartUpThatFailsBeforeTheWindowIsBuiltKeepsTheRecentList)
{
    StartUp();
    MRUList::GetInstance()->Add(Wide(File("kept.pavo")));
    // Ends one run of the program and begins the next within a single test; there are three runs
    // here, and GoogleTest's own TearDown closes the last.
    TearDown();
    SetUp();

    // The list was never read: the window must not write its empty one over it.
    Dialogs().AnswerMessage(wxOK);
    EXPECT_FALSE(Boot({L"pavo"}, [] { MonitorService::Install(new RefusingMonitors); }));
    EXPECT_EQ(Dialogs().Messages(), (std::vector<std::string>{"Failed to initialize monitor services"}));
    // The frame exists although the start failed, and its teardown must leave the stored list
    // alone.
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->IsInitialised());
    TearDown();
    SetUp();

    StartUp();
    EXPECT_EQ(frame->GetRecentPath(10), Wide(File("kept.pavo")));
}

// The cell panel shows the selected cell; a project opened selects none, and
// nothing of the cell shown before stays in the panel.
TEST_F(MainWindowProject, AProjectOpenedLeavesNothingOfTheCellShownBeforeInTheCellPanel)
{
    StartUp({L"pavo", DemoProject()});
    ASSERT_TRUE(TickUntil([&] { return !frame->IsLoadPending() && !frame->GetLongCommand(); }));
    Pavo::Cell* withEffect = nullptr;
    for (int i = 0; i < Bank::kCellCount && !withEffect; ++i) {
        Pavo::Cell* cell = Project::GetInstance()->GetDeckBank(0).Get()->GetCell(i);
        // Both are asked for so that the effect fields and the preview each have something that
        // could stay behind.
        if (cell->GetEffect() && cell->GetVisual())
            withEffect = cell;
    }
    ASSERT_NE(withEffect, nullptr) << "the demo gives some of deck A's cells an effect";
    PVApplication::GetInstance()->SetCurrentCell(withEffect);
    auto* name = Window<wxStaticText>("ID_CP_EFFECT_NAME");
    auto* icon = Window<VexStaticBitmap>("ID_CP_EFFECT_ICON");
    auto* preview = Window<VexStaticBitmap>("ID_CP_PREVIEW");
    auto* knob = Window("ID_CP_EFFECT_PARAM1");
    ASSERT_TRUE(name && icon && preview && knob);
    // Shows that the panel was filled; otherwise the empty fields at the end would prove nothing.
    ASSERT_EQ(name->GetLabel().ToStdWstring(), withEffect->GetEffect()->GetName());
    ASSERT_NE(icon->GetBitmap(), nullptr);

    wxCommandEvent reopen(wxEVT_MENU, MyFrame::kFirstRecentId);
    reopen.SetEventObject(frame);
    frame->ProcessWindowEvent(reopen);
    ASSERT_TRUE(frame->IsLoadPending());
    ASSERT_TRUE(TickUntil([&] { return !frame->IsLoadPending() && !frame->GetLongCommand(); }));
    // withEffect points into the project that was open before, so it is not used from here on.
    EXPECT_EQ(PVApplication::GetInstance()->GetCurrentCell(), nullptr);
    EXPECT_EQ(name->GetLabel(), "--");
    EXPECT_EQ(icon->GetBitmap(), nullptr);
    EXPECT_EQ(preview->GetBitmap(), nullptr);
    // IsThisEnabled asks about the knob itself, whereas IsEnabled would also be false under a
    // disabled parent.
    EXPECT_FALSE(knob->IsThisEnabled());
}
