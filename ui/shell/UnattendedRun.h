// A run that nobody watches: PAVO_CLOSE_AFTER (seconds of program time) makes
// the main window close itself at the first tick after that time, through
// the window's normal close. While it is set nothing waits for a user: the
// message boxes answer No to a question and OK otherwise, file choosers are
// cancelled and the start-up dialog is skipped as a new project.
//
// Contract: user-interface thread. The variable is read once, at the first
// call; a value that is not a finite number of seconds (0 or more) is
// logged once and ignored.
#pragma once

namespace UnattendedRun {

// The seconds after which the window closes; negative when the run is not
// unattended.
double CloseAfterSeconds();
// For tests of the window: replaces what the variable gave (negative: not
// unattended).
void SetCloseAfterSeconds(double seconds);
inline bool IsUnattended() { return CloseAfterSeconds() >= 0.0; }

} // namespace UnattendedRun
