/*
 * Offers QuickTime as a player for four kinds of media and makes sure the service and the marshal
 * exist before the first player does.
 */
#include "sources/quicktime/QTMovieLoader.h"

#include "core/FourCC.h"
#include "core/files/Path.h"
#include "sources/quicktime/QTMarshal.h"
#include "sources/quicktime/QTMoviePlayer.h"
#include "sources/quicktime/QuicktimeSystem.h"

QTMovieLoader::QTMovieLoader() : MovieLoader(MakeFourCC("QT  "), L"QT Movie Loader")
{
    QuicktimeService::GetInstance();
    // The marshal's hook is in place before any player can need it.
    GetQTMarshalTimeout();
}

VisualSource* QTMovieLoader::CreateSource(Path& path)
{
    // The player's own constructor only passes the path on; QuickTime first sees the file in Open.
    auto* player = new QTMoviePlayer(path.GetFullPath());
    player->SetLoader(this);
    return player;
}

bool QTMovieLoader::Accepts(MediaKind kind)
{
    return kind == MediaGif || kind == MediaAvi || kind == MediaQuickTime || kind == MediaMpeg;
}
