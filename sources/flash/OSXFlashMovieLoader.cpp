/*
 * Holds one small movie acquired from construction until Exit and makes a new player for each
 * source requested. The boot movie goes at whichever comes first: Exit, the destructor or the
 * plug-in thread's before-quit hook; a later call finds no player and returns.
 */
#include "sources/flash/OSXFlashMovieLoader.h"

#include "core/FourCC.h"
#include "core/files/Path.h"
#include "core/SetupData.h"
#include "sources/flash/FlashPluginLibrary.h"
#include "sources/flash/OSXFlashMoviePlayer.h"
#include "sources/flash/OSXFlashThreader.h"

OSXFlashMovieLoader::OSXFlashMovieLoader() : MovieLoader(MakeFourCC("SWF_"), L"Netscpae Flash Movie Loader")
{
    // The settings store belongs to this thread, so the folder is read here
    // rather than where the plug-in thread searches.
    std::wstring folder;
    if (SetupData* settings = SetupData::GetInstance())
        if (settings->GetString(FlashPluginLibrary::kFolderKey, folder))
            FlashPluginLibrary::GetInstance().SetSearchFolder(folder);
    StartBootMovie();
}

OSXFlashMovieLoader::~OSXFlashMovieLoader()
{
    Exit();
}

void OSXFlashMovieLoader::StartBootMovie()
{
    Path path(kBootMovie, true);
    auto player = std::make_unique<MozillaHost::OSXFlashMoviePlayer>(path.GetPortablePath());
    // A movie that does not open is deleted with the local pointer, and no hook is set.
    if (!player->OpenIfNeeded())
        return;
    m_bootAcquired = player->Acquire(false);
    m_bootPlayer = std::move(player);
    // The hook captures this, so Exit clears it before the loader can go away.
    OSXFlashThreader::SetBeforeQuit([this] { Exit(); });
}

void OSXFlashMovieLoader::Exit()
{
    if (!m_bootPlayer)
        return;
    OSXFlashThreader::SetBeforeQuit(nullptr);
    // Release is owed only for an Acquire that succeeded.
    if (m_bootAcquired)
        m_bootPlayer->Release();
    m_bootAcquired = false;
    m_bootPlayer.reset();
}

VisualSource* OSXFlashMovieLoader::CreateSource(Path& path)
{
    return new MozillaHost::OSXFlashMoviePlayer(path.GetPortablePath());
}
