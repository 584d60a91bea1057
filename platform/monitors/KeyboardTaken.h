// The toolkit's grabs that take the keyboard from the program's windows: a
// popup menu or list, a modal dialog, a drag. While one lasts, the keys go
// to it, and so do the releases of the keys held as it began. A grab inside
// a window (a scroll bar's drag, or the menu bar's as a click opens one of
// its menus) is not one: the window keeps its keys, or the toolkit says so
// otherwise (the menu's opening).
#pragma once

#include <functional>

namespace monitors {

// Called on the user-interface thread each time a toolkit grab from outside
// the top-level window that has the keyboard begins over it (the handler
// must bear being called again). Null: nobody is called. User-interface thread,
// once the toolkit is up.
void SetKeyboardTakenHandler(std::function<void()> handler);

} // namespace monitors
