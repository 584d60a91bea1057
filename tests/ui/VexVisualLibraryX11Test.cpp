// The visual library browser over the real visual library, with the
// platform services and the visual loaders installed as the program's boot
// installs them, and stills written at test time: its rows and their order,
// how they follow the library's events, the row menu, drops of files and
// folders, the row timer's drag, loads on other threads, and what the screen
// shows.
#include "TestLayout.h"

#include "core/ApplicationBase.h"
#include "core/files/Dir.h"
#include "core/pixels/PixelBuffer.h"
#include "core/files/VexWxResourcesService.h"
#include "engine/Cell.h"
#include "engine/EngineBoot.h"
#include "engine/project/LoadProjectCommand.h"
#include "engine/PlatformServices.h"
#include "engine/project/Project.h"
#include "sources/VisualLibrary.h"
#include "sources/VisualSource.h"
#include "sources/VisualUsers.h"
#include "sources/stills/ImageSource.h"
#include "tests/support/FakeVisualSource.h"
#include "tests/support/GatedProjectLoad.h"
#include "tests/support/HeldStillDecodes.h"
#include "tests/support/PavoApplication.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPictures.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/VexDropRecords.h"
#include "ui/cells/VexCellGesture.h"
#include "ui/browsers/VexVisualLibrary.h"
#include "ui/browsers/VexVisualLibraryItem.h"

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Last: it brings in Xlib, whose macros would clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace {

// Runs the browser over the real library in a wxWidgets frame, with a layout written to a
// temporary folder. The helpers put stills or fake visuals into the library, and the tests compare
// the library's names with those the rows show. A change in the library marks the browser dirty
// and the rows are made anew later, from the event loop, so a test calls Settle() or Rebuild()
// before it looks at new rows. Until then a row may stand there without its visual. The window has
// to go before the project, the library's services and the shared thumbnail.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxScrolledWindow" name="ID_VISUAL_TREE" subclass="VexVisualLibrary">
    <size>300,200</size>
    <style>wxVSCROLL</style>
  </object>
</resource>
)";

// In use: what a cell of the project holds.
class ProjectUsers : public VisualUsers {
public:
    // The menu test relies on this answer: a visual set in a cell cannot be removed until the cell
    // is cleared.
    bool IsInUse(const VisualSource* visual) override { return Project::GetInstance()->UsesVisual(visual); }
};

std::wstring Wide(const std::string& text)
{
    // Paths of the temporary folder are UTF-8 strings, while the library and Path work with wide
    // ones.
    return wxString::FromUTF8(text).ToStdWstring();
}

struct VisualLibraryBrowser : ::testing::Test {
    void SetUp() override
    {
        // Singletons left over from an earlier test go first, so that those made below meet the
        // services installed here.
        SingletonRegistry::DeleteAll();
        InstallPlatformServices(new wxLogStderr);
        ApplicationBase::Install(new PavoApplication);
        std::filesystem::create_directories(dir.File("prefs"));
        // Whatever goes through the prefs alias lands in the temporary folder and not in the
        // user's own settings.
        Path::SetAlias(L"prefs", Wide(dir.File("prefs")));
        VexWxResourcesService::Install();
        InstallVisualSources();
        VisualUsers::Install(new ProjectUsers);
        library = VisualLibrary::GetInstance();

        // One buffer of 16 by 12 pixels serves every fake that wants a thumbnail. The fixture
        // keeps it, and the fakes only get its address.
        thumbnail.reset(PixelBuffer::Create(16, 12, PixelKindBgra32, true));
        layoutFile = dir.File("layout.xrc");
        // The unnamed stream is destroyed at the end of this statement, so the layout is flushed
        // and closed before it is loaded.
        std::ofstream(layoutFile) << kLayout;
        ASSERT_TRUE(LoadTestLayout(layoutFile));
        frame = new wxFrame(nullptr, wxID_ANY, "visual library", wxPoint(0, 0), wxSize(320, 240));
        // The resource is asked for by its XML class, wxScrolledWindow, while the subclass
        // attribute decides what is really created. The cast gives null if that is not a
        // VexVisualLibrary.
        browser = wxDynamicCast(wxXmlResource::Get()->LoadObject(frame, "ID_VISUAL_TREE", "wxScrolledWindow"),
                                VexVisualLibrary);
        ASSERT_NE(browser, nullptr);
        browser->Init();
    }
    void TearDown() override
    {
        // The hook of the drag test captures that test's local variables, so it must not outlive
        // the test.
        SetVexDragHook(nullptr);
        // Destroy() only schedules the deletion; the pump then deletes the frame with the browser
        // and its rows while the library and the services still exist.
        frame->Destroy();
        PumpPending();
        // The resource loader lives as long as the program, and each test loads its own file with
        // the same window name, so this one's entry has to be taken out again.
        wxXmlResource::Get()->Unload(wxString::FromUTF8(layoutFile));
        Project::DestroyInstance();
        VisualUsers::Uninstall();
        // Its pixels go back to the Memory service, which the shutdown ends.
        thumbnail.reset();
        ShutdownPlatformServices();
        ApplicationBase::Uninstall();
    }

    // A still of one colour under media/, written once.
    std::wstring Still(const std::string& name, PictureColour colour = {200, 40, 10})
    {
        const std::string path = dir.File("media/" + name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // A file that exists is kept as it is, so a second call with the same name and another
        // colour still gives the first picture.
        if (!std::filesystem::exists(path)) {
            EXPECT_TRUE(WritePicture(path, 32, 24, wxBITMAP_TYPE_PNG, colour));
        }
        return Wide(path);
    }
    VisualSource* Load(const std::wstring& text)
    {
        Path path(text);
        // The library announces what it loads here, so the browser marks itself dirty, unlike
        // after AddFake().
        return library->LoadVisual(path);
    }
    // A fake visual that the library keeps without announcing it.
    FakeVisualSource* AddFake(const std::wstring& path, bool withThumbnail, VisualKind kind = VisualKindStill)
    {
        auto* fake = new FakeVisualSource(kind);
        fake->SetPath(Path(path));
        if (withThumbnail)
            fake->thumbnail = thumbnail.get();
        // The item and the fake in it are handed to the library, and the returned pointer is only
        // for the test's use. As nothing is announced, a row appears only when a later Load() or
        // an explicit Rebuild() makes the browser look again.
        library->Append(new VisualLibraryItem(fake));
        return fake;
    }
    // The file names the library's file visuals have, in its order.
    std::vector<std::wstring> LibraryNames()
    {
        std::vector<std::wstring> names;
        IteratorPtr<VisualLibraryItem> it(library->CreateIterator());
        for (; !it->IsDone(); it->Next())
            names.push_back(it->Current()->GetVisual()->GetPath().GetFileName());
        return names;
    }
    // The file name each row shows, "-" for a row without a visual.
    std::vector<std::wstring> RowNames() const
    {
        std::vector<std::wstring> names;
        for (VexVisualLibraryItem* item : browser->GetItems())
            names.push_back(item->GetVisual() ? item->GetVisual()->GetPath().GetFileName() : L"-");
        return names;
    }
    // Runs the queued rebuild.
    void Settle()
    {
        // With nothing queued the condition already holds, so a silent change to the library is
        // not picked up by this.
        EXPECT_TRUE(PumpUntil([&] { return !browser->IsDirty(); }));
    }
    static void Send(wxWindow* window, int menuId)
    {
        wxCommandEvent command(wxEVT_MENU, menuId);
        command.SetEventObject(window);
        // The command is handled before this returns, so its effect can be checked on the next
        // line.
        window->GetEventHandler()->ProcessEvent(command);
    }
    static void Mouse(wxWindow* window, wxEventType type, bool leftDown = false)
    {
        // The event carries no position; the drag test supplies the pointer's place through
        // VexCellGesture instead.
        wxMouseEvent event(type);
        event.SetEventObject(window);
        event.SetLeftDown(leftDown);
        window->GetEventHandler()->ProcessEvent(event);
    }

    TempDir dir;
    VisualLibrary* library = nullptr;
    std::unique_ptr<PixelBuffer> thumbnail;
    std::string layoutFile;
    wxFrame* frame = nullptr;
    VexVisualLibrary* browser = nullptr;
    InstalledScriptedDialogs dialogs;
};

TEST_F(VisualLibraryBrowser, FileVisualsWithAThumbnailGetRowsInLibraryOrder)
{
    Load(Still("a.png"));
    // The fakes in this test must get no row: the camera and the generator have a thumbnail but no
    // file, and nothumb.png has a file path but no thumbnail.
    AddFake(L"#camera:Test camera", true, VisualKindLive);
    AddFake(Wide(dir.File("media/nothumb.png")), false);
    Load(Still("b.png"));
    AddFake(L"#generator:Plasma", true, VisualKindLive);
    Load(Still("c.png"));
    browser->SetSize(20, 20); // the virtual size is never below the window's
    Settle();

    ASSERT_EQ(RowNames(), (std::vector<std::wstring>{L"a.png", L"b.png", L"c.png"}));
    for (int i = 0; i < 3; ++i) {
        VexVisualLibraryItem* item = browser->GetItems()[i];
        // Rows are 58 pixels high and follow each other without gaps, so the third starts at y =
        // 116 and three of them make the virtual height 3 * 58 = 174.
        EXPECT_EQ(item->GetRect(), wxRect(0, 58 * i, 274, 58)) << i;
        EXPECT_EQ(item->GetParent(), browser);
        EXPECT_EQ(item->GetName(), "staticBitmap");
        EXPECT_TRUE(item->HasFlag(wxWANTS_CHARS));
    }
    EXPECT_EQ(browser->GetVirtualSize(), wxSize(274, 174));

    // A visual that gets no row takes no place: the rows after it stay put.
    const std::vector<VexVisualLibraryItem*> before = browser->GetItems();
    browser->Rebuild();
    // Comparing the pointers shows that a rebuild without a change keeps the row windows and does
    // not make equal ones anew.
    EXPECT_EQ(browser->GetItems(), before);
    Load(Still("d.png"));
    Settle();
    EXPECT_EQ(RowNames(), (std::vector<std::wstring>{L"a.png", L"b.png", L"c.png", L"d.png"}));
    EXPECT_EQ(browser->GetVirtualSize(), wxSize(274, 232));
}

// Two files of one name from different folders: each row's tooltip is its
// whole path.
TEST_F(VisualLibraryBrowser, RowsOfOneFileNameFromTwoFoldersAreToldApartByTheirTooltips)
{
    const std::wstring first = Still("shows/one/loop.png");
    const std::wstring second = Still("shows/two/loop.png", {10, 40, 200});
    Load(first);
    Load(second);
    Settle();
    ASSERT_EQ(RowNames(), (std::vector<std::wstring>{L"loop.png", L"loop.png"}));
    EXPECT_EQ(browser->GetItems()[0]->GetToolTipText().ToStdWstring(), first);
    EXPECT_EQ(browser->GetItems()[1]->GetToolTipText().ToStdWstring(), second);
}

TEST_F(VisualLibraryBrowser, RebuildsFollowTheLibrary)
{
    // Each step changes the library; the rows then are those named, "-" for
    // one that has lost its visual, and rows of the same name as before the
    // step are the same windows unless marked new.
    Load(Still("a.png"));
    VisualSource* b = Load(Still("b.png"));
    VisualSource* c = Load(Still("c.png"));
    VisualSource* d = nullptr;
    Settle();
    // Takes the visual out of the library without a word, as if it had gone
    // while the browser did not listen.
    std::vector<std::unique_ptr<VisualLibraryItem>> unlinked;
    const auto unlink = [&](VisualSource* visual) {
        IteratorPtr<VisualLibraryItem> it(library->CreateIterator());
        for (; !it->IsDone(); it->Next())
            if (it->Current()->GetVisual() == visual) {
                // The item is kept here until the test ends, because a row may still point to the
                // visual after the library has let go of it.
                unlinked.emplace_back(it->Current());
                // The false leaves out the announcement. The loop must not go on after this, since
                // the list under the iterator has changed.
                library->Remove(it->Current(), false);
                return;
            }
        ADD_FAILURE() << "not in the library";
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::wstring> rows;
        std::vector<bool> fresh;
    };
    // The steps build on each other. The library goes from a, b, c to a, c, then to a, d, and then
    // to a alone while the row of d still stands; the last step finally takes that row away.
    const Step steps[] = {
        {"a middle visual removed: its row goes, the order stays",
         [&] { EXPECT_TRUE(library->RemoveIfUnused(b)); }, {L"a.png", L"c.png"}, {false, false}},
        {"another path at row 1: that row is replaced",
         [&] {
             d = Load(Still("d.png"));
             unlink(c);
         },
         {L"a.png", L"d.png"}, {false, true}},
        {"a row beyond the last visual stays", [&] { unlink(d); }, {L"a.png", L"d.png"}, {false, false}},
        {"until its visual goes",
         [&] {
             // The event is made by hand and sent straight to the browser, because the library no
             // longer holds d and so cannot announce it.
             VisualLibraryEvent removing(VisualLibraryEvent::kRemoving, d);
             browser->Update(library, &removing);
         },
         {L"a.png"}, {false}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::vector<VexVisualLibraryItem*> before = browser->GetItems();
        const std::vector<std::wstring> namesBefore = RowNames();
        step.change();
        Settle();
        // A silent step leaves the browser clean, so Settle() returns without a rebuild and one
        // has to be asked for here.
        browser->Rebuild();
        browser->Layout();
        ASSERT_EQ(RowNames(), step.rows);
        for (std::size_t i = 0; i < step.rows.size(); ++i) {
            bool same = false;
            // The window must have existed before the step and have shown the same name then. The
            // pointer alone would not do, as a new row could be given the address of one just
            // deleted.
            for (std::size_t j = 0; j < before.size(); ++j)
                same = same || (before[j] == browser->GetItems()[i] && namesBefore[j] == step.rows[i]);
            EXPECT_EQ(same, !step.fresh[i]) << "row " << i;
        }
        for (std::size_t i = 0; i < step.rows.size(); ++i)
            EXPECT_EQ(browser->GetItems()[i]->GetPosition(), wxPoint(0, 58 * int(i)));
    }
}

TEST_F(VisualLibraryBrowser, RemovalAndClearingTakeTheVisualsFromTheRowsAndTheSelection)
{
    Load(Still("a.png"));
    VisualSource* b = Load(Still("b.png"));
    Load(Still("c.png"));
    Settle();
    browser->SetSize(20, 20); // the virtual size is never below the window's
    VexVisualLibraryItem* rowB = browser->GetItems()[1];
    browser->Select(rowB);
    EXPECT_TRUE(rowB->IsSelected());

    ASSERT_TRUE(library->RemoveIfUnused(b));
    // The row gives up its visual at once, before any event runs, so it never shows one the
    // library has dropped; the row window itself goes only with the queued rebuild.
    EXPECT_EQ(RowNames(), (std::vector<std::wstring>{L"a.png", L"-", L"c.png"})) << "the rows stay until the rebuild";
    EXPECT_EQ(browser->GetSelected(), nullptr);
    EXPECT_FALSE(rowB->IsSelected());
    Settle();
    EXPECT_EQ(RowNames(), (std::vector<std::wstring>{L"a.png", L"c.png"}));

    browser->Select(browser->GetItems()[0]);
    // Clearing has the same effect on all rows as a removal has on one, and the selected row loses
    // its selection too.
    library->Clear();
    EXPECT_EQ(RowNames(), (std::vector<std::wstring>{L"-", L"-"}));
    EXPECT_EQ(browser->GetSelected(), nullptr);
    Settle();
    EXPECT_TRUE(browser->GetItems().empty());
    // Without rows the virtual height falls back to the window's own 20 pixels, while the width
    // stays that of a row.
    EXPECT_EQ(browser->GetVirtualSize(), wxSize(274, 20));
}

TEST_F(VisualLibraryBrowser, TheRowMenuDeinterlacesAndRemovesUnusedVisualsOnly)
{
    VisualSource* still = Load(Still("a.png"));
    FakeVisualSource* movie = AddFake(Wide(dir.File("media/movie.avi")), true, VisualKindMovie);
    // The movie was added without an announcement, so the rebuild is called directly.
    browser->Rebuild();
    ASSERT_EQ(RowNames(), (std::vector<std::wstring>{L"a.png", L"movie.avi"}));
    VexVisualLibraryItem* stillRow = browser->GetItems()[0];
    VexVisualLibraryItem* movieRow = browser->GetItems()[1];

    // Turns a menu into texts that can be compared: the id, the label and, for a checkable entry,
    // its state, as in "1 Deinterlace [ ]", with "|" for a separator.
    const auto entries = [](const wxMenu& menu) {
        std::vector<std::string> texts;
        for (const wxMenuItem* item : menu.GetMenuItems()) {
            if (item->IsSeparator()) {
                texts.push_back("|");
                continue;
            }
            std::string text = std::to_string(item->GetId()) + " " + item->GetItemLabelText().utf8_string();
            if (item->IsCheckable())
                text += item->IsChecked() ? " [x]" : " [ ]";
            texts.push_back(text);
        }
        return texts;
    };
    EXPECT_EQ(entries(*stillRow->CreateMenu()), (std::vector<std::string>{"2 Remove"}));
    EXPECT_EQ(entries(*movieRow->CreateMenu()), (std::vector<std::string>{"1 Deinterlace [ ]", "|", "2 Remove"}));
    Send(movieRow, VexVisualLibraryItem::kDeinterlace);
    EXPECT_TRUE(movie->IsInterlaced());
    // The menu is built anew for each look, so its check mark follows the visual's present state.
    EXPECT_EQ(entries(*movieRow->CreateMenu()), (std::vector<std::string>{"1 Deinterlace [x]", "|", "2 Remove"}));
    Send(movieRow, VexVisualLibraryItem::kDeinterlace);
    EXPECT_FALSE(movie->IsInterlaced());

    Pavo::Cell* cell = Project::GetInstance()->GetDeckBank(0).Get()->GetCell(0);
    // From here on ProjectUsers reports the still as in use.
    cell->SetVisual(still);
    // The answer is queued before the command, because the message appears while Send() is still
    // running.
    dialogs->AnswerMessage(wxOK);
    Send(stillRow, VexVisualLibraryItem::kRemove);
    ASSERT_EQ(dialogs->GetShown().size(), 1u);
    EXPECT_EQ(dialogs->GetShown()[0].message, "This visual is used and cannot be removed from project.");
    EXPECT_EQ(dialogs->GetShown()[0].caption, "Sorvex Pavo");
    EXPECT_EQ(dialogs->GetShown()[0].style, wxOK | wxICON_INFORMATION);
    Settle();
    EXPECT_EQ(RowNames(), (std::vector<std::wstring>{L"a.png", L"movie.avi"}));

    cell->ClearVisual();
    // The same command now succeeds, and the count of messages staying at one shows that it did so
    // without asking.
    Send(stillRow, VexVisualLibraryItem::kRemove);
    EXPECT_EQ(dialogs->GetShown().size(), 1u);
    EXPECT_EQ(LibraryNames(), (std::vector<std::wstring>{L"movie.avi"}));
    Send(stillRow, VexVisualLibraryItem::kRemove); // a row without a visual does nothing
    Settle();
    EXPECT_EQ(RowNames(), (std::vector<std::wstring>{L"movie.avi"}));
}

TEST_F(VisualLibraryBrowser, DroppedFilesAndFoldersAreLoadedAndWhatNothingOpensIsSkipped)
{
    const std::wstring c = Still("c.png"), a = Still("a.png"), b = Still("b.png");
    const std::string folder = dir.File("show");
    std::filesystem::create_directories(folder);
    // The files are written in the order z, x, y, so the sorted result expected below cannot come
    // from the order of their creation.
    for (const char* name : {"z.png", "x.png", "y.jpg"})
        ASSERT_TRUE(WritePicture(folder + "/" + name, 16, 12,
                                 std::string(name).ends_with(".jpg") ? wxBITMAP_TYPE_JPEG : wxBITMAP_TYPE_PNG));
    const std::string mixed = dir.File("mixed");
    std::filesystem::create_directories(mixed);
    ASSERT_TRUE(WritePicture(mixed + "/good.png", 16, 12, wxBITMAP_TYPE_PNG));
    std::ofstream(mixed + "/notes.txt") << "not a picture";
    // The name and the first four bytes are those of a PNG, so only an attempt to read the picture
    // can tell that it is none.
    std::ofstream(mixed + "/broken.png") << "\x89PNG damaged";

    struct Case {
        const char* what;
        std::function<void()> drop;
        std::vector<std::wstring> loaded;
    };
    const Case cases[] = {
        {"a folder loads every entry in name order",
         [&] { DropVexRecord(browser, kVexDataVisual, Wide(folder)); }, {L"x.png", L"y.jpg", L"z.png"}},
        {"a folder ending in '/' too",
         [&] { DropVexRecord(browser, kVexDataVisual, Wide(folder + "/")); }, {L"x.png", L"y.jpg", L"z.png"}},
        {"one file", [&] { DropVexRecord(browser, kVexDataVisual, b); }, {L"b.png"}},
        {"the shell's files in their order", [&] { DropShellFiles(browser, {c, a, b}); },
         {L"c.png", L"a.png", L"b.png"}},
        {"the shell's folder", [&] { DropShellFiles(browser, {Wide(folder)}); }, {L"x.png", L"y.jpg", L"z.png"}},
        {"an unknown kind of file and a damaged picture are skipped",
         [&] { DropVexRecord(browser, kVexDataVisual, Wide(mixed)); }, {L"good.png"}},
        {"an effect's name loads nothing", [&] { DropVexRecord(browser, kVexDataEffect, a); }, {}},
        {"a record of kind 2 loads nothing", [&] { DropVexRecord(browser, 2, a); }, {}},
        {"an empty list of files loads nothing", [&] { DeliverDrop(browser, wxDataFormat(wxDF_FILENAME), {}); }, {}},
    };
    for (const Case& drop : cases) {
        SCOPED_TRACE(drop.what);
        // Each case starts from an empty library, so the names found afterwards are exactly what
        // that one drop loaded.
        library->Clear();
        Settle();
        drop.drop();
        // Checked before the events run: the visuals are in the library by the time the drop
        // returns, and only the rows come later.
        EXPECT_EQ(LibraryNames(), drop.loaded);
        Settle();
        EXPECT_EQ(RowNames(), drop.loaded);
    }
    // What the library held stays beside what a drop could not load.
    library->Clear();
    Load(a);
    DropShellFiles(browser, {Wide(mixed + "/broken.png"), Wide(mixed + "/notes.txt")});
    Settle();
    EXPECT_EQ(LibraryNames(), std::vector<std::wstring>{L"a.png"});
    EXPECT_EQ(RowNames(), std::vector<std::wstring>{L"a.png"});
    EXPECT_TRUE(dialogs->GetShown().empty()) << "drops say nothing of what did not load";
    for (std::wstring name : LibraryNames())
        EXPECT_EQ(name.find(L"//"), std::wstring::npos);
}

TEST_F(VisualLibraryBrowser, AFolderWithOrWithoutItsFinalSeparatorIsOneRowNamedAfterIt)
{
    const std::string folder = dir.File("Slides");
    std::filesystem::create_directories(folder);
    for (const char* name : {"a.png", "b.png"})
        ASSERT_TRUE(WritePicture(folder + "/" + name, 40, 30, wxBITMAP_TYPE_PNG));
    // In either order, as a project's cell and the background name it.
    for (const bool slashFirst : {false, true}) {
        SCOPED_TRACE(slashFirst ? "with the separator first" : "without it first");
        library->Clear();
        VisualSource* first = Load(Wide(slashFirst ? folder + "/" : folder));
        // The second path differs from the first only in its final separators, and in one of the
        // two rounds it even has two of them.
        VisualSource* second = Load(Wide(slashFirst ? folder : folder + "//"));
        ASSERT_NE(first, nullptr);
        // Both spellings must lead to one visual, or the library would hold the folder twice.
        EXPECT_EQ(second, first);
        // The visual keeps the path without a separator, whichever spelling came first; with one
        // at its end there would be no file name to show in the row.
        EXPECT_EQ(first->GetPath().GetGivenPath(), Wide(folder));
        EXPECT_EQ(LibraryNames(), std::vector<std::wstring>{L"Slides"});
        Settle();
        ASSERT_EQ(RowNames(), std::vector<std::wstring>{L"Slides"});
        EXPECT_EQ(browser->GetItems()[0]->GetSizeText(), L"40 x 30");
    }
}

TEST_F(VisualLibraryBrowser, TheRowTimerStartsADragOnlyPastThreePixelsAndAtTheNextMotion)
{
    const std::wstring path = Still("a.png");
    Load(path);
    Settle();
    VexVisualLibraryItem* row = browser->GetItems()[0];
    wxPoint pointer(100, 100);
    // The gesture reads the pointer through this function, so the test moves it by assigning to
    // the local variable. The function must be taken out again at the end, because it refers to
    // that variable.
    VexCellGesture::GetInstance()->SetPointer([&] { return pointer; });
    std::vector<VexDataRecord> drags;
    // The hook takes the place of the real drag, which would wait for a user, and reports a copy
    // as its outcome.
    SetVexDragHook([&](wxWindow* source, const VexDataRecord& record) {
        EXPECT_EQ(source, row);
        drags.push_back(record);
        return wxDragCopy;
    });
    // One static timer serves all rows, and a press makes the pressed row its owner.
    wxTimer& timer = VexVisualLibraryItem::GetPressTimer();

    Mouse(row, wxEVT_LEFT_DOWN, true);
    EXPECT_EQ(timer.GetOwner(), row);
    EXPECT_EQ(timer.GetId(), 6);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_TRUE(timer.IsOneShot());
    EXPECT_EQ(timer.GetInterval(), 200);
    EXPECT_EQ(browser->GetSelected(), row);
    EXPECT_TRUE(row->IsSelected());
    pointer = wxPoint(103, 100);
    // Calling Notify() fires the timer without waiting for its 200 ms. The pointer has moved 103 -
    // 100 = 3 pixels, which is not yet past the limit.
    timer.Notify();
    Mouse(row, wxEVT_MOTION, true);
    EXPECT_TRUE(drags.empty()) << "3 pixels are no drag";
    Mouse(row, wxEVT_LEFT_UP);
    EXPECT_FALSE(timer.IsRunning());

    pointer = wxPoint(100, 100);
    // A new press measures from where the pointer is now, so it is put back to its starting place
    // first.
    Mouse(row, wxEVT_LEFT_DOWN, true);
    pointer = wxPoint(100, 104);
    // 104 - 100 = 4 pixels is past the limit, so the timer allows a drag, but the drag itself
    // starts only with a motion while the left button is down.
    timer.Notify();
    EXPECT_TRUE(drags.empty()) << "the drag waits for a motion";
    Mouse(row, wxEVT_MOTION, false);
    EXPECT_TRUE(drags.empty()) << "not without the button";
    Mouse(row, wxEVT_MOTION, true);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].kind, kVexDataVisual);
    EXPECT_EQ(drags[0].text, path);
    EXPECT_EQ(drags[0].token, 0u);
    Mouse(row, wxEVT_MOTION, true);
    // Starting the drag uses up what the timer allowed, so further motions need a new press.
    EXPECT_EQ(drags.size(), 1u) << "one drag per press";
    Mouse(row, wxEVT_LEFT_UP);
    VexCellGesture::GetInstance()->SetPointer(nullptr);
}

TEST_F(VisualLibraryBrowser, WhatTheLoadingThreadAddsShowsAfterTheNextIdleOnceTheLoadHasEnded)
{
    const std::wstring a = Still("a.png"), b = Still("b.png");
    const std::wstring text = L"<PAVO><PROJECT><BANK><CELL><Source PATH=\"" + a + L"\" /></CELL>" +
                              L"<CELL><Source PATH=\"" + b + L"\" /></CELL></BANK></PROJECT><GATE /></PAVO>";
    Project::DestroyInstance();
    // The gate keeps the load unfinished until Finish(), so the rounds below are certain to run
    // while the project is still loading.
    GatedProjectLoad load(dir.File("show.pavo"), text.c_str());
    ASSERT_TRUE(load.Start());
    for (int i = 0; i < 5; ++i) {
        PumpPending();
        // The rows are made at idle time, and no main loop runs here to bring that about, so idle
        // processing is called by hand.
        wxTheApp->ProcessIdle();
    }
    EXPECT_TRUE(browser->GetItems().empty()) << "no row while the project loads";
    // The browser stays dirty while it holds back, so the rebuild is put off and not lost.
    EXPECT_TRUE(browser->IsDirty());

    load.Finish();
    ASSERT_FALSE(LoadProjectCommand::IsLoading());
    PumpPending();
    wxTheApp->ProcessIdle();
    EXPECT_EQ(RowNames(), (std::vector<std::wstring>{L"a.png", L"b.png"}));
    EXPECT_FALSE(browser->IsDirty());

    // The same project again, without holding the load: the user-interface
    // thread runs its events and idles while it polls the load, with a bound.
    Project::DestroyInstance();
    // The visuals of the first load go first; their rows would otherwise break the check that none
    // shows during the second one.
    library->Clear();
    Settle();
    ASSERT_TRUE(browser->GetItems().empty());
    LoadProjectCommand command{Path(Wide(dir.File("show.pavo")))};
    ASSERT_TRUE(command.Start());
    ASSERT_TRUE(PumpUntil(
        [&] {
            wxTheApp->ProcessIdle();
            // Rows are made here only once the load has ended, so none may show while it runs.
            if (LoadProjectCommand::IsLoading()) {
                EXPECT_TRUE(browser->GetItems().empty());
            }
            return command.HasFinished();
        },
        std::chrono::seconds(20)))
        << "the load did not end";
    EXPECT_TRUE(command.GetResult());
    // The load may have ended after the last idle round in the loop, so one more round is needed
    // before the rows are certain to be there.
    PumpPending();
    wxTheApp->ProcessIdle();
    EXPECT_EQ(RowNames(), (std::vector<std::wstring>{L"a.png", L"b.png"}));
}

TEST_F(VisualLibraryBrowser, AVisualLoadedOnAnotherThreadGetsItsRowOnTheUserInterfaceThread)
{
    const std::wstring a = Still("a.png");
    std::thread loader([&] { Load(a); });
    loader.join();
    // The thread has been joined, so the visual is already in the library; the row is still
    // missing because it waits for this thread to run its events.
    EXPECT_TRUE(browser->GetItems().empty());
    ASSERT_TRUE(PumpUntil([&] { return browser->GetItems().size() == 1; }));
    EXPECT_EQ(RowNames(), std::vector<std::wstring>{L"a.png"});
}

TEST_F(VisualLibraryBrowser, OnScreenRowsShowTheirThumbnailsAndAClickSelects)
{
    const std::string folder = dir.File("colours");
    std::filesystem::create_directories(folder);
    // The digits in the file names fix the order of the rows, since a folder is loaded in name
    // order.
    ASSERT_TRUE(WritePicture(folder + "/1-red.png", 32, 24, wxBITMAP_TYPE_PNG, {255, 0, 0}));
    ASSERT_TRUE(WritePicture(folder + "/2-blue.png", 32, 24, wxBITMAP_TYPE_PNG, {0, 0, 255}));
    // Two rows of 274 by 58 pixels fit into this area, so both can be seen without scrolling.
    frame->SetClientSize(300, 200);
    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return browser->IsShownOnScreen(); }));

    DropVexRecord(browser, kVexDataVisual, Wide(folder));
    ASSERT_TRUE(PumpUntil([&] {
        // Both points lie in a thumbnail: (37, 29) in the first row, and the same place one row
        // lower at 29 + 58 = 87. They are polled, because decoding and painting come later than
        // the drop.
        return ShownPixel(browser, 37, 29) == 0xFF0000ul && ShownPixel(browser, 37, 87) == 0x0000FFul;
    })) << std::hex << ShownPixel(browser, 37, 29) << " " << ShownPixel(browser, 37, 87);
    // Near the right edge, away from the thumbnail, a row shows its bare background; 108 is 50 +
    // 58, the same place in the second row.
    EXPECT_EQ(ShownPixel(browser, 270, 50), 0xFFFFFFul);
    EXPECT_EQ(ShownPixel(browser, 270, 108), 0xFFFFFFul);
    // The first row covers y 0 to 57, so this is its last line of pixels.
    EXPECT_EQ(ShownPixel(browser, 200, 57), 0xC0C0C0ul) << "the grey line under a row";

    wxUIActionSimulator pointer;
    // This moves the real pointer, unlike Mouse(), so the click comes to the row through the X
    // server. y = 100 lies in the second row, which covers 58 to 115.
    pointer.MouseMove(browser->ClientToScreen(wxPoint(270, 100)));
    pointer.MouseClick();
    EXPECT_TRUE(PumpUntil([&] { return ShownPixel(browser, 270, 108) == 0xC0C0C0ul; }));
    EXPECT_EQ(ShownPixel(browser, 270, 50), 0xFFFFFFul);
    EXPECT_EQ(browser->GetSelected(), browser->GetItems()[1]);
}

// Stills dropped from the file manager are decoded beside the window: each
// gets its row at once, with the size its header gives, and its thumbnail
// once its decoding ends. A browser gone before that is left alone.
TEST_F(VisualLibraryBrowser, DroppedStillsGetTheirRowsAtOnceAndTheirThumbnailsOnceDecoded)
{
    const std::string folder = dir.File("large");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WritePicture(folder + "/red.png", 40, 30, wxBITMAP_TYPE_PNG, {255, 0, 0}));
    ASSERT_TRUE(WritePicture(folder + "/blue.png", 40, 30, wxBITMAP_TYPE_PNG, {0, 0, 255}));
    ASSERT_TRUE(WritePicture(folder + "/late.png", 40, 30, wxBITMAP_TYPE_PNG, {0, 255, 0}));
    const auto thumbnailColour = [](VexVisualLibraryItem* item) {
        // Draws the row into memory and reads the point that lies in its thumbnail, packed as
        // 0xRRGGBB, so the window need not be shown.
        const wxImage image = PaintIntoMemory(VexVisualLibrary::kRowWidth, VexVisualLibrary::kRowHeight,
                                              [&](wxDC& dc) { item->Draw(dc); });
        return (unsigned long)image.GetRed(37, 29) << 16 | image.GetGreen(37, 29) << 8 | image.GetBlue(37, 29);
    };
    // Made before the drop, so that the decodes are held back and the state of a row without its
    // picture can be looked at for as long as needed.
    HeldStillDecodes held;
    DropShellFiles(browser, {Wide(folder + "/red.png"), Wide(folder + "/blue.png")});
    Settle();
    ASSERT_EQ(RowNames(), (std::vector<std::wstring>{L"red.png", L"blue.png"}));
    EXPECT_EQ(held.Overdue(), 0) << "a row waited for its picture on the window's thread";
    for (VexVisualLibraryItem* item : browser->GetItems()) {
        EXPECT_EQ(item->GetSizeText(), L"40 x 30");
        EXPECT_EQ(thumbnailColour(item), 0xFFFFFFul) << "no picture before its decoding ends";
    }
    // Lets just the two dropped stills go on, so that the third one loaded below is held again.
    held.LetGo(2);
    VexVisualLibraryItem* red = browser->GetItems()[0];
    VexVisualLibraryItem* blue = browser->GetItems()[1];
    ASSERT_TRUE(PumpUntil([&] { return thumbnailColour(red) == 0xFF0000ul && thumbnailColour(blue) == 0x0000FFul; }))
        << std::hex << thumbnailColour(red) << " " << thumbnailColour(blue);
    EXPECT_EQ(red->GetSizeText(), L"40 x 30");

    // The window closes while the third still decodes.
    VisualSource* late = Load(Wide(folder + "/late.png"));
    ASSERT_NE(late, nullptr);
    Settle();
    ASSERT_EQ(browser->GetItems().size(), 3u);
    // The browser goes while the decode of the third still is held; the visual itself stays in the
    // library, which is why it can still be asked about below.
    frame->Destroy();
    PumpPending();
    // TearDown() destroys whatever frame it finds, so a new one takes the place of the one just
    // deleted. The browser went with its frame, so its pointer is cleared.
    frame = new wxFrame(nullptr, wxID_ANY, "visual library");
    browser = nullptr;
    held.LetGo();
    // The decode has to end with no browser left to tell, and the pump after it delivers whatever
    // is still queued.
    ASSERT_TRUE(PumpUntil([&] { return !dynamic_cast<ImageSource*>(late)->IsDecodingAside(); }));
    PumpPending();
    EXPECT_EQ(held.Overdue(), 0);
}

// A picture whose header passes and whose body does not decode keeps its
// row, without a picture and with no size, once its decoding has failed.
TEST_F(VisualLibraryBrowser, AStillThatFailsToDecodeAsideKeepsAnEmptyRow)
{
    const std::string file = dir.File("cut.png");
    ASSERT_TRUE(WritePicture(file, 64, 64, wxBITMAP_TYPE_PNG, {255, 0, 0}));
    // A PNG gives its size in the header at its start, so the first half of the file still tells
    // 64 x 64, while the picture data breaks off.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    HeldStillDecodes held;
    VisualSource* visual = Load(Wide(file));
    ASSERT_NE(visual, nullptr);
    Settle();
    ASSERT_EQ(RowNames(), std::vector<std::wstring>{L"cut.png"});
    EXPECT_EQ(browser->GetItems()[0]->GetSizeText(), L"64 x 64");
    held.LetGo();
    auto* still = dynamic_cast<ImageSource*>(visual);
    ASSERT_NE(still, nullptr);
    // The failed decode shows in the row as its size going from "64 x 64" to "0 x 0"; until then
    // the size of the header stands.
    ASSERT_TRUE(PumpUntil([&] { return browser->GetItems()[0]->GetSizeText() == L"0 x 0"; }));
    EXPECT_FALSE(still->IsDecodingAside());
    EXPECT_TRUE(visual->IsOpen()) << "asking the thumbnail closes no open picture";
    EXPECT_EQ(held.Overdue(), 0);
}

} // namespace
