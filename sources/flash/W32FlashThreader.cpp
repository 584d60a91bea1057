/*
 * Carries Flash commands from a calling thread to the player's Do methods. Send wraps a command in
 * a callable for the slot, RunPending lets the user-interface thread pick it up, and both ways end
 * in Execute, which turns the command code into a player call. The threader's lifetime brackets
 * the hook through which pending commands are reached.
 */
#include "sources/flash/W32FlashThreader.h"

#include "sources/flash/FlashCommand.h"
#include "sources/MainThreadWork.h"
#include "sources/flash/W32FlashMoviePlayer.h"

namespace {

bool RunPendingFlashCommand()
{
    // Without a threader there is no slot to serve, so the hook reports that nothing ran.
    W32FlashThreader* threader = W32FlashThreader::PeekInstance();
    return threader && threader->GetCommandSlot().RunPending();
}

} // namespace

void FlashCommandSlot::Send(FlashCommand& command)
{
    // Capturing by reference is enough because Run returns only once the command has run or was
    // withdrawn.
    auto run = [&command] { Execute(command); };
    m_slot.Run(run);
}

bool FlashCommandSlot::RunPending()
{
    return m_slot.RunPending();
}

void FlashCommandSlot::Execute(FlashCommand& command)
{
    auto* player = dynamic_cast<W32FlashMoviePlayer*>(command.GetPlayer());
    // A command for another kind of player, or for none, leaves its result as it was.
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
