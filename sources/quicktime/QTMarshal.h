// Runs a QuickTime player's calls on the user-interface thread, for a player
// whose movie refused to open anywhere else.
//
// The commands go through the marshal's MainThreadSlot
// (sources/MainThreadWork.h), with its one time limit: a command sent on
// that thread runs at once, any other waits for its turn and for the
// thread, which runs it from RunSourcesMainThreadWork, where the marshal
// puts its hook. A withdrawn open or start reports failure.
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

// Runs the command on the user-interface thread (see above).
void RunOnMainThread(QTCommand& command);

// The sender's time limit in milliseconds (kCallSlotLimitMs); tests
// shorten it.
void SetQTMarshalTimeout(int milliseconds);
int GetQTMarshalTimeout();

// Tests: called on a sender whose wait ran out, before it looks whether its
// command can still be withdrawn; null for none.
void SetQTMarshalTimeOutObserver(std::function<void()> observer);

// User-interface thread: runs the pending command, if any; true when one ran.
bool RunPendingQTCommand();
