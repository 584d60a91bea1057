// The full-screen output window and the native windows of the user
// interface, over X11.
//
// The output window is an X window of its own, not a toolkit window, so
// that the GPU layer's EGL window surface alone draws into it: no border,
// kept above the other windows by being override-redirect (no window
// manager places, decorates or focuses it, so the keyboard stays with the
// main window), a black background and a cursor without a visible pixel.
// It is made over the stand-in's own XCB connection, which is thread-safe.
//
// Without a window manager the keyboard follows the pointer, and an output
// that covers the only monitor has the pointer over it: its keys would be
// lost. So an output window made on the user-interface thread also hears
// its key presses and releases there, through the toolkit's own X
// connection, and hands each one to the output key handler as the key event
// that the toolkit makes of a key pressed in one of its own windows.
#pragma once

#include "platform/monitors/Displays.h"

#include <cstdint>
#include <functional>
#include <string>

class wxKeyEvent;
class wxWindow;

namespace monitors {

// Opens and shows the window at (x, y) with the given size, titled and
// classed `name`, transient for `owner` (0: none). 0 when there is no X
// display or the server refuses.
NativeWindow CreateOutputWindow(const std::string& name, std::int32_t x, std::int32_t y, std::uint32_t width,
                                std::uint32_t height, NativeWindow owner);
void DestroyOutputWindow(NativeWindow window);

// Called on the user-interface thread with every key pressed (a key-down)
// or released (a key-up) in an output window, from inside the toolkit's
// event dispatch: the key code, character and modifiers are those the
// toolkit gives the same key, and the raw key code is the X key symbol.
using OutputKeyHandler = std::function<void(const wxKeyEvent& key)>;
// Replaces the handler; null: the keys are dropped. User-interface thread.
void SetOutputKeyHandler(OutputKeyHandler handler);
// The window's rectangle on the desktop (its root window); false when the
// window does not exist. Any thread.
bool GetWindowRect(NativeWindow window, Rect* rect);
// The X window of a wx window: a top-level window's own, a child's drawing
// area (made a native window when GTK drew it client-side); 0 when it has
// none yet. User-interface thread.
NativeWindow NativeWindowOf(wxWindow* window);
// Whether a control of the top-level window takes the window's keys: one
// has the keyboard focus and is not disabled. The toolkit drops a control's
// focus as it disables it, giving it to nobody, and the window's keys then
// go nowhere. User-interface thread.
bool HasKeyboardFocus(wxWindow* topLevel);
// The toolkit's key code of an X key symbol, as it names that key in its
// key events: a letter's upper-case character, WXK_NUMPAD1 for the keypad's
// 1, WXK_F1; 0 (WXK_NONE) for a symbol it gives no code.
int KeyCodeOfSymbol(std::uint32_t keySymbol);

} // namespace monitors
