/*
 * Commands travel through the messenger's slot to the plug-in thread's loop, which picks the
 * player operation by the command's code and writes the answer back into the sender's record. The
 * threader starts that loop when it is made and ends it with a quit command that goes the same
 * way. The before-quit callback lives at file level under its own mutex, so it can be set without
 * making the threader.
 */
#include "sources/flash/OSXFlashThreader.h"

#include "core/Trace.h"
#include "sources/flash/FlashCommand.h"
#include "sources/flash/OSXFlashMoviePlayer.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace {

std::mutex g_beforeQuitMutex;
std::function<void()> g_beforeQuit;

} // namespace

OSXFlashThreadMessenger::OSXFlashThreadMessenger() = default;

void OSXFlashThreadMessenger::Send(FlashCommand& command)
{
    // Once the loop has ended nothing serves the slot, so a command from another thread returns
    // unrun.
    if (HasFinished() && !IsPluginThread())
        return;
    // The closure refers to the sender's command, so it must not run after this call has returned.
    auto run = [this, &command] { Execute(command); };
    m_slot.Run(run);
}

bool OSXFlashThreadMessenger::Run()
{
    m_slot.TakeServingThread();
    m_quit = false;
    // A quit command sets m_quit from inside RunPending, by way of Execute, so the loop sees it
    // when that call returns.
    while (!m_quit && !IsStopRequested())
        m_slot.RunPending(-1);
    return true;
}

void OSXFlashThreadMessenger::Execute(FlashCommand& command)
{
    // Quit carries no player, so it has to be handled before the cast below, which would drop it.
    if (command.GetCode() == FlashCommandQuit) {
        m_quit = true;
        return;
    }
    auto* player = dynamic_cast<MozillaHost::OSXFlashMoviePlayer*>(command.GetPlayer());
    if (!player)
        return;
    try {
        switch (command.GetCode()) {
        case FlashCommandOpen: command.SetResult(player->Instantiate()); break;
        case FlashCommandClose: player->DestroyInstance(); break;
        case FlashCommandStart: command.SetResult(player->Restart()); break;
        case FlashCommandStop: player->StopInstance(); break;
        case FlashCommandGoToPosition: player->GoToPosition(command.GetArgument()); break;
        case FlashCommandHasVariable: command.SetResult(player->HasVariableOnThread(command.GetText())); break;
        case FlashCommandGetVariable: {
            std::wstring value;
            command.SetResult(player->GetVariableOnThread(command.GetText(), value));
            command.SetResultText(value);
            break;
        }
        case FlashCommandSetVariable: {
            std::wstring name, value;
            command.GetNameAndValue(name, value);
            command.SetResult(player->SetVariableOnThread(name, value));
            break;
        }
        // The plug-in takes no FlashVars.
        case FlashCommandSetFlashVars: command.SetResult(false); break;
        default: break;
        }
    } catch (...) {
        // The command keeps its false result.
    }
}

OSXFlashThreader::OSXFlashThreader() : m_messenger(new OSXFlashThreadMessenger)
{
    m_messenger->Start();
}

void OSXFlashThreader::SetBeforeQuit(std::function<void()> beforeQuit)
{
    std::lock_guard<std::mutex> lock(g_beforeQuitMutex);
    g_beforeQuit = std::move(beforeQuit);
}

OSXFlashThreader::~OSXFlashThreader()
{
    // The callback is moved out under the lock and called after it is released, so it may call
    // SetBeforeQuit itself. The plug-in thread still serves at that point, so it may also send
    // commands.
    std::function<void()> beforeQuit;
    {
        std::lock_guard<std::mutex> lock(g_beforeQuitMutex);
        beforeQuit = std::move(g_beforeQuit);
        g_beforeQuit = nullptr;
    }
    if (beforeQuit)
        beforeQuit();
    FlashCommand quit(nullptr, FlashCommandQuit);
    m_messenger->Send(quit);
    // Send returns when the quit was run or withdrawn, not when the thread has ended, so the end
    // is waited for separately.
    for (int step = 0; step < kQuitWaitSteps && !m_messenger->HasFinished(); ++step)
        std::this_thread::sleep_for(std::chrono::milliseconds(kQuitWaitStepMs));
    if (!m_messenger->HasFinished()) {
        TraceLog(L"The Flash plug-in thread did not end; it is left running");
        // Deleting the messenger here would free the slot and the quit flag while the thread still
        // uses them.
        return;
    }
    delete m_messenger;
}
