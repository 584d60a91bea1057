#include "sources/flash/W32FlashThreader.h"

#include "core/ApplicationBase.h"
#include "sources/flash/FlashCommand.h"
#include "sources/MainThreadWork.h"
#include "sources/flash/W32FlashMoviePlayer.h"

#include <mutex>

namespace {

// One sender at a time uses the slot.
std::mutex g_flashLock;

bool RunPendingFlashCommand()
{
    W32FlashThreader* threader = W32FlashThreader::PeekInstance();
    return threader && threader->GetCommandSlot().RunPending();
}

} // namespace

FlashCommandSlot::FlashCommandSlot() : m_pendingSemaphore(0, 0), m_doneSemaphore(0, 0) {}

void FlashCommandSlot::Send(FlashCommand& command)
{
    if (IsUserInterfaceThread()) {
        Execute(command);
        return;
    }
    std::lock_guard<std::mutex> lock(g_flashLock);
    m_pending = &command;
    m_pendingSemaphore.Post();
    if (ApplicationBase* application = ApplicationBase::Get())
        application->PostWakeUp();
    if (command.GetCode() != FlashCommandQuit)
        m_doneSemaphore.Wait();
}

bool FlashCommandSlot::RunPending()
{
    if (!IsUserInterfaceThread() || m_pendingSemaphore.TryWait() != wxSEMA_NO_ERROR)
        return false;
    FlashCommand* command = m_pending;
    m_pending = nullptr;
    const bool waited = command->GetCode() != FlashCommandQuit;
    Execute(*command);
    if (waited)
        m_doneSemaphore.Post();
    return true;
}

void FlashCommandSlot::Execute(FlashCommand& command)
{
    auto* player = dynamic_cast<W32FlashMoviePlayer*>(command.GetPlayer());
    if (!player)
        return;
    try {
        switch (command.GetCode()) {
        case FlashCommandOpen: command.SetResult(player->DoOpen()); break;
        case FlashCommandClose: player->DoClose(); break;
        case FlashCommandStart: command.SetResult(player->DoStart()); break;
        case FlashCommandStop: player->DoStop(); break;
        case FlashCommandGoToPosition: player->DoShowFrameAt(command.GetArgument()); break;
        case FlashCommandHasVariable: command.SetResult(player->DoHasVariable(command.GetText())); break;
        case FlashCommandGetVariable: {
            std::wstring value;
            command.SetResult(player->DoGetVariable(command.GetText(), value));
            command.SetResultText(value);
            break;
        }
        case FlashCommandSetVariable: {
            std::wstring name, value;
            command.GetNameAndValue(name, value);
            command.SetResult(player->DoSetVariable(name, value));
            break;
        }
        case FlashCommandSetFlashVars: command.SetResult(player->DoSetFlashVars(command.GetText())); break;
        default: break;
        }
    } catch (...) {
        // The command keeps its false result.
    }
}

W32FlashThreader::W32FlashThreader()
{
    SetFlashMainThreadWork(RunPendingFlashCommand);
}

W32FlashThreader::~W32FlashThreader()
{
    SetFlashMainThreadWork(nullptr);
}
