/*
 * Creates a graph player for a path and tells it whether the name ends in .wmv. Such a player
 * leaves the graph's rate alone when the speed changes. Only the name counts here, so Windows
 * Media under another extension is played like the other kinds.
 */
#include "sources/dshow/DSMovieLoader.h"

#include "core/FourCC.h"
#include "core/files/Path.h"
#include "sources/dshow/DSMoviePlayer.h"

#include <cwctype>

namespace {

// Windows Media files keep their own rate: the name decides, in any case.
bool IsWindowsMediaName(const std::wstring& path)
{
    const std::wstring suffix = L".wmv";
    // A shorter path would wrap the unsigned subtraction below.
    if (path.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (wchar_t(std::towlower(path[path.size() - suffix.size() + i])) != suffix[i])
            return false;
    return true;
}

} // namespace

DSMovieLoader::DSMovieLoader() : MovieLoader(MakeFourCC("DS__"), L"Direct Show Movie Loader") {}

VisualSource* DSMovieLoader::CreateSource(Path& path)
{
    const std::wstring& resolved = path.GetFullPath();
    auto* player = new DSMoviePlayer(resolved, IsWindowsMediaName(resolved));
    player->SetLoader(this);
    return player;
}

bool DSMovieLoader::Accepts(MediaKind kind)
{
    return kind == MediaAvi || kind == MediaMpeg || kind == MediaWindowsMedia;
}
