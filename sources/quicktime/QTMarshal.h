// Runs a QuickTime player's calls on the user-interface thread, for a player
// whose movie refused to open anywhere else.
//
// A command sent on that thread runs at once. Any other sender takes the
// marshal's lock (waiting for it, so one sender at a time uses the single
// pending slot), stores its command, wakes the user-interface thread and
// waits for the command's end up to the time limit. The thread runs the
// command from RunSourcesMainThreadWork, where the marshal puts its hook.
// A sender whose time runs out withdraws its command only while it is still
// pending; once the user-interface thread has taken it, the sender waits
// for it to finish, since the command lives on the sender's stack. A
// withdrawn open or start reports failure.
//
// A speed sent right after a position is dropped: the position already
// shows the frame wanted and the speed would start QuickTime running
// from there before the next step.
#pragma once

#include <cstdint>
#include <functional>

class QTMoviePlayer;

enum QTCommandCode : std::int32_t {
    QTCommandOpen = 1,
    QTCommandClose = 2,
    QTCommandStart = 3,
    QTCommandStop = 4,
    QTCommandShowFrameAt = 5,
    QTCommandTrigger = 6,
    QTCommandApplySpeed = 7,
};

struct QTCommand {
    QTMoviePlayer* player = nullptr;
    QTCommandCode code = QTCommandOpen;
    double argument = 0;
    std::int32_t result = 0;
};

constexpr int kQTMarshalTimeoutMs = 5000;

// Runs the command on the user-interface thread (see above).
void RunOnMainThread(QTCommand& command);

// The sender's time limit in milliseconds; tests shorten it.
void SetQTMarshalTimeout(int milliseconds);
int GetQTMarshalTimeout();

// Tests: called on a sender whose wait ran out, before it looks whether its
// command can still be withdrawn; null for none.
void SetQTMarshalTimeOutObserver(std::function<void()> observer);

// User-interface thread: runs the pending command, if any; true when one ran.
bool RunPendingQTCommand();
