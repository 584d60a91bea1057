#include "core/files/Path.h"

#include "core/SimpleList.h"
#include "core/Trace.h"

#include <filesystem>
#include <system_error>

namespace {

// Ready before any static constructor runs; deletes the aliases at exit.
constinit T_SimpleList<Path::Alias> g_aliases(true, false);
constinit Path::ArchiveQuery g_archiveQuery = nullptr;

Path::Alias* FindAliasEntry(const std::wstring& name)
{
    IteratorPtr<Path::Alias> it(g_aliases.CreateIterator());
    for (; !it->IsDone(); it->Next())
        if (it->Current()->name == name)
            return it->Current();
    return nullptr;
}

// wstring::compare against a prefix of s without copying it.
bool PrefixIs(const std::wstring& s, std::size_t length, const wchar_t* name)
{
    return s.compare(0, length, name) == 0;
}

} // namespace

Path::Path(const std::wstring& text, bool archiveCandidate) : m_given(text)
{
    if (archiveCandidate && g_archiveQuery) {
        m_inArchive = true;
        m_inArchive = g_archiveQuery(*this);
    }
}

Path::Path(const wchar_t* text, bool archiveCandidate) : Path(std::wstring(text ? text : L""), archiveCandidate) {}

Path::Path(const Path& other) : m_given(other.m_given), m_inArchive(other.m_inArchive) {}

Path& Path::operator=(const Path& other)
{
    if (this != &other) {
        m_given = other.m_given;
        m_inArchive = other.m_inArchive;
        m_resolved.clear();
        m_relative.clear();
    }
    return *this;
}

void Path::SetAlias(const std::wstring& name, const std::wstring& replacement)
{
    if (Alias* alias = FindAliasEntry(name)) {
        alias->replacement = replacement;
        return;
    }
    g_aliases.Append(new Alias{replacement, name});
}

const std::wstring* Path::FindAlias(const std::wstring& name)
{
    const Alias* alias = FindAliasEntry(name);
    return alias ? &alias->replacement : nullptr;
}

void Path::SetArchiveQuery(ArchiveQuery query)
{
    g_archiveQuery = query;
}

std::wstring Path::Resolve() const
{
    std::wstring s = m_given;
    for (int step = 0;; ++step) {
        const std::size_t colon = s.find(L':');
        if (colon == std::wstring::npos)
            return s;
        if (m_inArchive && colon == 3 && PrefixIs(s, colon, L"res"))
            return s.substr(colon + 1);
        const Alias* alias = FindAliasEntry(s.substr(0, colon));
        if (!alias)
            return s;
        if (step == kMaxAliasSteps) {
            TraceDebug(L"Alias loop while resolving %ls, stopped at %ls", m_given, s);
            return s;
        }
        s = alias->replacement + L"/" + s.substr(colon + 1);
    }
}

std::wstring Path::GetAbsolutePath() const
{
    const std::wstring resolved = Resolve();
    if (resolved.empty())
        return resolved;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(resolved), error);
    // Without a working folder (it was deleted) the path stays as it is.
    if (error)
        return resolved;
    return absolute.lexically_normal().wstring();
}

const std::wstring& Path::GetFullPath()
{
    m_resolved = Resolve();
    return m_resolved;
}
