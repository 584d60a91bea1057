/*
 * Takes files by media kind alone and makes an unopened player for each; the codec is judged only
 * when that player opens.
 */
#include "sources/ffmpeg/FFMPEGMovieLoader.h"

#include "core/FourCC.h"
#include "core/files/Path.h"
#include "sources/ffmpeg/FFMPEGMoviePlayer.h"
#include "sources/FFmpegLog.h"

FFMPEGMovieLoader::FFMPEGMovieLoader() : MovieLoader(MakeFourCC("FFMG"), L"FFMPEG Movie Loader")
{
    InstallFFmpegLogHook();
}

VisualSource* FFMPEGMovieLoader::CreateSource(Path& path)
{
    // The option is passed by value, so changing it later affects only players created afterwards.
    auto* player = new FFMPEGMoviePlayer(path.GetFullPath(), m_mpegFamily);
    player->SetLoader(this);
    return player;
}

bool FFMPEGMovieLoader::Accepts(MediaKind kind)
{
    return kind == MediaAvi || kind == MediaQuickTime || kind == MediaMpeg;
}

void FFMPEGMovieLoader::SetQuickTimeAudioAllowed(bool allowed)
{
    FFMPEGMoviePlayer::SetQuickTimeAudioAllowed(allowed);
}
