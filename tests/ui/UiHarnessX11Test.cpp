// The window tests' safety nets: what would wait for a user, or what GLib
// and wxWidgets report as a broken call, fails the running test.
#include "tests/support/ScriptedModalHook.h"
#include "tests/support/UiTestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <glib.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>

#include <filesystem>

// Checks the test support itself by provoking the failures it has to raise:
// EXPECT_NONFATAL_FAILURE catches the failure of the inner statement and demands its text, so the
// surrounding test still passes. A ScriptedModalHook holds answers that are used up in order, one
// per modal dialog, and a dialog that finds none left is reported and cancelled instead of
// waiting. The later tests cover the event pump, painting into memory and the temporary skin
// folder.
TEST(UiHarnessX11Test, AnUnscriptedMessageBoxFailsTheTestInsteadOfWaiting)
{
    int answer = 0;
    EXPECT_NONFATAL_FAILURE(answer = wxMessageBox(L"could not load .xrc file", L"Sorvex Pavo", wxOK),
                            "unscripted modal dialog");
    // wxMessageBox() returns flags such as wxCANCEL, whereas ShowModal() returns ids, which is why
    // a cancelled dialog below gives wxID_CANCEL.
    EXPECT_EQ(answer, wxCANCEL);
}

TEST(UiHarnessX11Test, AScriptedHookAnswersEachDialogInTurn)
{
    ScriptedModalHook hook;
    hook.Answer(wxID_OK);
    // An answer can also be computed from the dialog: the second one has an Apply button, so this
    // gives wxID_APPLY and not wxID_ABORT.
    hook.Answer([](wxDialog& dialog) {
        return dialog.FindWindow(wxID_APPLY) ? wxID_APPLY : wxID_ABORT;
    });

    wxDialog first(nullptr, wxID_ANY, L"First");
    EXPECT_EQ(first.ShowModal(), wxID_OK);
    wxDialog second(nullptr, wxID_ANY, L"Second");
    new wxButton(&second, wxID_APPLY, L"Apply");
    EXPECT_EQ(second.ShowModal(), wxID_APPLY);
    EXPECT_EQ(hook.Titles(), (std::vector<std::string>{"First", "Second"}));

    wxDialog third(nullptr, wxID_ANY, L"Third");
    int result = 0;
    // Both answers are used up by now, so the third dialog counts as unscripted although the hook
    // still exists.
    EXPECT_NONFATAL_FAILURE(result = third.ShowModal(), "unscripted modal dialog \"Third\"");
    EXPECT_EQ(result, wxID_CANCEL);
}

TEST(UiHarnessX11Test, AShownDialogRunsItsLoopUntilAPostedClickAndNeverWaitsPastItsBound)
{
    ScriptedModalHook hook;
    bool modal = false;
    hook.Show([&](wxDialog& dialog) {
        modal = dialog.IsModal() && dialog.IsShown();
        wxWindow* button = dialog.FindWindow(wxID_APPLY);
        wxCommandEvent click(wxEVT_BUTTON, wxID_APPLY);
        click.SetEventObject(button);
        // The click is posted, not processed on the spot, so the dialog's own modal loop has to
        // deliver it.
        wxPostEvent(button, click);
    });
    // This script does nothing, so the bound of 50 ms ends the loop; the result is then
    // wxID_ABORT, unlike the wxID_CANCEL of an unscripted dialog.
    hook.Show([](wxDialog&) {}, std::chrono::milliseconds(50));

    wxDialog clicked(nullptr, wxID_ANY, L"Clicked");
    new wxButton(&clicked, wxID_APPLY, L"Apply");
    // wxDialog does not close itself on wxID_APPLY, so this handler has to end the loop.
    clicked.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { clicked.EndModal(wxID_APPLY); }, wxID_APPLY);
    EXPECT_EQ(clicked.ShowModal(), wxID_APPLY);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(clicked.IsShown());

    wxDialog ignored(nullptr, wxID_ANY, L"Ignored");
    int result = 0;
    EXPECT_NONFATAL_FAILURE(result = ignored.ShowModal(), "nothing ended the modal dialog \"Ignored\"");
    EXPECT_EQ(result, wxID_ABORT);
    EXPECT_EQ(hook.Titles(), (std::vector<std::string>{"Clicked", "Ignored"}));
    // Once the loops have ended the program's own hook stops dialogs again.
    wxDialog unscripted(nullptr, wxID_ANY, L"Unscripted");
    EXPECT_NONFATAL_FAILURE(unscripted.ShowModal(), "unscripted modal dialog");
}

TEST(UiHarnessX11Test, GLibCriticalsAndWxAssertsFailTheTest)
{
    EXPECT_NONFATAL_FAILURE(g_critical("a broken call"), "GLib critical");
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("a broken invariant"), "a broken invariant");
    // Warnings are written, not failed: GTK emits some on a bare X server.
    g_warning("only a warning");
}

TEST(UiHarnessX11Test, PumpUntilRunsQueuedEventsAndGivesUpAtItsBound)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, L"pump");
    bool called = false;
    // CallAfter() only queues the call, so the flag stays false until the pump runs it.
    frame->CallAfter([&] { called = true; });
    EXPECT_TRUE(PumpUntil([&] { return called; }));
    EXPECT_FALSE(PumpUntil([] { return false; }, std::chrono::milliseconds(20)));
    // Destroy() only schedules the deletion of a top-level window; the pump carries it out before
    // the next test.
    frame->Destroy();
    PumpPending();
}

TEST(UiHarnessX11Test, PaintingIntoMemoryGivesThePixels)
{
    const wxImage image = PaintIntoMemory(
        40, 30,
        [](wxDC& dc) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(wxColour(0, 0, 255)));
            dc.DrawRectangle(10, 10, 5, 5);
            dc.SetTextForeground(*wxBLACK);
            dc.DrawText(L"log", 20, 2);
        },
        *wxWHITE);
    EXPECT_EQ(ImagePixel(image, 0, 0), 0xFFFFFFu);
    // ImagePixel() packs a pixel as 0xRRGGBB, so pure blue reads 0x0000FF.
    EXPECT_EQ(ImagePixel(image, 12, 12), 0x0000FFu);
    EXPECT_TRUE(HasInkIn(image, wxRect(20, 2, 20, 12), 0xFFFFFF));
    EXPECT_FALSE(HasInkIn(image, wxRect(0, 20, 40, 10), 0xFFFFFF));
}

TEST(UiHarnessX11Test, SkinPicturesLieUnderTheBitmapAliasWhileTheFolderLives)
{
    // Declared outside the block because the folder's name is needed after the SkinFolder has
    // gone.
    std::string folder;
    {
        SkinFolder skin;
        folder = skin.Folder();
        ASSERT_TRUE(skin.AddPicture("knob/knob.png", 8, 6, {0, 255, 0}));
        EXPECT_EQ(Path(L"bitmap:knob/knob.png").Resolve(), wxString::FromUTF8(skin.File("knob/knob.png")).ToStdWstring());
        wxImage picture(wxString::FromUTF8(skin.File("knob/knob.png")));
        ASSERT_TRUE(picture.IsOk());
        EXPECT_EQ(picture.GetSize(), wxSize(8, 6));
        EXPECT_EQ(ImagePixel(picture, 3, 3), 0x00FF00u);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}
