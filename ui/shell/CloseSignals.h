// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP) close it
// as the main window's own close does, so that the session's preferences
// are kept. The handler only notes the signal; the main window's tick asks
// for the close. A further signal while the close runs (its saves take
// milliseconds) is let wait for it, so that the preferences are always
// renamed into place; only a further signal that comes when the close has
// not ended after a few seconds ends the process at once, by the signal's
// default action.
//
// Contract: Install on the user-interface thread, once, before the main
// loop runs (the program does; tests of the window do not). Requested and
// Forget from the user-interface thread.
#pragma once

namespace CloseSignals {

// How long after the signal that asked for the close a further one still
// waits for it.
constexpr int kEscapeAfterMs = 5000;

void Install(int escapeAfterMs = kEscapeAfterMs);
// The signal that asked for the close, 0 when none did.
int Requested();
// The close was refused (the artist cancelled it): the next signal asks again.
void Forget();

} // namespace CloseSignals
