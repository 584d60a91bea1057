/*
 * Decides from the registered control's file version whether Flash movies can be played, brackets
 * the hosting module's life and makes the players. Init checks the version before it starts
 * anything, so an early failure leaves Exit nothing to end.
 */
#include "sources/flash/W32FlashMovieLoader.h"

#include "core/files/Path.h"
#include "core/Trace.h"
#include "platform/flash/FlashControl.h"
#include "sources/flash/W32FlashMoviePlayer.h"
#include "sources/flash/W32FlashThreader.h"

namespace {

// The class id of the Shockwave Flash control.
const wchar_t* const kFlashClassId = L"{D27CDB6E-AE6D-11cf-96B8-444553540000}";
constexpr std::int32_t kOldestVersion = 6;

} // namespace

int GetFlashControlVersion(std::int32_t& version)
{
    std::uint64_t fileVersion = 0;
    if (flash::GetControlFileVersion(kFlashClassId, fileVersion) != flash::kOk)
        return -1;
    // The major version is the top 16 bits of the 64-bit file version: 0x000A000200000000 gives
    // 10.
    version = std::int32_t((fileVersion >> 48) & 0xFFFF);
    return 0;
}

W32FlashMovieLoader::W32FlashMovieLoader() : MovieLoader(MakeFourCC("SWF_"), L"W32 Flash Movie Loader")
{
    W32FlashThreader::GetInstance();
}

bool W32FlashMovieLoader::Init(int)
{
    std::int32_t version = 0;
    if (GetFlashControlVersion(version) != 0) {
        TraceLog(L"Could not detect Macromedia Flash version from Windows Registry. Flash player not installed ?");
        return false;
    }
    if (version < kOldestVersion) {
        TraceLog(L"Flash player version is too old: %d", version);
        return false;
    }
    m_moduleStarted = flash::InitModule();
    // A failed registration is only logged; Init still succeeds.
    if (!flash::RegisterHostWindowClasses())
        TraceLog(L"Could not initialize ATL");
    return true;
}

void W32FlashMovieLoader::Exit()
{
    if (m_moduleStarted)
        flash::TermModule();
    // Clearing the flag keeps a second Exit from ending the module twice.
    m_moduleStarted = false;
}

VisualSource* W32FlashMovieLoader::CreateSource(Path& path)
{
    auto* player = new W32FlashMoviePlayer(path.GetFullPath());
    player->SetLoader(this);
    return player;
}
