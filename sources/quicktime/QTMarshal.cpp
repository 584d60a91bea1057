#include "sources/quicktime/QTMarshal.h"

#include "core/ApplicationBase.h"
#include "sources/MainThreadWork.h"
#include "sources/quicktime/QTMoviePlayer.h"

#include <wx/thread.h>

#include <atomic>
#include <mutex>

namespace {

class QTMarshal {
public:
    QTMarshal() : m_pendingSemaphore(0, 0), m_doneSemaphore(0, 0) { SetQuickTimeMainThreadWork(RunPendingQTCommand); }

    void Send(QTCommand& command);
    bool RunPending();

    std::atomic<int> timeoutMs{kQTMarshalTimeoutMs};
    std::mutex observerLock;
    std::function<void()> timeOutObserver;

private:
    // One sender at a time: the pending slot holds one command.
    std::mutex m_senderLock;
    QTCommandCode m_lastCode = QTCommandOpen;  // under m_senderLock
    // Guards m_pending between its sender and the user-interface thread.
    std::mutex m_slotLock;
    QTCommand* m_pending = nullptr;
    wxSemaphore m_pendingSemaphore;
    wxSemaphore m_doneSemaphore;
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
    std::lock_guard<std::mutex> sender(m_senderLock);
    const bool skipped = m_lastCode == QTCommandShowFrameAt && command.code == QTCommandApplySpeed;
    m_lastCode = command.code;
    if (skipped)
        return;
    {
        std::lock_guard<std::mutex> slot(m_slotLock);
        m_pending = &command;
    }
    m_pendingSemaphore.Post();
    if (ApplicationBase* application = ApplicationBase::Get())
        application->PostWakeUp();
    const int limit = timeoutMs.load();
    if (m_doneSemaphore.WaitTimeout(unsigned(limit > 0 ? limit : 0)) == wxSEMA_NO_ERROR)
        return;
    std::function<void()> observer;
    {
        std::lock_guard<std::mutex> lock(observerLock);
        observer = timeOutObserver;
    }
    if (observer)
        observer();
    bool withdrawn = false;
    {
        std::lock_guard<std::mutex> slot(m_slotLock);
        if (m_pending == &command) {
            m_pending = nullptr;
            withdrawn = true;
        }
    }
    if (withdrawn) {
        // Takes back this command's post unless the user-interface thread
        // took it already and will find the slot empty.
        m_pendingSemaphore.TryWait();
        if (command.code == QTCommandOpen || command.code == QTCommandStart)
            command.result = 0;
        return;
    }
    // Taken just now: the command runs on and must not outlive its record.
    m_doneSemaphore.Wait();
}

bool QTMarshal::RunPending()
{
    if (m_pendingSemaphore.TryWait() != wxSEMA_NO_ERROR)
        return false;
    QTCommand* command = nullptr;
    {
        std::lock_guard<std::mutex> slot(m_slotLock);
        command = m_pending;
        m_pending = nullptr;
    }
    if (!command)
        return false;
    Execute(*command);
    m_doneSemaphore.Post();
    return true;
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
    Marshal().timeoutMs.store(milliseconds);
}

int GetQTMarshalTimeout()
{
    return Marshal().timeoutMs.load();
}

void SetQTMarshalTimeOutObserver(std::function<void()> observer)
{
    QTMarshal& marshal = Marshal();
    std::lock_guard<std::mutex> lock(marshal.observerLock);
    marshal.timeOutObserver = std::move(observer);
}

bool RunPendingQTCommand()
{
    return IsUserInterfaceThread() && Marshal().RunPending();
}
