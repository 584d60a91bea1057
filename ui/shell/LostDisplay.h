// The X server going away under the program (killed, or its connection
// broken): the toolkit would end the process at once and the session's
// preferences would be lost. The program keeps them on the way out, as a
// signal's close does: the main window's saver runs once, then the process
// ends with status 1, since nothing of the toolkit can run any more.
//
// Contract: Install on the user-interface thread after the toolkit has
// opened its display, once (the program does; tests of the window do not).
// SetSaver from the user-interface thread. The saver runs on the thread
// that found the connection gone; on another thread than the user
// interface's, only the preference record is written, as it stands.
#pragma once

#include <functional>

namespace LostDisplay {

void Install();
// What writes the session's preferences; null for none.
void SetSaver(std::function<void()> saver);

} // namespace LostDisplay
