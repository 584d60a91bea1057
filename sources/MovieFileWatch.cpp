/*
 * Remember records a file's size and modification time, and CheckChanged compares them with a
 * fresh stat. The first difference is logged and returns true; after that the watch stays silent
 * until Remember runs again.
 */
#include "sources/MovieFileWatch.h"

#include "core/text/TextConversions.h"
#include "core/Trace.h"

#include <sys/stat.h>

namespace {

bool Stat(const std::wstring& path, struct stat& status)
{
    std::string utf8;
    return WideToUtf8(path, utf8) && stat(utf8.c_str(), &status) == 0;
}

} // namespace

void MovieFileWatch::Remember(const std::wstring& path, const wchar_t* player)
{
    struct stat status = {};
    m_path = path;
    m_player = player;
    m_said = false;
    // A path that cannot be read, or is no regular file, turns the watch off: CheckChanged then
    // returns false at once.
    m_known = Stat(path, status) && S_ISREG(status.st_mode);
    m_size = status.st_size;
    m_changed = status.st_mtim;
}

bool MovieFileWatch::CheckChanged()
{
    const wchar_t* player = m_player;
    if (!m_known || m_said)
        return false;
    struct stat status = {};
    const bool there = Stat(m_path, status);
    // The nanoseconds count too: a rewrite to the same size within the same second still differs
    // where the file system records them.
    if (there && status.st_size == m_size && status.st_mtim.tv_sec == m_changed.tv_sec &&
        status.st_mtim.tv_nsec == m_changed.tv_nsec)
        return false;
    m_said = true;
    if (!there)
        TraceLog(L"%ls: movie %ls was removed while it played: it plays on with what was read", player, m_path);
    else
        TraceLog(L"%ls: movie %ls was replaced, overwritten or cut while it played (%lld bytes, %lld when it "
                 L"opened): it plays what can still be read",
                 player, m_path, static_cast<long long>(status.st_size), static_cast<long long>(m_size));
    return true;
}
