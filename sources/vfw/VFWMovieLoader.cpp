/*
 * Makes a Video for Windows player for an AVI or MPEG path; the FFmpeg log hook is installed on
 * construction, and each player is told its loader.
 */
#include "sources/vfw/VFWMovieLoader.h"

#include "core/FourCC.h"
#include "core/files/Path.h"
#include "sources/FFmpegLog.h"
#include "sources/vfw/VFWMoviePlayer.h"

VFWMovieLoader::VFWMovieLoader() : MovieLoader(MakeFourCC("VFW_"), L"VFW Movie Loader")
{
    InstallFFmpegLogHook();
}

VisualSource* VFWMovieLoader::CreateSource(Path& path)
{
    auto* player = new VFWMoviePlayer(path.GetFullPath());
    player->SetLoader(this);
    return player;
}

bool VFWMovieLoader::Accepts(MediaKind kind)
{
    return kind == MediaAvi || kind == MediaMpeg;
}
