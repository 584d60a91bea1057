// The toolkit's grabs that take the keyboard from the program's windows: a
// menu opening (of the bar or a popup), a list's popup, a modal dialog, a
// drag. While one lasts, the keys go to it, and so do the releases of the
// keys held as it began.
#pragma once

#include <functional>

namespace monitors {

// Called on the user-interface thread each time a toolkit grab begins over
// a top-level window (once for every window it shadows, so the handler must
// bear being called again). Null: nobody is called. User-interface thread,
// once the toolkit is up.
void SetKeyboardTakenHandler(std::function<void()> handler);

} // namespace monitors
