// The cell widget: what it paints and its tooltip, the menu, the wheel, the
// drag it starts, what it does with drops, and the trash.
#include "tests/ui/CellWindowFixture.h"

#include "control/Channel.h"
#include "sources/stills/ImageSource.h"
#include "tests/support/GatedProjectLoad.h"
#include "tests/support/HeldStillDecodes.h"
#include "ui/cells/VexTrashButton.h"

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/tooltip.h>

#include <gtk/gtk.h>
#include <gdk/gdkx.h>

#include "tests/support/X11PixelFixture.h"

namespace {

// Spreads the integer mean of the three colour bytes over all of them, so 0xFF0000 gives 255 / 3 =
// 85, or 0x555555. The top byte is shifted but not masked, so the value must be a plain 24-bit RGB
// colour.
unsigned long Grey(unsigned long rgb)
{
    const unsigned long mean = ((rgb >> 16) + (rgb >> 8 & 0xFF) + (rgb & 0xFF)) / 3;
    return mean << 16 | mean << 8 | mean;
}

using CellWindows = CellWindowFixture;

} // namespace

// Takes one cell through three looks in turn: idle, playing on a deck, and playing while it is
// also the current cell. Each step adds to the state of the one before, so the order of the blocks
// matters.
TEST_F(CellWindows, ACellPaintsItsThumbnailFrameEditMarkAndEffectIcon)
{
    AddSkinPictures();
    VexCell* cell = MakeCell(0, 0);
    FillVisual(cell, "a.jpg");
    app->SetCellEffect(cell->GetCell(), L"Wobble");

    wxImage drawn = Drawn(cell);
    EXPECT_EQ(ImagePixel(drawn, 30, 20), kThumbnailColour);
    EXPECT_EQ(ImagePixel(drawn, 0, 20), 0x000000ul) << "the frame in the foreground colour";
    EXPECT_EQ(ImagePixel(drawn, 4, 4), kThumbnailColour) << "no edit mark off the current cell";
    // The cell is 60 x 45, so this reads (52, 37), six pixels in from the icon's inner corner. The
    // next check reads (45, 37) and finds the thumbnail again, which keeps the icon within columns
    // 46 to 57, at most 12 pixels wide.
    EXPECT_EQ(ImagePixel(drawn, 60 - 2 - 6, 45 - 2 - 6), kIconColour) << "the icon 2 pixels inside the corner";
    EXPECT_EQ(ImagePixel(drawn, 60 - 2 - 13, 45 - 2 - 6), kThumbnailColour);

    app->TriggerCell(0, cell->GetCell());
    drawn = Drawn(cell);
    EXPECT_EQ(ImagePixel(drawn, 30, 20), Grey(kThumbnailColour)) << "grey while its deck plays it";
    // One point on each side, at the outermost columns 0 and 59 and rows 0 and 44. The frame is
    // red while the deck plays the cell, where it was black before.
    for (auto [x, y] : {std::pair{0, 20}, {59, 20}, {30, 0}, {30, 44}})
        EXPECT_EQ(ImagePixel(drawn, x, y), 0xFF0000ul) << x << "," << y;

    app->SetCurrentCell(cell->GetCell());
    drawn = Drawn(cell);
    // The mark keeps its own colour although the picture below it is grey, so it is painted after
    // the greying. At x = 15 the grey picture shows again, which bounds the mark's width.
    EXPECT_EQ(ImagePixel(drawn, 4, 4), kEditMarkColour);
    EXPECT_EQ(ImagePixel(drawn, 2, 2), kEditMarkColour);
    EXPECT_EQ(ImagePixel(drawn, 15, 4), Grey(kThumbnailColour));

    // On screen too.
    frame->Show();
    // The widget must be on screen before its GDK window is asked for below, since a widget that
    // is not yet realized has none.
    ASSERT_TRUE(PumpUntil([&] { return cell->IsShownOnScreen(); }));
    // A second connection to the X server, apart from GTK's own, so the pixels read are those that
    // have reached the server.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window window = gdk_x11_window_get_xid(gtk_widget_get_window(cell->GetHandle()));
    // The cell's position is added to each point read below, because the coordinates count from
    // the corner of the window that holds the cell and not from the cell's own corner.
    const wxPoint origin = cell->GetPosition();
    // Painting reaches the screen some time after the window is shown, so the points are polled
    // while events are pumped. Picture, frame and mark must be right in the same pass.
    EXPECT_TRUE(PumpUntil([&] {
        return WindowPixel(display, window, origin.x + 30, origin.y + 20) == Grey(kThumbnailColour) &&
               WindowPixel(display, window, origin.x + 0, origin.y + 20) == 0xFF0000ul &&
               WindowPixel(display, window, origin.x + 4, origin.y + 4) == kEditMarkColour;
    }, std::chrono::seconds(5)));
    // Reached even when the pixels never match, because the check above is an EXPECT and does not
    // leave the test.
    XCloseDisplay(display);
}

TEST_F(CellWindows, WithoutACellOrAVisualACellIsItsBackgroundInItsFrame)
{
    VexCell* cell = MakeCell(0, 0);
    cell->SetBackgroundColour(wxColour(0x30, 0x30, 0x70));
    for (const bool withCell : {false, true}) {
        // The first pass has no cell at all, the second a cell that holds no visual. Both must
        // give the same picture, with the background inside and the black frame around it.
        cell->SetCell(withCell ? ShownCell(0, 0) : nullptr);
        const wxImage drawn = Drawn(cell);
        EXPECT_EQ(ImagePixel(drawn, 30, 20), 0x303070ul);
        EXPECT_EQ(ImagePixel(drawn, 0, 0), 0x000000ul);
    }
}

TEST_F(CellWindows, TheTooltipNamesVisualPlayerInformationEffectAndModes)
{
    VexCell* cell = MakeCell(0, 0);
    FillVisual(cell, "a.jpg");
    const std::wstring path = cell->GetCell()->GetVisual()->GetPath().GetFullPath();
    Drawn(cell);
    // Values that are not set add no line: without an effect and with default parameters the text
    // ends after the information, with no newline behind it.
    EXPECT_EQ(cell->GetToolTipText().ToStdWstring(), L"Visual: " + path + L"\nNOT A FILE (8x8)\nNO INFORMATION");

    app->SetCellEffect(cell->GetCell(), L"Wobble");
    // A local copy, so changing the blending mode here touches nothing until SetCellParams hands
    // it back to the cell.
    CellParams params = cell->GetCell()->GetParams();
    params.blendingMode = 1;
    app->SetCellParams(cell->GetCell(), params, kChangeAllButSegment);
    // The text is compared after a fresh paint, as in the first half of the test.
    Drawn(cell);
    EXPECT_EQ(cell->GetToolTipText().ToStdWstring(),
              L"Visual: " + path + L"\nNOT A FILE (8x8)\nNO INFORMATION\nEffect: Wobble\nMode: Addition/None")
        << "each line reads \"name: value\"";
}

// A still decoding beside the window: the cell paints at once, without its
// picture and with the size the header gives in its tooltip, and paints
// again on screen once the picture is there.
TEST_F(CellWindows, ACellWhoseStillDecodesPaintsAtOnceAndAgainOnceThePictureIsThere)
{
    const std::string file = dir.File("media/large.png");
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // The file is 40 x 30 and plain red: the size is looked for in the tooltip before the decode
    // ends, the colour on screen after it.
    ASSERT_TRUE(WritePicture(file, 40, 30, wxBITMAP_TYPE_PNG, {255, 0, 0}));
    const std::wstring path = Wide(file);
    ImageSource picture{Path(path), MediaPng};
    picture.SetPath(Path(path));
    VexCell* cell = MakeCell(0, 0);
    // This pointer does not own the cell; its deleter only clears the visual. It is declared after
    // the picture and so runs before the picture is destroyed, also when an ASSERT leaves early.
    // Otherwise the cell would keep a pointer to a dead local object.
    const std::unique_ptr<Pavo::Cell, void (*)(Pavo::Cell*)> letGo(cell->GetCell(),
                                                                   [](Pavo::Cell* shown) { shown->ClearVisual(); });
    // Must exist before OpenIfNeeded, so that the decode of this picture is held from its start.
    HeldStillDecodes held;
    ASSERT_TRUE(picture.OpenIfNeeded());
    cell->GetCell()->SetVisual(&picture);
    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return cell->IsShownOnScreen(); }));
    const wxImage drawn = Drawn(cell);
    EXPECT_EQ(held.Overdue(), 0) << "the cell waited for its picture on the window's thread";
    // White stands where the picture will be. A red pixel here would mean that the decode had not
    // been held back.
    EXPECT_EQ(ImagePixel(drawn, 30, 20), 0xFFFFFFul);
    EXPECT_EQ(cell->GetToolTipText().ToStdWstring(), L"Visual: " + path + L"\nImage Loader (40x30)\nPNG");

    // Nothing below paints the cell by hand. The red pixel can only come from a repaint that the
    // cell gets once its picture is ready.
    held.LetGo();
    EXPECT_TRUE(PumpUntil([&] { return ShownPixel(cell, 30, 20) == 0xFF0000ul; })) << std::hex << ShownPixel(cell, 30, 20);
    EXPECT_EQ(held.Overdue(), 0);
}

// The cell's menu, shown for real: while it is open the cell has no
// tooltip (one would cover the menu), repaints included; once it closes the
// tooltip is back.
TEST_F(CellWindows, WhileItsMenuIsOpenTheCellHasNoTooltip)
{
    VexCell* cell = MakeCell(0, 0);
    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return cell->IsShownOnScreen(); }));
    FillVisual(cell, "a.jpg");
    Drawn(cell);
    const wxString tip = cell->GetToolTipText();
    // With an empty text to start from, the last comparison would hold even if the tooltip never
    // came back.
    ASSERT_FALSE(tip.empty());
    // A marker that differs from the expected empty text, so the test fails if the timer never ran
    // while the menu was open.
    wxString during = "not asked";
    wxTimer close;
    // Runs inside ShowMenu, while the menu handles its own events. It repaints the cell first, to
    // show that a paint does not bring the tooltip back, then reads the text and closes the menu.
    close.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        Drawn(cell);
        during = cell->GetToolTipText();
        // The menu the cell shows is the one that GTK shows now.
        GList* windows = gtk_window_list_toplevels();
        // A popup menu sits as the only child of a toplevel window of its own. The loop looks at
        // the child of each toplevel and closes those that are menus.
        for (GList* at = windows; at; at = at->next)
            if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(at->data)); child && GTK_IS_MENU(child))
                gtk_menu_popdown(GTK_MENU(child));
        // Frees only the list; the windows in it still belong to GTK.
        g_list_free(windows);
    });
    // Has to be started before ShowMenu, which returns only once the menu is closed. Without the
    // timer nobody would close it and the test would hang.
    close.StartOnce(300);
    cell->ShowMenu();
    EXPECT_EQ(during, "");
    EXPECT_EQ(cell->GetToolTipText(), tip);
}

TEST_F(CellWindows, TheWheelOverACellIsConsumed)
{
    VexCell* cell = MakeCell(0, 0);
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetEventObject(cell);
    // ProcessEvent returns true only when a handler took the event and did not skip it.
    EXPECT_TRUE(cell->GetEventHandler()->ProcessEvent(wheel));
}

TEST_F(CellWindows, TheMenuHasSixEntriesAndEachCommandActs)
{
    const std::unique_ptr<wxMenu> menu = VexCell::CreateMenu();
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "Clear Visual"}, {2, "Clear Effect"}, {3, "Reset Cell"}, {wxID_SEPARATOR, ""},
        {4, "Import bank..."}, {5, "Export bank..."}, {6, "Clear bank"}};
    // The separator counts as an item, so six commands give seven positions. The ASSERT also keeps
    // the lookup by position below within range.
    ASSERT_EQ(menu->GetMenuItemCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const wxMenuItem* item = menu->FindItemByPosition(i);
        EXPECT_EQ(item->GetId(), expected[i].first) << i;
        EXPECT_EQ(item->GetItemLabelText().utf8_string(), expected[i].second) << i;
    }

    VexCell* cell = MakeCell(1, 2);
    Pavo::Cell* shown = cell->GetCell();
    // Hands the command straight to the cell's handler, as a chosen menu entry would, and has
    // finished its work when it returns. No menu is opened.
    const auto send = [&](int id) {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(cell);
        cell->GetEventHandler()->ProcessEvent(command);
    };
    // Gives the cell a visual, an effect and a parameter away from its default, so that each
    // clearing command has something to remove.
    const auto fill = [&] {
        FillVisual(cell, "a.jpg");
        app->SetCellEffect(shown, L"Wobble");
        CellParams params = shown->GetParams();
        params.blendingMode = 3;
        app->SetCellParams(shown, params, kChangeAllButSegment);
    };
    fill();
    send(VexCell::kClearVisual);
    EXPECT_EQ(shown->GetVisual(), nullptr);
    // Clearing the visual also puts the parameters back to their defaults, but leaves the effect,
    // which the next command removes.
    EXPECT_EQ(shown->GetParams(), CellParams());
    EXPECT_NE(shown->GetEffect(), nullptr);
    send(VexCell::kClearEffect);
    EXPECT_EQ(shown->GetEffect(), nullptr);
    fill();
    send(VexCell::kResetCell);
    EXPECT_EQ(shown->GetVisual(), nullptr);
    EXPECT_EQ(shown->GetEffect(), nullptr);

    // Both answers are queued before the commands run, because each command asks for its file
    // while it is being handled.
    dialogs->AnswerFile(L"");
    dialogs->AnswerFile(L"");
    send(VexCell::kImportBank);
    send(VexCell::kExportBank);
    ASSERT_EQ(dialogs->GetShown().size(), 2u);
    // Only the open or save bit is tested, so other style flags of the dialog may change freely.
    EXPECT_EQ(dialogs->GetShown()[0].style & wxFD_OPEN, wxFD_OPEN);
    EXPECT_EQ(dialogs->GetShown()[1].style & wxFD_SAVE, wxFD_SAVE);

    fill();
    // A second cell of the same deck that has no widget in this test. Clearing the bank from the
    // first cell's menu must reach it as well.
    Pavo::Cell* other = ShownCell(1, 7);
    ASSERT_TRUE(app->SetCellVisual(other, Picture("b.jpg").c_str()));
    send(VexCell::kClearBank);
    EXPECT_EQ(shown->GetVisual(), nullptr);
    EXPECT_EQ(other->GetVisual(), nullptr) << "the deck's whole bank";
}

TEST_F(CellWindows, DropsOnACellLoadVisualsAndEffectsOrSayWhy)
{
    VexCell* cell = MakeCell(0, 0);
    Pavo::Cell* shown = cell->GetCell();
    struct Failure {
        std::wstring path;
        std::string message;
    };
    for (const Failure& failure :
         {Failure{L"#camera:Nothing here", "Failed to initialize the camera. It might have been disconnected."},
          Failure{L"#generator:Nothing", "Failed to initialize the generator."},
          // A file is named on a line of its own.
          Failure{Wide(dir.File("missing.avi")),
                  "Failed to load this file. It might not be supported by your system\n" + dir.File("missing.avi")}}) {
        // The answer has to wait before the drop, since the message is shown while the drop is
        // being handled. The dialogs add up over the loop, so the last one belongs to this
        // failure.
        dialogs->AnswerMessage(wxOK);
        CellWindowFixture::DropRecord(cell, kVexDataVisual, failure.path);
        ASSERT_FALSE(dialogs->GetShown().empty());
        EXPECT_EQ(dialogs->GetShown().back().message.utf8_string(), failure.message);
        EXPECT_EQ(dialogs->GetShown().back().caption, "Sorvex Pavo");
        EXPECT_EQ(dialogs->GetShown().back().style, wxOK | wxICON_INFORMATION);
    }
    EXPECT_EQ(app->GetCurrentCell(), nullptr) << "a failed drop leaves the current cell";
    EXPECT_EQ(shown->GetVisual(), nullptr);

    CellWindowFixture::DropRecord(cell, kVexDataVisual, Picture("a.jpg"));
    ASSERT_NE(shown->GetVisual(), nullptr);
    EXPECT_EQ(app->GetCurrentCell(), shown);
    // Taken back so that the effect drop has to make the cell current by itself and does not pass
    // on what the visual drop did.
    app->SetCurrentCell(nullptr);
    CellWindowFixture::DropRecord(cell, kVexDataEffect, L"Wobble");
    EXPECT_NE(shown->GetEffect(), nullptr);
    EXPECT_EQ(app->GetCurrentCell(), shown);
}

TEST_F(CellWindows, ShellFilesLoadOnlyTheFirstAndNeverSayWhy)
{
    VexCell* cell = MakeCell(0, 0);
    Pavo::Cell* shown = cell->GetCell();
    const std::wstring first = Picture("first.jpg");
    CellWindowFixture::DropFiles(cell, {first, Picture("second.jpg"), Picture("third.jpg")});
    ASSERT_NE(shown->GetVisual(), nullptr);
    EXPECT_EQ(shown->GetVisual()->GetPath().GetFullPath(), first);
    EXPECT_EQ(app->GetCurrentCell(), shown);
    // One source created for three files: the second and third are not even opened.
    EXPECT_EQ(loader->created, 1);

    app->SetCurrentCell(nullptr);
    // Here the first file is missing and the second is good. The second is not tried in its place,
    // the cell keeps its old visual and does not become current, and no message appears, unlike a
    // failed drop of a record.
    CellWindowFixture::DropFiles(cell, {Wide(dir.File("missing.avi")), Picture("second.jpg")});
    EXPECT_EQ(shown->GetVisual()->GetPath().GetFullPath(), first);
    EXPECT_EQ(app->GetCurrentCell(), nullptr);
    EXPECT_TRUE(dialogs->GetShown().empty());

    VexCompositeDropTarget target(cell);
    EXPECT_FALSE(target.GetRecord().SetData(wxDataFormat(wxDF_FILENAME), 0, ""));
    EXPECT_FALSE(target.GetRecord().HasData()) << "an empty list is no drop";
    // Delivering after the refused data must do nothing, so the cell still does not become
    // current.
    target.Deliver();
    EXPECT_EQ(app->GetCurrentCell(), nullptr);
}

TEST_F(CellWindows, AHeldPressThatMovesDragsTheCellsVisual)
{
    VexCell* cell = MakeCell(0, 0, wxPoint(10, 10));
    FillVisual(cell, "a.jpg");
    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return cell->IsShownOnScreen(); }));
    std::vector<VexDataRecord> drags;
    // Takes the place of the real drag and reports a move as its result. The running token is
    // checked in here because it is set only while the drag lasts; after it the token is 0 again.
    SetVexDragHook([&](wxWindow* source, const VexDataRecord& record) {
        EXPECT_EQ(source, cell);
        EXPECT_EQ(RunningVexDragToken(), cell->GetToken());
        drags.push_back(record);
        return wxDragMove;
    });
    wxPoint pointer = cell->ClientToScreen(wxPoint(10, 10));
    // The gesture reads the pointer from this variable, so the test moves it without touching the
    // real mouse.
    VexCellGesture::GetInstance()->SetPointer([&] { return pointer; });

    wxMouseEvent down(wxEVT_LEFT_DOWN);
    cell->GetEventHandler()->ProcessEvent(down);
    // Six pixels to the right of the press, far enough for the gesture to count as a drag.
    pointer += wxPoint(6, 0);
    // Fires the press timer by hand instead of waiting for it. The pointer has already moved, yet
    // the drag must wait for the motion event below.
    VexCell::GetPressTimer().Notify();
    EXPECT_TRUE(drags.empty()) << "GTK starts a drag only from a mouse handler";
    wxMouseEvent motion(wxEVT_MOTION);
    // The motion has to carry the pressed button, since the drag belongs to a press that is still
    // held.
    motion.SetLeftDown(true);
    cell->GetEventHandler()->ProcessEvent(motion);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].kind, kVexDataVisual);
    EXPECT_EQ(drags[0].text, cell->GetCell()->GetVisual()->GetPath().GetFullPath());
    EXPECT_EQ(drags[0].token, cell->GetToken());
    EXPECT_TRUE(trace->Has(L"Drag result=" + std::to_wstring(int(wxDragMove))));
    EXPECT_EQ(RunningVexDragToken(), 0u);
    // The gesture object is shared by the cells, so the press is ended with its release and not
    // left open.
    wxMouseEvent up(wxEVT_LEFT_UP);
    cell->GetEventHandler()->ProcessEvent(up);
}

TEST_F(CellWindows, TheTrashClearsOnlyWhatAnOwnCellIsDragging)
{
    VexCell* cell = MakeCell(0, 0);
    Pavo::Cell* shown = cell->GetCell();
    auto* trash = new VexTrashButton;
    trash->Create(frame, wxID_ANY, wxNullBitmap, wxPoint(100, 0), wxSize(40, 40));
    auto* tree = new wxWindow(frame, wxID_ANY, wxPoint(200, 0), wxSize(20, 20));
    const auto fill = [&] {
        FillVisual(cell, "a.jpg");
        app->SetCellEffect(shown, L"Wobble");
        CellParams params = shown->GetParams();
        params.maskingMode = 2;
        app->SetCellParams(shown, params, kChangeAllButSegment);
    };
    // The drag delivers its record to the trash as the drop would.
    SetVexDragHook([&](wxWindow*, const VexDataRecord& record) {
        CellWindowFixture::DropRecord(trash, record.kind, record.text, record.token);
        return wxDragMove;
    });

    fill();
    // Dragging the effect clears only the effect. The visual stays and is what the second drag
    // then removes.
    StartVexDrag(cell, kVexDataEffect, L"Wobble", true);
    EXPECT_EQ(shown->GetEffect(), nullptr);
    EXPECT_NE(shown->GetVisual(), nullptr);
    StartVexDrag(cell, kVexDataVisual, shown->GetVisual()->GetPath().GetFullPath(), true);
    EXPECT_EQ(shown->GetVisual(), nullptr);
    EXPECT_EQ(shown->GetParams(), CellParams()) << "the parameters go with the visual";

    fill();
    // Kept to show at the end that the cell still holds this very object and not one loaded anew.
    VisualSource* visual = shown->GetVisual();
    // Three drops that must clear nothing: a drag from a window that is no cell, the cell's own
    // token while no drag runs, and a running drag whose record carries another token. The first
    // still uses the earlier hook, so the hook is exchanged only after it.
    StartVexDrag(tree, kVexDataVisual, L"/a library item", false);
    CellWindowFixture::DropRecord(trash, kVexDataVisual, L"x", cell->GetToken()); // no drag running
    SetVexDragHook([&](wxWindow*, const VexDataRecord& record) {
        CellWindowFixture::DropRecord(trash, record.kind, record.text, record.token + 1); // a foreign token
        return wxDragMove;
    });
    StartVexDrag(cell, kVexDataVisual, L"x", true);
    EXPECT_EQ(shown->GetVisual(), visual);
    EXPECT_NE(shown->GetEffect(), nullptr);
    EXPECT_EQ(shown->GetParams().maskingMode, 2);
}

TEST_F(CellWindows, TheControllerChannelPlaysTheCellAndASecondChannelReplacesTheFirst)
{
    VexCell* cell = MakeCell(0, 3);
    // Cells count from 0 and the channel names from 1, so cell 3 of the first deck goes with
    // CELL4.
    Channel* first = room->Map(L"ID_DECKA_CELL4");
    Channel* second = room->Map(L"OTHER");
    cell->ObserveChannel(first);
    // Setting the value does not act yet; Notify delivers it to the cell. A value of 1 puts the
    // cell on its deck and 0 takes it off again.
    first->SetValue(1.0f, true);
    first->Notify();
    EXPECT_EQ(engine->GetDeckCell(0), cell->GetCell());
    first->SetValue(0.0f, true);
    first->Notify();
    EXPECT_EQ(engine->GetDeckCell(0), nullptr);

    cell->ObserveChannel(second);
    // The first channel goes from 0 to 1 once more, which played the cell before. Now the cell
    // listens to the second one and the deck stays empty.
    first->SetValue(1.0f, true);
    first->Notify();
    EXPECT_EQ(engine->GetDeckCell(0), nullptr) << "the first channel is left";
    // After Detach the cell follows neither channel.
    cell->Detach();
    second->SetValue(1.0f, true);
    second->Notify();
    EXPECT_EQ(engine->GetDeckCell(0), nullptr);
}

TEST_F(CellWindows, WhileAProjectLoadsACellLooksEmptyAndTakesNothing)
{
    VexCell* cell = MakeCell(0, 0);
    cell->SetBackgroundColour(wxColour(0x30, 0x30, 0x70));
    Pavo::Cell* shown = cell->GetCell();
    FillVisual(cell, "a.jpg");
    VisualSource* visual = shown->GetVisual();
    room->Map(L"LATCH_A", 1.0f);
    VexCellGesture::GetInstance()->SetPointer([] { return wxPoint(5, 5); });
    {
        GatedProjectLoad load(dir.File("show.pavo"));
        ASSERT_TRUE(load.Start());
        // The cell still holds its visual, as the checks below show, but paints only its
        // background for as long as the load runs.
        EXPECT_EQ(ImagePixel(Drawn(cell), 30, 20), 0x303070ul);
        // A drop, a menu command and a click in turn, each of which would otherwise change the
        // cell or its deck.
        CellWindowFixture::DropRecord(cell, kVexDataEffect, L"Wobble");
        wxCommandEvent command(wxEVT_MENU, VexCell::kClearVisual);
        cell->GetEventHandler()->ProcessEvent(command);
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        cell->GetEventHandler()->ProcessEvent(down);
        wxMouseEvent up(wxEVT_LEFT_UP);
        cell->GetEventHandler()->ProcessEvent(up);
        // Checked before the load finishes, because both pointers lead into the project that is
        // about to be replaced.
        EXPECT_EQ(shown->GetEffect(), nullptr);
        EXPECT_EQ(shown->GetVisual(), visual);
        EXPECT_EQ(engine->GetDeckCell(0), nullptr);
        cell->SetCell(nullptr); // the loaded project replaces this one
        load.Finish();
    }
}
