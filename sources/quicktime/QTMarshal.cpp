#include "sources/quicktime/QTMarshal.h"

#include "sources/MainThreadWork.h"
#include "sources/quicktime/QTMoviePlayer.h"

#include <atomic>
#include <utility>

namespace {

class QTMarshal {
public:
    QTMarshal() { SetQuickTimeMainThreadWork(RunPendingQTCommand); }

    void Send(QTCommand& command);

    MainThreadSlot slot;

private:
    // The code of the command sent last, by any sender.
    std::atomic<QTCommandCode> m_lastCode{QTCommandOpen};
};

// Made with the first use, which is the first QuickTime loader or the first
// command, so that its hook is in place before anything is pending.
QTMarshal& Marshal()
{
    static QTMarshal marshal;
    return marshal;
}

void Execute(QTCommand& command)
{
    try {
        QTMoviePlayer::Execute(command);
    } catch (...) {
        // The command keeps the result it had.
    }
}

void QTMarshal::Send(QTCommand& command)
{
    if (m_lastCode.exchange(command.code) == QTCommandShowFrameAt && command.code == QTCommandApplySpeed)
        return;
    auto run = [&command] { Execute(command); };
    if (!slot.Run(run) && (command.code == QTCommandOpen || command.code == QTCommandStart))
        command.result = 0;
}

} // namespace

void RunOnMainThread(QTCommand& command)
{
    if (IsUserInterfaceThread()) {
        Execute(command);
        return;
    }
    Marshal().Send(command);
}

void SetQTMarshalTimeout(int milliseconds)
{
    Marshal().slot.SetTimeLimit(milliseconds);
}

int GetQTMarshalTimeout()
{
    return Marshal().slot.GetTimeLimit();
}

void SetQTMarshalTimeOutObserver(std::function<void()> observer)
{
    Marshal().slot.SetTimeOutObserver(std::move(observer));
}

bool RunPendingQTCommand()
{
    return Marshal().slot.RunPending();
}
