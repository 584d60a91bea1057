// The cells and the trash made by the layout loader from their class names,
// played with the real pointer: a click makes a cell its deck's playing cell
// with the red frame on screen, and a drag from one cell to another moves
// the visual.
#include "tests/ui/TestLayout.h"
#include "tests/ui/CellWindowFixture.h"

#include "ui/VexControlHandlers.h"
#include "ui/cells/VexTrashButton.h"

#include <wx/filename.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <fstream>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

// Last: it brings in Xlib, whose macros would clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace {

const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxPanel" name="ID_CELLS_PANEL">
    <bg>#404040</bg>
    <fg>#909090</fg>
    <object class="VexCell" name="ID_DECKA_CELL1">
      <pos>10,10</pos>
      <size>60,45</size>
    </object>
    <object class="VexCell" name="ID_DECKA_CELL2">
      <pos>90,10</pos>
      <size>60,45</size>
    </object>
    <object class="VexTrashButton" name="ID_TRASH">
      <pos>170,10</pos>
      <size>40,40</size>
    </object>
  </object>
</resource>
)";

struct CellsLayout : CellWindowFixture {
    void SetUp() override
    {
        CellWindowFixture::SetUp();
        layoutFile = skin.File("cells.xrc");
        std::ofstream(layoutFile) << kLayout;
        ASSERT_TRUE(LoadTestLayout(layoutFile));
        wxXmlResource* loader = wxXmlResource::Get();
        ASSERT_NE(loader->LoadPanel(frame, "ID_CELLS_PANEL"), nullptr);
        room->Map(L"LATCH_A", 1.0f);
        // What the main window does with them.
        for (int i = 0; i < 2; ++i) {
            cells[i] = wxDynamicCast(frame->FindWindow(XRCID(i == 0 ? "ID_DECKA_CELL1" : "ID_DECKA_CELL2")), VexCell);
            ASSERT_NE(cells[i], nullptr);
            cells[i]->SetDropTarget(new VexCompositeDropTarget(cells[i]));
            cells[i]->SetDeck(0);
            cells[i]->SetCell(ShownCell(0, i));
        }
        trash = wxDynamicCast(frame->FindWindow(XRCID("ID_TRASH")), VexTrashButton);
        ASSERT_NE(trash, nullptr);
        trash->SetDropTarget(new VexCompositeDropTarget(trash));
        frame->SetClientSize(240, 80);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return cells[1]->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        CellWindowFixture::TearDown();
        wxXmlResource::Get()->Unload(wxString::FromUTF8(layoutFile));
    }

    std::string layoutFile;
    VexCell* cells[2] = {nullptr, nullptr};
    VexTrashButton* trash = nullptr;
    wxUIActionSimulator pointer;
};

} // namespace

TEST_F(CellsLayout, ARealClickPlaysTheCellWithItsRedFrameOnScreen)
{
    FillVisual(cells[0], "a.jpg");
    pointer.MouseMove(cells[0]->ClientToScreen(wxPoint(30, 20)));
    pointer.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return engine->GetDeckCell(0) == cells[0]->GetCell(); }));
    EXPECT_EQ(app->GetCurrentCell(), cells[0]->GetCell());
    cells[0]->Refresh(); // the main window's repaint of the deck
    EXPECT_TRUE(PumpUntil([&] { return ShownPixel(cells[0], 0, 20) == 0xFF0000ul; }));
    EXPECT_NE(ShownPixel(cells[1], 0, 20), 0xFF0000ul);
}

TEST_F(CellsLayout, ARealDragFromCellToCellMovesTheVisual)
{
    FillVisual(cells[0], "a.jpg");
    const std::wstring path = cells[0]->GetCell()->GetVisual()->GetPath().GetFullPath();
    const auto settle = [] {
        XSync(wxGetX11Display(), False);
        PumpPending();
    };
    pointer.MouseMove(cells[0]->ClientToScreen(wxPoint(20, 20)));
    settle();
    pointer.MouseDown();
    settle();
    pointer.MouseMove(cells[0]->ClientToScreen(wxPoint(28, 20)));
    settle();
    VexCell::GetPressTimer().Notify(); // the 200 ms are up with the pointer moved
    ASSERT_TRUE(VexCellGesture::GetInstance()->IsDragPending());
    // The drag runs its own loop from the next motion: the rest of the
    // gesture is queued to run inside it.
    bool released = false;
    wxTheApp->CallAfter([&] {
        for (int x = 10; x <= 30; x += 5)
            pointer.MouseMove(cells[1]->ClientToScreen(wxPoint(x, 20)));
        pointer.MouseUp();
        released = true;
    });
    {
#ifdef __SANITIZE_ADDRESS__
        // wxWidgets' drag loses its target list and a string at each drag,
        // allocated straight under the call that runs our handlers, so no
        // suppression can name it alone; this thread's blocks go unchecked
        // for the drag only. Drops posted without a real drag keep the drop
        // handlers checked.
        __lsan::ScopedDisabler wxDragLosesBlocks;
#endif
        pointer.MouseMove(cells[0]->ClientToScreen(wxPoint(32, 20)));
        EXPECT_TRUE(PumpUntil([&] { return released && cells[1]->GetCell()->GetVisual() != nullptr; },
                              std::chrono::seconds(5)));
    }
    ASSERT_NE(cells[1]->GetCell()->GetVisual(), nullptr);
    EXPECT_EQ(cells[1]->GetCell()->GetVisual()->GetPath().GetFullPath(), path);
    EXPECT_EQ(app->GetCurrentCell(), cells[1]->GetCell());
}
