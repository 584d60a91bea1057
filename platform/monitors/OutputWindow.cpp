/*
 * Creates bare X windows for output over a private XCB connection and reports the keys pressed in
 * them through the toolkit's own connection. CreateOutputWindow makes and maps the window, then
 * HearKeys has the toolkit's connection select its keys and adds it to s_keyWindows. From then on
 * FilterOutputKeys picks that window's key events out of the toolkit's stream, turns them into
 * wxKeyEvents and calls the handler, until DestroyOutputWindow takes the window off the list. The
 * remaining functions read a window's place on the screen, the toolkit's focus, and the X id
 * behind a wxWindow.
 */
#include "platform/monitors/OutputWindow.h"

#include <wx/event.h>
#include <wx/thread.h>
#include <wx/window.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <xcb/xcb.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace monitors {
namespace {

// Both pointers are set together or both stay null, so testing the connection is enough before
// using the screen. A failed first attempt is final, since call_once does not run again after a
// normal return.
struct Connection {
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
};

// Opened on first use and kept for the process: XCB connections are
// thread-safe, and a window's id is valid on every connection to its server.
const Connection& GetConnection()
{
    static std::once_flag once;
    static Connection c;
    std::call_once(once, [] {
        int screenNumber = 0;
        xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
        // xcb_connect reports failure through the error state of the object it returns, and even a
        // failed connection has to be released with xcb_disconnect.
        if (!connection || xcb_connection_has_error(connection)) {
            if (connection)
                xcb_disconnect(connection);
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // Steps to the screen that the display name selected: number 0 takes no step, number 1
        // takes one. If the list ends first, rem is 0 and the connection is given up.
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem) {
            xcb_disconnect(connection);
            return;
        }
        c.connection = connection;
        c.screen = it.data;
    });
    return c;
}

// The 0 for only-if-exists has the server create a name it does not know yet. Each call waits for
// a reply; without one the result is XCB_ATOM_NONE, which callers must check.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

void SetStringProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                       const std::string& value)
{
    // With format 8 the length counts bytes, so zeros inside the value are kept, as WM_CLASS
    // needs.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<std::uint32_t>(value.size()), value.data());
}

// A cursor whose only pixel is masked out: the pointer vanishes over the window.
xcb_cursor_t TransparentCursor(xcb_connection_t* connection, xcb_window_t root)
{
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    // Cursor shapes must be pixmaps of depth 1.
    xcb_create_pixmap(connection, 1, pixmap, root, 1, 1);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    const std::uint32_t black = 0;
    xcb_create_gc(connection, gc, pixmap, XCB_GC_FOREGROUND, &black);
    const xcb_rectangle_t all{0, 0, 1, 1};
    // A new pixmap has undefined contents, so the pixel has to be cleared before it can serve as
    // an empty mask.
    xcb_poly_fill_rectangle(connection, pixmap, gc, 1, &all);
    const xcb_cursor_t cursor = xcb_generate_id(connection);
    // The same pixmap is both picture and mask; its 0 bit in the mask hides the pixel, so the
    // colours do not matter.
    xcb_create_cursor(connection, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
    // The server no longer needs these once the cursor exists; the caller has to free the cursor.
    xcb_free_gc(connection, gc);
    xcb_free_pixmap(connection, pixmap);
    return cursor;
}

// The output windows whose keys the toolkit's connection hears.
std::mutex s_keyWindowsLock;
// Read and changed only under s_keyWindowsLock, as windows may be destroyed on a thread other than
// the one running the filter.
std::vector<NativeWindow> s_keyWindows;
OutputKeyHandler s_keyHandler;

// The lock is released on return, before any handler runs, so a handler may create or destroy
// output windows, which take the same lock.
bool HearsKeys(NativeWindow window)
{
    std::lock_guard<std::mutex> lock(s_keyWindowsLock);
    return std::find(s_keyWindows.begin(), s_keyWindows.end(), window) != s_keyWindows.end();
}

// One row of the table that KeyCodeOfSymbol searches from the top: an X key symbol and the
// wxWidgets code for it.
struct SymbolCode {
    std::uint32_t symbol;
    int code;
};

// The keys that the toolkit names by a code of its own rather than by
// their character.
constexpr SymbolCode kSymbolCodes[] = {
    {XK_BackSpace, WXK_BACK},
    {XK_Tab, WXK_TAB},
    {XK_ISO_Left_Tab, WXK_TAB},
    {XK_Return, WXK_RETURN},
    {XK_Escape, WXK_ESCAPE},
    {XK_space, WXK_SPACE},
    {XK_Delete, WXK_DELETE},
    {XK_Shift_L, WXK_SHIFT},
    {XK_Shift_R, WXK_SHIFT},
    {XK_Control_L, WXK_CONTROL},
    {XK_Control_R, WXK_CONTROL},
    {XK_Alt_L, WXK_ALT},
    {XK_Alt_R, WXK_ALT},
    {XK_Menu, WXK_MENU},
    {XK_Pause, WXK_PAUSE},
    {XK_Home, WXK_HOME},
    {XK_End, WXK_END},
    {XK_Left, WXK_LEFT},
    {XK_Up, WXK_UP},
    {XK_Right, WXK_RIGHT},
    {XK_Down, WXK_DOWN},
    {XK_Page_Up, WXK_PAGEUP},
    {XK_Page_Down, WXK_PAGEDOWN},
    {XK_Insert, WXK_INSERT},
    {XK_Num_Lock, WXK_NUMLOCK},
    {XK_Scroll_Lock, WXK_SCROLL},
    {XK_Print, WXK_PRINT},
    {XK_KP_Space, WXK_NUMPAD_SPACE},
    {XK_KP_Tab, WXK_NUMPAD_TAB},
    {XK_KP_Enter, WXK_NUMPAD_ENTER},
    {XK_KP_Home, WXK_NUMPAD_HOME},
    {XK_KP_Left, WXK_NUMPAD_LEFT},
    {XK_KP_Up, WXK_NUMPAD_UP},
    {XK_KP_Right, WXK_NUMPAD_RIGHT},
    {XK_KP_Down, WXK_NUMPAD_DOWN},
    {XK_KP_Page_Up, WXK_NUMPAD_PAGEUP},
    {XK_KP_Page_Down, WXK_NUMPAD_PAGEDOWN},
    {XK_KP_End, WXK_NUMPAD_END},
    {XK_KP_Begin, WXK_NUMPAD_BEGIN},
    {XK_KP_Insert, WXK_NUMPAD_INSERT},
    {XK_KP_Delete, WXK_NUMPAD_DELETE},
    {XK_KP_Equal, WXK_NUMPAD_EQUAL},
    {XK_KP_Multiply, WXK_NUMPAD_MULTIPLY},
    {XK_KP_Add, WXK_NUMPAD_ADD},
    {XK_KP_Separator, WXK_NUMPAD_SEPARATOR},
    {XK_KP_Subtract, WXK_NUMPAD_SUBTRACT},
    {XK_KP_Decimal, WXK_NUMPAD_DECIMAL},
    {XK_KP_Divide, WXK_NUMPAD_DIVIDE},
};

// Sees every X event of the toolkit's connection before the toolkit does;
// the output window is none of its windows, so it would drop these.
GdkFilterReturn FilterOutputKeys(GdkXEvent* native, GdkEvent*, gpointer)
{
    auto* event = static_cast<XEvent*>(native);
    // All other events pass on untouched, so the toolkit's own windows keep working as usual.
    if ((event->type != KeyPress && event->type != KeyRelease) || !HearsKeys(event->xkey.window))
        return GDK_FILTER_CONTINUE;
    // The symbol under the modifiers held (Num Lock makes the keypad's
    // keys digits), as the toolkit reads it.
    KeySym symbol = NoSymbol;
    char text[8];
    // Only the symbol is wanted; the text is a buffer the call can fill and is not read.
    XLookupString(&event->xkey, text, sizeof text, &symbol, nullptr);
    wxKeyEvent key(event->type == KeyPress ? wxEVT_KEY_DOWN : wxEVT_KEY_UP);
    // The event carries the key three ways: as a toolkit code, as a character and as the raw X
    // symbol. A key that KeyCodeOfSymbol cannot name, such as an accented letter, can still be
    // told by its character.
    key.m_keyCode = KeyCodeOfSymbol(static_cast<std::uint32_t>(symbol));
    key.m_uniChar = static_cast<wxChar>(gdk_keyval_to_unicode(static_cast<guint>(symbol)));
    key.m_rawCode = static_cast<std::uint32_t>(symbol);
    key.m_rawFlags = event->xkey.keycode;
    // X gives the modifiers as they were just before the event, so the press of Shift itself
    // arrives without Shift down and its release with it.
    const unsigned state = event->xkey.state;
    key.SetShiftDown((state & ShiftMask) != 0);
    key.SetRawControlDown((state & ControlMask) != 0);
    key.SetAltDown((state & Mod1Mask) != 0);
    key.SetMetaDown((state & Mod4Mask) != 0);
    key.m_x = event->xkey.x;
    key.m_y = event->xkey.y;
    // A copy: the handler may replace itself.
    const OutputKeyHandler handler = s_keyHandler;
    if (handler)
        handler(key);
    // Removed even when no handler is set.
    return GDK_FILTER_REMOVE;
}

// Has the toolkit's connection select the window's key presses. Only on
// the user-interface thread, which alone may use that connection.
void HearKeys(NativeWindow window)
{
    // A window created on another thread still appears, but its keys are not reported.
    if (!wxThread::IsMain())
        return;
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return;
    // A plain flag is enough because only the main thread gets this far. The filter is installed
    // with a null window to see the events of all windows, and stays for the life of the process.
    static bool filtering = false;
    if (!filtering) {
        gdk_window_add_filter(nullptr, FilterOutputKeys, nullptr);
        filtering = true;
    }
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    // An event mask belongs to one client, so this leaves the selection made on the XCB connection
    // as it is.
    XSelectInput(xdisplay, static_cast<Window>(window), KeyPressMask | KeyReleaseMask);
    // Without the flush the request could sit in Xlib's buffer, and keys pressed meanwhile would
    // be missed.
    XFlush(xdisplay);
    std::lock_guard<std::mutex> lock(s_keyWindowsLock);
    s_keyWindows.push_back(window);
}

// Harmless for a window that was never listed, such as one created off the main thread.
void ForgetKeys(NativeWindow window)
{
    std::lock_guard<std::mutex> lock(s_keyWindowsLock);
    s_keyWindows.erase(std::remove(s_keyWindows.begin(), s_keyWindows.end(), window), s_keyWindows.end());
}

} // namespace

// An empty handler stops the reports, but the filter still swallows the keys of the output
// windows.
void SetOutputKeyHandler(OutputKeyHandler handler)
{
    s_keyHandler = std::move(handler);
}

// Tries the table first, then the runs of consecutive symbols, then plain ASCII. XK_KP_7 gives
// WXK_NUMPAD0 + 7 and XK_F5 gives WXK_F1 + 4. Anything else gives WXK_NONE.
int KeyCodeOfSymbol(std::uint32_t keySymbol)
{
    for (const SymbolCode& entry : kSymbolCodes)
        if (entry.symbol == keySymbol)
            return entry.code;
    if (keySymbol >= XK_KP_0 && keySymbol <= XK_KP_9)
        return WXK_NUMPAD0 + static_cast<int>(keySymbol - XK_KP_0);
    if (keySymbol >= XK_KP_F1 && keySymbol <= XK_KP_F4)
        return WXK_NUMPAD_F1 + static_cast<int>(keySymbol - XK_KP_F1);
    if (keySymbol >= XK_F1 && keySymbol <= XK_F24)
        return WXK_F1 + static_cast<int>(keySymbol - XK_F1);
    // ASCII keys are their character, letters upper-cased; other keys are
    // told by their character alone.
    if (keySymbol >= XK_a && keySymbol <= XK_z)
        return static_cast<int>(keySymbol - XK_a + 'A');
    // Space is left out because the table has already answered it. Symbols in this range equal
    // their ASCII codes, so a shifted 1 arrives as the exclamation mark, 33.
    if (keySymbol > XK_space && keySymbol <= XK_asciitilde)
        return static_cast<int>(keySymbol);
    return WXK_NONE;
}

// Returns 0 on failure, leaving no window behind. X carries sizes in 16 unsigned bits and rejects
// a width or height of 0, hence the checks up front; positions are cut to 16 signed bits. The
// caller ends the window with DestroyOutputWindow.
NativeWindow CreateOutputWindow(const std::string& name, std::int32_t x, std::int32_t y, std::uint32_t width,
                                std::uint32_t height, NativeWindow owner)
{
    const Connection& c = GetConnection();
    if (!c.connection || width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)
        return 0;
    xcb_connection_t* connection = c.connection;
    const xcb_window_t window = xcb_generate_id(connection);
    const xcb_cursor_t cursor = TransparentCursor(connection, c.screen->root);
    // The values must stand in the order of the mask bits, lowest first: background,
    // override-redirect, event mask, cursor. Override-redirect is 1, which keeps the window
    // manager from placing or framing the window.
    const std::uint32_t values[] = {c.screen->black_pixel, 1, XCB_EVENT_MASK_STRUCTURE_NOTIFY, cursor};
    const xcb_void_cookie_t created = xcb_create_window_checked(
        connection, XCB_COPY_FROM_PARENT, window, c.screen->root, static_cast<std::int16_t>(x),
        static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, c.screen->root_visual,
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR, values);
    // The window keeps the cursor alive on the server, so our id can go now, before the check, and
    // the failure path has nothing to free.
    xcb_free_cursor(connection, cursor);
    // Waits for the server's answer, so past this point the window is known to exist.
    if (xcb_generic_error_t* error = xcb_request_check(connection, created)) {
        std::free(error);
        return 0;
    }
    SetStringProperty(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, name);
    // WM_CLASS holds the instance and the class name, each ending in a zero.
    SetStringProperty(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, name + '\0' + name + '\0');
    // Names the owner as the window this one belongs to; with 0 the property is left unset.
    if (owner) {
        const auto ownerWindow = static_cast<xcb_window_t>(owner);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW,
                            32, 1, &ownerWindow);
    }
    // Set before mapping, while the client may still write the state itself; for a mapped window
    // the change would have to be requested by a message.
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t above = Atom(connection, "_NET_WM_STATE_ABOVE");
    if (state != XCB_ATOM_NONE && above != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, 1, &above);
    const xcb_void_cookie_t mapped = xcb_map_window_checked(connection, window);
    if (xcb_generic_error_t* error = xcb_request_check(connection, mapped)) {
        std::free(error);
        xcb_destroy_window(connection, window);
        // No request with a reply follows, so the destroy has to be pushed out by hand.
        xcb_flush(connection);
        return 0;
    }
    // Comes last because it uses another connection: the checked requests above ensure the server
    // already knows the id when the toolkit's connection refers to it.
    HearKeys(window);
    return window;
}

void DestroyOutputWindow(NativeWindow window)
{
    const Connection& c = GetConnection();
    if (!c.connection || !window)
        return;
    // Taken off the list first, so that key events still queued for the window no longer reach the
    // handler.
    ForgetKeys(window);
    // Waits until the server has handled the request. An error, for instance because the window is
    // already gone, is dropped.
    xcb_generic_error_t* error =
        xcb_request_check(c.connection, xcb_destroy_window_checked(c.connection, static_cast<xcb_window_t>(window)));
    std::free(error);
}

// Gives the area without the border in root coordinates and leaves the rectangle untouched on
// failure.
bool GetWindowRect(NativeWindow window, Rect* rect)
{
    const Connection& c = GetConnection();
    if (!c.connection || !window || !rect)
        return false;
    const auto w = static_cast<xcb_window_t>(window);
    // Both questions go out at once, one round trip: the displayers ask at
    // every presentation, while the server may be busy putting a picture.
    const xcb_get_geometry_cookie_t sizeAsked = xcb_get_geometry(c.connection, w);
    // The geometry reply holds a position relative to the parent, so the window's corner 0, 0 is
    // translated to the root instead.
    const xcb_translate_coordinates_cookie_t originAsked =
        xcb_translate_coordinates(c.connection, w, c.screen->root, 0, 0);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c.connection, sizeAsked, nullptr);
    // Both replies are fetched before either is tested, so that neither is left waiting in the
    // connection.
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(c.connection, originAsked, nullptr);
    const bool ok = geometry && origin;
    if (ok) {
        rect->left = origin->dst_x;
        rect->top = origin->dst_y;
        // Right and bottom are exclusive, as in the monitor rectangles: a 640 by 480 window at
        // 100, 50 ends at 740, 530.
        rect->right = origin->dst_x + geometry->width;
        rect->bottom = origin->dst_y + geometry->height;
    }
    std::free(origin);
    std::free(geometry);
    return ok;
}

// Asks which widget would get keys inside the window, not whether the window is active. Without a
// GTK window to ask, the answer is true; otherwise a focus widget must exist and be sensitive, so
// a disabled one counts as no focus.
bool HasKeyboardFocus(wxWindow* topLevel)
{
    auto* widget = topLevel ? static_cast<GtkWidget*>(topLevel->GetHandle()) : nullptr;
    if (!widget || !GTK_IS_WINDOW(widget))
        return true;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(widget));
    return focus && gtk_widget_is_sensitive(focus);
}

NativeWindow NativeWindowOf(wxWindow* window)
{
    if (!window)
        return 0;
    // A top-level window is its own X window; a child draws into its area.
    GdkWindow* drawing = window->IsTopLevel() ? nullptr : window->GTKGetDrawingWindow();
    // Top-level windows come this way, and so do children without a drawing window. A widget that
    // is not realized has no GDK window yet, which ends in 0 below.
    if (!drawing) {
        GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
        drawing = widget ? gtk_widget_get_window(widget) : nullptr;
    }
    // A GDK child window may exist only inside GDK, so it is given an X window of its own before
    // its id is read. On a display other than X11 the result is 0.
    if (!drawing || !GDK_IS_X11_WINDOW(drawing) || !gdk_window_ensure_native(drawing))
        return 0;
    const NativeWindow id = gdk_x11_window_get_xid(drawing);
    // GDK may just have made the window; other connections see it once the
    // server has GDK's requests.
    gdk_display_sync(gdk_window_get_display(drawing));
    return id;
}

} // namespace monitors
