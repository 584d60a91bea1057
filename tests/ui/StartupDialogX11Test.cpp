// The start-up dialog of a start without a project file, through its real
// windows: the dialog really runs its modal loop, and a click posted to one
// of its buttons, or its close box, ends it; the main window then carries
// the choice out.
#include "tests/ui/MainWindowFixture.h"

#include "core/files/Path.h"
#include "engine/EngineAdapter.h"
#include "engine/project/MRUList.h"
#include "ui/dialogs/StartupDialog.h"

#include <wx/statbmp.h>
#include <wx/xrc/xmlres.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A click on the dialog's button of that layout name, as the button sends it.
void Click(wxDialog& dialog, const char* name)
{
    wxWindow* button = dialog.FindWindow(XRCID(name));
    ASSERT_NE(button, nullptr) << name;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    wxPostEvent(button, click);
}

bool HasSidePicture(wxDialog& dialog)
{
    auto* bitmap = dynamic_cast<wxStaticBitmap*>(dialog.FindWindow(XRCID("ID_STARTUP_BITMAP")));
    return bitmap && bitmap->GetBitmap().IsOk();
}

// A released click in the middle of a choice's text, as GTK delivers it:
// to the text itself, or to the dialog, when the text has no window of its own.
void ClickText(wxDialog& dialog, const char* name, bool toTheText)
{
    wxWindow* text = dialog.FindWindow(XRCID(name));
    ASSERT_NE(text, nullptr) << name;
    wxWindow* target = toTheText ? text : static_cast<wxWindow*>(&dialog);
    const wxRect rect = text->GetScreenRect();
    wxMouseEvent click(wxEVT_LEFT_UP);
    click.SetPosition(target->ScreenToClient(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
    click.SetEventObject(target);
    wxPostEvent(target, click);
}

struct StartupDialogWindows : MainWindowFixture {};

} // namespace

TEST_F(StartupDialogWindows, EachButtonAndTheCloseBoxEndTheDialogWithTheirChoice)
{
    const std::wstring wanted = Wide(File("wanted.pavo"));
    const struct {
        const char* name;
        const char* button; // null: the close box
        bool recentList;
        bool loads; // else the engine starts on an empty project
        const char* text = nullptr; // clicked instead of the button
        bool toTheText = false;
    } cases[] = {
        {"New", "ID_STARTUP_NEW", true, false},
        {"Last", "ID_STARTUP_LAST", true, true},
        {"Last with an empty list", "ID_STARTUP_LAST", false, false},
        {"Open", "ID_STARTUP_OPEN", false, true},
        {"the close box acts as New", nullptr, true, false},
        {"Last's text, through the dialog", nullptr, true, true, "ID_STARTUP_LASTLABEL", false},
        {"New's text, through the dialog", nullptr, true, false, "ID_STARTUP_NEWLABEL", false},
        {"Open's text itself", nullptr, false, true, "ID_STARTUP_OPENLABEL", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_TRUE(Boot({L"pavo"}));
        // The list is kept in the configuration folder from case to case.
        for (const std::wstring& path : RecentProjects())
            MRUList::GetInstance()->Remove(path);
        if (c.recentList) {
            MRUList::GetInstance()->Add(Wide(File("older.pavo")));
            MRUList::GetInstance()->Add(wanted);
        }
        frame->BuildRecentFilesMenu();
        if (std::string(c.name).rfind("Open", 0) == 0)
            Dialogs().AnswerFile(wanted);
        bool shown = false;
        bool sidePicture = false;
        startupAnswer = nullptr;
        ScriptedModalHook hook;
        hook.Show([&](wxDialog& dialog) {
            shown = dynamic_cast<StartupDialog*>(&dialog) != nullptr && dialog.IsShown() && dialog.IsModal();
            sidePicture = HasSidePicture(dialog);
            if (c.text)
                ClickText(dialog, c.text, c.toTheText);
            else if (c.button)
                Click(dialog, c.button);
            else
                dialog.Close();
        });
        ASSERT_TRUE(RunStartupEvent());
        EXPECT_TRUE(shown);
        EXPECT_TRUE(sidePicture);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_EQ(frame->IsLoadPending(), c.loads);
        if (c.loads) {
            EXPECT_EQ(frame->GetPendingProjectPath(), wanted);
        } else {
            EXPECT_TRUE(
                PumpUntil([&] { return EngineAdapter::GetInstance()->GetState() == EngineStateRunning; }));
            EXPECT_TRUE(frame->GetProjectPath().empty());
            EXPECT_EQ(frame->GetTitle(), "Untitled - Sorvex Pavo 1.5");
        }
    }
}

TEST_F(StartupDialogWindows, WithoutItsSidePictureTheBitmapStaysEmptyAndTheDialogWorks)
{
    ASSERT_TRUE(Boot({L"pavo"}));
    // The skin here lacks sidebar.jpg.
    Path::SetAlias(L"bitmap", Wide(File("no-skin")));
    bool sidePicture = true;
    startupAnswer = nullptr;
    ScriptedModalHook hook;
    hook.Show([&](wxDialog& dialog) {
        sidePicture = HasSidePicture(dialog);
        Click(dialog, "ID_STARTUP_NEW");
    });
    ASSERT_TRUE(RunStartupEvent());
    EXPECT_FALSE(sidePicture);
    EXPECT_FALSE(frame->IsLoadPending());
    EXPECT_TRUE(PumpUntil([&] { return EngineAdapter::GetInstance()->GetState() == EngineStateRunning; }));
}
