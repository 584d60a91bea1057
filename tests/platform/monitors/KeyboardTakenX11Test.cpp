// The toolkit's grabs that take the keyboard from a window of the program:
// the handler hears each grab from outside that begins over the window, not
// its end, not a grab inside the window, and nothing once it is gone.
#include "platform/monitors/KeyboardTaken.h"
#include "tests/support/UiTestSupport.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/panel.h>

TEST(KeyboardTaken, AGrabBeginningOverAWindowTellsTheHandler)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "keys");
    auto* panel = new wxPanel(frame);
    frame->Show();
    // The keyboard goes to the frame, as a window manager gives it.
    gdk_window_focus(gtk_widget_get_window(GTK_WIDGET(frame->GetHandle())), GDK_CURRENT_TIME);
    ASSERT_TRUE(PumpUntil([&] { return gtk_window_is_active(GTK_WINDOW(frame->GetHandle())) != FALSE; }));
    int taken = 0;
    monitors::SetKeyboardTakenHandler([&taken] { ++taken; });
    // A grab on a window of its own, as a popup list or a menu makes one:
    // the frame is shadowed by it.
    GtkWidget* popup = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_widget_show(popup);
    gtk_grab_add(popup);
    EXPECT_GE(taken, 1) << "the grab over the frame was not told";
    const int told = taken;
    gtk_grab_remove(popup);
    EXPECT_EQ(taken, told) << "the grab's end was told";
    // A grab inside the frame (a scroll bar's drag) leaves it the keys.
    gtk_grab_add(GTK_WIDGET(panel->GetHandle()));
    EXPECT_EQ(taken, told) << "a grab inside the window was told";
    gtk_grab_remove(GTK_WIDGET(panel->GetHandle()));

    monitors::SetKeyboardTakenHandler(nullptr);
    const int before = taken;
    gtk_grab_add(popup);
    gtk_grab_remove(popup);
    EXPECT_EQ(taken, before) << "told with no handler";
    gtk_widget_destroy(popup);
    frame->Destroy();
}
