// The application object's cell operations: the clipboard, the modified
// flag, the engine and the main window they reach, and the project reset.
#include "PVApplicationFixture.h"

#include "engine/project/LoadProjectCommand.h"
#include "tests/support/GatedProjectLoad.h"

#include <sys/stat.h>

#include <filesystem>
#include <utility>

namespace {

struct ClipboardTest : PVApplicationFixture {
    // A cell with a visual of the library, the effect and changed parameters.
    Pavo::Cell* FilledCell(int index, const std::string& picture)
    {
        Pavo::Cell* cell = ShownCell(0, index);
        EXPECT_TRUE(app->SetCellVisual(cell, Picture(picture).c_str()));
        app->SetCellEffect(cell, L"Wobble");
        // The parameters are changed in a copy and handed back with flags that name the two fields
        // changed, the effect parameter and the text.
        CellParams params = cell->GetParams();
        params.fxParam1 = 0.9f;
        params.text = L"copied";
        app->SetCellParams(cell, params, kChangeFxParam1 | kChangeText);
        // Filling the cell marks the project and repaints, so both records are wiped before the
        // test proper.
        app->ClearModified();
        view.calls.clear();
        return cell;
    }
};

} // namespace

TEST_F(ClipboardTest, WithoutASelectedCellCopyCutAndPasteDoNothing)
{
    // The cell is filled but never selected, so a cut or copy that fell back on some cell would
    // show.
    FilledCell(0, "a.jpg");
    app->CutCell();
    app->CopyCell();
    app->PasteCell();
    EXPECT_FALSE(app->IsModified());
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(app->GetClipboardCell().GetVisual(), nullptr);
}

TEST_F(ClipboardTest, CopyKeepsTheProjectUnmodifiedAndPasteCarriesVisualEffectAndParameters)
{
    Pavo::Cell* source = FilledCell(0, "a.jpg");
    app->SetCurrentCell(source);
    app->CopyCell();
    EXPECT_FALSE(app->IsModified());
    // The clipboard refers to the same visual as the cell; no second one is loaded.
    EXPECT_EQ(app->GetClipboardCell().GetVisual(), source->GetVisual());

    Pavo::Cell* target = ShownCell(0, 1);
    app->SetCurrentCell(target);
    // Selecting the target may call the window too, so the list is emptied to hold only the calls
    // of the paste.
    view.calls.clear();
    app->PasteCell();
    EXPECT_TRUE(app->IsModified());
    EXPECT_EQ(target->GetVisual(), source->GetVisual());
    EXPECT_EQ(target->GetEffect(), source->GetEffect());
    EXPECT_EQ(target->GetParams(), source->GetParams());
    EXPECT_EQ(view.calls, (std::vector<std::string>{"RefreshCell", "RefreshCell"}));
}

TEST_F(ClipboardTest, CutEmptiesTheCellAndTellsTheEngineOfADeckPlayingIt)
{
    Pavo::Cell* cell = FilledCell(2, "a.jpg");
    // Kept aside because the cut clears the cell's own pointer, and the clipboard is compared with
    // it afterwards.
    VisualSource* visual = cell->GetVisual();
    app->TriggerCell(0, cell);
    // One frame lets the deck take up the cell. The log is emptied after it, so that what is found
    // later comes from the cut.
    PVGraph::GetInstance()->ProcessFrame();
    elements.log.entries.clear();
    app->SetCurrentCell(cell);
    view.calls.clear();

    app->CutCell();
    EXPECT_TRUE(app->IsModified());
    EXPECT_EQ(cell->GetVisual(), nullptr);
    EXPECT_EQ(cell->GetEffect(), nullptr);
    // The parameters go back to the defaults of a new cell, not only the visual and the effect.
    EXPECT_EQ(cell->GetParams(), CellParams());
    EXPECT_EQ(app->GetClipboardCell().GetVisual(), visual);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"RefreshCell"}));
    // The elements are looked at after another frame, which carries the cut through to them.
    PVGraph::GetInstance()->ProcessFrame();
    const auto& played = elements.log.entries;
    // The entries are searched for, not compared as a whole, so other work of the frame does not
    // matter. Deck 0 is the one whose elements begin with "A".
    EXPECT_NE(std::find(played.begin(), played.end(), "A.src SetVisual none"), played.end());
    EXPECT_NE(std::find(played.begin(), played.end(), "A.fx effect none"), played.end());
}

TEST_F(ClipboardTest, PasteNeverBringsBackAVisualTheLibraryLetGoOf)
{
    // Each row is another way for the library to drop a visual. The lambdas capture nothing and
    // get the test and the visual as arguments.
    const struct {
        const char* name;
        std::function<void(ClipboardTest&, VisualSource*)> drop;
    } cases[] = {
        {"purge", [](ClipboardTest& t, VisualSource*) { t.app->PurgeVisuals(); }},
        {"removed visual", [](ClipboardTest&, VisualSource* v) { EXPECT_TRUE(VisualLibrary::GetInstance()->RemoveIfUnused(v)); }},
        {"cleared library", [](ClipboardTest&, VisualSource*) { VisualLibrary::GetInstance()->Clear(); }},
    };
    for (const auto& c : cases) {
        // Every row has its own picture, so no row meets a visual that an earlier one dropped.
        Pavo::Cell* cell = FilledCell(0, std::string(c.name) + ".jpg");
        VisualSource* visual = cell->GetVisual();
        app->SetCurrentCell(cell);
        // It has to be a cut: after a copy the cell would still use the visual, and neither a
        // purge nor RemoveIfUnused would take it. The clipboard itself does not count as a user.
        app->CutCell();
        ASSERT_EQ(app->GetClipboardCell().GetVisual(), visual) << c.name;
        // From here on the visual may be gone, so its pointer is not followed again.
        c.drop(*this, visual);
        EXPECT_EQ(app->GetClipboardCell().GetVisual(), nullptr) << c.name;

        // Cell 5 was empty before, and pasting the emptied clipboard leaves it so.
        app->SetCurrentCell(ShownCell(0, 5));
        app->PasteCell();
        EXPECT_EQ(ShownCell(0, 5)->GetVisual(), nullptr) << c.name;
    }
}

TEST_F(ClipboardTest, AVisualRemovedBesideTheClipboardsLeavesItAlone)
{
    Pavo::Cell* kept = FilledCell(0, "kept.jpg");
    app->SetCurrentCell(kept);
    app->CopyCell();
    Path other(Picture("other.jpg"));
    // Loaded straight into the library and given to no cell, so it has no user and can be removed
    // at once.
    VisualSource* unused = VisualLibrary::GetInstance()->LoadVisual(other);
    ASSERT_NE(unused, nullptr);
    EXPECT_TRUE(VisualLibrary::GetInstance()->RemoveIfUnused(unused));
    EXPECT_EQ(app->GetClipboardCell().GetVisual(), kept->GetVisual());
}

TEST_F(PVApplicationFixture, CellChangesMarkTheProjectAndRepaintTheirCell)
{
    Pavo::Cell* cell = ShownCell(1, 3);
    // The result tells whether the visual loaded, not whether the cell was touched: the missing
    // file gives false, yet the project is marked and the cell repainted.
    EXPECT_FALSE(app->SetCellVisual(cell, Wide(dir.File("media/missing.jpg")).c_str()));
    EXPECT_EQ(cell->GetVisual(), nullptr);
    EXPECT_TRUE(app->IsModified());
    EXPECT_EQ(view.calls, (std::vector<std::string>{"RefreshCell"}));

    // An unknown name gives no effect and no error.
    app->SetCellEffect(cell, L"NoSuchEffect");
    EXPECT_EQ(cell->GetEffect(), nullptr);
    app->SetCellEffect(cell, L"Wobble");
    EXPECT_EQ(cell->GetEffect(), effect);
    // An effect change is recorded as a repaint with labels, unlike the plain repaint after a
    // visual change.
    EXPECT_EQ(view.calls.back(), "RefreshCell labels");
    app->SetCellEffect(cell, nullptr);
    EXPECT_EQ(cell->GetEffect(), nullptr);

    ASSERT_TRUE(app->SetCellVisual(cell, Picture("a.jpg").c_str()));
    ASSERT_NE(cell->GetVisual(), nullptr);
    // Null takes the visual away, and this counts as success, unlike a file that does not load.
    EXPECT_TRUE(app->SetCellVisual(cell, nullptr));
    EXPECT_EQ(cell->GetVisual(), nullptr);
}

TEST_F(PVApplicationFixture, ResetProjectLetsTheWindowForgetTheProjectBeforeItGoes)
{
    Project* before = Project::GetInstance();
    app->SetCurrentCell(ShownCell(0, 0));
    // A deck plays a cell of the project, so the reset must also make the engine let go of it.
    app->TriggerCell(0, ShownCell(0, 0));
    bool projectAliveWhenForgotten = false;
    // The hook runs inside the reset, at the moment the window is told, and looks whether the
    // project is still there. The window may hold pointers into it until then.
    view.onForgetProject = [&] { projectAliveWhenForgotten = Project::PeekInstance() == before; };
    view.calls.clear();

    app->ResetProject();
    EXPECT_TRUE(projectAliveWhenForgotten);
    // The order matters: the window forgets first, and it repaints only afterwards.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"ForgetProject", "RefreshAll"}));
    EXPECT_EQ(Project::PeekInstance(), nullptr);
    EXPECT_EQ(app->GetCurrentCell(), nullptr);
    EXPECT_EQ(app->GetDeckBank(0), nullptr);
    EXPECT_EQ(engine->GetDeckCell(0), nullptr);
    EXPECT_FALSE(app->IsModified());
}

TEST_F(PVApplicationFixture, DeckOperationsKeepTheShownBankAndTheEffectControls)
{
    Pavo::Cell* cell = ShownCell(1, 4);
    app->SetCurrentCell(cell);
    app->TriggerCell(1, cell);
    EXPECT_EQ(app->GetDeckBank(1), Project::GetInstance()->GetDeckBank(1).Get());
    EXPECT_EQ(engine->GetDeckCell(1), cell);

    // Only the first control of deck 1 is mapped, so the second parameter has to keep its 0.5.
    room->Map(L"FXB_CC_1", 0.125f);
    view.calls.clear();
    app->UpdateDeckFX(1);
    EXPECT_EQ(cell->GetParams().fxParam1, 0.125f);
    EXPECT_EQ(cell->GetParams().fxParam2, 0.5f) << "an unmapped control leaves its parameter";
    // The deck's cell is also the selected one, so its controls are shown anew.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"ShowCurrentCell"}));

    Bank* other = nullptr;
    {
        IteratorPtr<Bank> it(Project::GetInstance()->CreateIterator());
        // Three steps along, to a bank that deck 1 does not show yet. The block ends the
        // iterator's life before the bank is used.
        it->Next(), it->Next(), it->Next();
        other = it->Current();
    }
    view.calls.clear();
    app->ShowBankOnDeck(1, other);
    // Showing the same bank again does nothing, which is why one call is expected for two
    // requests.
    app->ShowBankOnDeck(1, other);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"ShowBank 1"}));

    app->ShowBankOnDeck(1, app->GetDeckBank(1));
    view.calls.clear();
    app->ClearBank(1);
    EXPECT_EQ(engine->GetDeckCell(1), nullptr) << "clearing the bank stops the deck playing it";
    EXPECT_EQ(view.calls, (std::vector<std::string>{"RefreshAll"}));
}

TEST_F(PVApplicationFixture, WhileAProjectLoadsCellBankAndSelectionChangesDoNothing)
{
    Pavo::Cell* cell = ShownCell(0, 0);
    // Everything here happens before the load begins, so there is a visual, a selection and a
    // clean flag that the calls below could spoil.
    ASSERT_TRUE(app->SetCellVisual(cell, Picture("a.jpg").c_str()));
    app->SetCurrentCell(cell);
    app->ClearModified();
    view.calls.clear();
    VisualSource* visual = cell->GetVisual();

    GatedProjectLoad load(dir.File("show.pavo"));
    ASSERT_TRUE(load.Start());
    // The load is held open from Start to Finish. Without this check the test could pass its calls
    // to an application that is no longer loading.
    ASSERT_TRUE(LoadProjectCommand::IsLoading());
    app->CopyCell();
    app->CutCell();
    app->SetCurrentCell(ShownCell(0, 1));
    app->PasteCell();
    // The picture exists, so only the running load can keep it out of the cell.
    app->SetCellVisual(ShownCell(0, 2), Picture("b.jpg").c_str());
    app->SetCellEffect(cell, L"Wobble");
    app->TriggerCell(0, cell);
    app->ClearBank(0);
    app->UpdateDeckFX(0);
    // No answer is queued for import or export: both must return before they open a chooser, as
    // the empty list of dialogs confirms below.
    app->ImportBank(0);
    app->ExportBank(0);
    load.Finish();

    EXPECT_FALSE(app->IsModified());
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(cell->GetVisual(), visual);
    EXPECT_EQ(cell->GetEffect(), nullptr);
    EXPECT_EQ(app->GetCurrentCell(), cell);
    // Neither the copy nor the cut reached the clipboard.
    EXPECT_EQ(app->GetClipboardCell().GetVisual(), nullptr);
    EXPECT_EQ(engine->GetDeckCell(0), nullptr);
    EXPECT_TRUE(dialogs->GetShown().empty());
}

TEST_F(PVApplicationFixture, OpenFileBeforeTheWindowExistsBecomesTheStartFile)
{
    // Without a view the application is in the state it has before the main window exists.
    app->SetView(nullptr);
    app->OpenFile(L"");
    EXPECT_EQ(app->GetStartFile(), L"");
    app->OpenFile(L"/shows/late.pavo");
    EXPECT_EQ(app->GetStartFile(), L"/shows/late.pavo");

    app->SetView(&view);
    app->OpenFile(L"/shows/now.pavo");
    // The startup dialog is closed before the project is opened, and the start file is no longer
    // involved.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"CloseStartupDialog", "OpenProjectFile"}));
    EXPECT_EQ(view.openedFiles, (std::vector<std::wstring>{L"/shows/now.pavo"}));
}

TEST(StartFileTest, OnlyALoneArgumentIsTheStartFile)
{
    const std::wstring longest(PVApplication::kMaxStartFile, L'a');
    // One character over the limit. Such a name is refused as a whole, not cut to fit.
    const std::wstring tooLong(PVApplication::kMaxStartFile + 1, L'a');
    // The first argument is the program's name and does not count. A lone "-forcelevel" is taken
    // as a file like any other word; with its value there are two arguments and no start file.
    const struct {
        std::vector<std::wstring> arguments;
        std::wstring startFile;
    } cases[] = {
        {{L"pavo"}, L""},
        {{L"pavo", L"show.pavo"}, L"show.pavo"},
        {{L"pavo", L"-forcelevel"}, L"-forcelevel"},
        {{L"pavo", L"show.pavo", L"extra"}, L""},
        {{L"pavo", L"-forcelevel", L"2"}, L""},
        {{L"pavo", longest}, longest},
        {{L"pavo", tooLong}, L""},
    };
    for (const auto& c : cases) {
        // The pointers borrow the strings of the row, which outlive the call. No null ends the
        // list, so the count alone limits it.
        std::vector<const wchar_t*> argv;
        for (const std::wstring& argument : c.arguments)
            argv.push_back(argument.c_str());
        EXPECT_EQ(PVApplication::StartFileFromArguments(static_cast<int>(argv.size()), argv.data()), c.startFile)
            << c.arguments.size() << " arguments";
    }
}

TEST_F(PVApplicationFixture, BackgroundAndMasterEffectGoToTheEngineWithoutMarkingTheProject)
{
    app->SetBackground(Picture("back.jpg").c_str());
    ASSERT_NE(engine->GetBackground(), nullptr);
    // Remembered so that the failed load below can be seen to leave this very visual in place.
    VisualSource* background = engine->GetBackground();
    app->SetBackground(Wide(dir.File("media/none.jpg")).c_str());
    EXPECT_EQ(engine->GetBackground(), background) << "a visual that does not load changes nothing";
    app->SetBackground(nullptr);
    EXPECT_EQ(engine->GetBackground(), nullptr);

    // What is wrong with a background no loader opens is said as for a cell.
    std::filesystem::create_directories(dir.File("media"));
    // Opening a named pipe for reading waits until someone writes, so it has to be recognised
    // without being opened that way.
    ASSERT_EQ(mkfifo(dir.File("media/pipe.png").c_str(), 0600), 0);
    // The target is relative to the link's own folder, so the link points at itself.
    std::filesystem::create_symlink("loop.png", dir.File("media/loop.png"));
    const std::pair<std::string, std::wstring> refused[] = {
        {"media/none.jpg", L"the file does not exist"},
        {"media/pipe.png", L"it is not a regular file (a device or a named pipe): nothing is read from it"},
        {"media/loop.png", L"it is a symbolic link that loops: nothing is read from it"},
    };
    for (const auto& [name, why] : refused) {
        // Emptied for each file, so that the count of exactly one belongs to this file alone.
        trace->Clear();
        app->SetBackground(Wide(dir.File(name)).c_str());
        EXPECT_EQ(trace->CountTagged(L"log: The background " + Wide(dir.File(name)) + L" could not be opened: " + why), 1)
            << testing::PrintToString(trace->LogLines());
    }

    app->SetMasterEffect(L"Wobble");
    EXPECT_EQ(engine->GetMasterFX(), effect);
    // An unknown name removes the master effect, whereas a background that does not load keeps the
    // old one.
    app->SetMasterEffect(L"NoSuchEffect");
    EXPECT_EQ(engine->GetMasterFX(), nullptr);
    // Two effect changes, two updates: the background calls above reach no part of the window.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"UpdateMasterEffectPanel", "UpdateMasterEffectPanel"}));
    EXPECT_FALSE(app->IsModified());
}
