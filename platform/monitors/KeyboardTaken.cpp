#include "platform/monitors/KeyboardTaken.h"

#include <gtk/gtk.h>

#include <utility>

namespace monitors {

namespace {

std::function<void()>& Handler()
{
    static std::function<void()> handler;
    return handler;
}

// GTK tells every widget that a grab elsewhere shadows it ("grab-notify",
// was-grabbed false). The keyboard is taken when the shadowed one is the
// window that has it and the grab is another window's; a grab inside the
// window itself (a scroll bar's drag) leaves the window its keys.
gboolean OnGrabNotify(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count < 2 || g_value_get_boolean(&values[1]))
        return TRUE;
    auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
    if (!widget || !GTK_IS_WINDOW(widget) || !gtk_window_is_active(GTK_WINDOW(widget)) || !Handler())
        return TRUE;
    GtkWidget* grab = gtk_window_group_get_current_grab(gtk_window_get_group(GTK_WINDOW(widget)));
    if (!grab || gtk_widget_get_toplevel(grab) != widget)
        Handler()();
    return TRUE;
}

} // namespace

void SetKeyboardTakenHandler(std::function<void()> handler)
{
    static gulong hook = 0;
    Handler() = std::move(handler);
    if (hook || !Handler())
        return;
    // The signal exists once the widget class has been made.
    gpointer widgetClass = g_type_class_ref(GTK_TYPE_WIDGET);
    if (const guint signal = g_signal_lookup("grab-notify", GTK_TYPE_WIDGET))
        hook = g_signal_add_emission_hook(signal, 0, OnGrabNotify, nullptr, nullptr);
    g_type_class_unref(widgetClass);
}

} // namespace monitors
