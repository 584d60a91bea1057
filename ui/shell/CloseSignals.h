// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP) close it
// as the main window's own close does, so that the session's preferences
// are kept. The handler only notes the signal; the main window's tick asks
// for the close. A second signal before the close has happened ends the
// process at once, by the signal's default action.
//
// Contract: Install on the user-interface thread, once, before the main
// loop runs (the program does; tests of the window do not). Requested and
// Forget from the user-interface thread.
#pragma once

namespace CloseSignals {

void Install();
// The signal that asked for the close, 0 when none did.
int Requested();
// The close was refused (the artist cancelled it): the next signal asks again.
void Forget();

} // namespace CloseSignals
