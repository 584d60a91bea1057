/*
 * Keeps the text a path was given and expands its aliases anew at each use, so a copy needs only
 * that text and the archive flag. One alias list and one query pointer serve the whole process,
 * and no lock guards them here. Resolve swaps the prefix before the first ':' until no alias
 * matches; GetFullPath stores that result, while GetAbsolutePath puts the working folder before a
 * relative one and passes it to LexicallyNormal.
 */
#include "core/files/Path.h"

#include "core/SimpleList.h"
#include "core/Trace.h"

#include <wx/filefn.h>

#include <vector>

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
        // The query runs before the constructor ends but after m_given is set; its answer replaces
        // this provisional true.
        m_inArchive = true;
        m_inArchive = g_archiveQuery(*this);
    }
}

Path::Path(const wchar_t* text, bool archiveCandidate) : Path(std::wstring(text ? text : L""), archiveCandidate) {}

Path::Path(const Path& other) : m_given(other.m_given), m_inArchive(other.m_inArchive) {}

Path& Path::operator=(const Path& other)
{
    // Self-assignment keeps the derived texts. Any other assignment empties them, so a reference
    // taken earlier from GetFullPath then shows an empty text.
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
    // Alias declares replacement before name; both are wide strings, so swapping them here would
    // still compile but break the lookup.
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
        // Tested before the alias list, where "res" may also stand. It applies after earlier
        // replacements too: with "shaders" = "res:Shaders/HLSL", "shaders:a.psh" in the archive
        // ends as "Shaders/HLSL/a.psh".
        if (m_inArchive && colon == 3 && PrefixIs(s, colon, L"res"))
            return s.substr(colon + 1);
        // The first ':' may stand anywhere: "/tmp/a:b" looks up "/tmp/a" and, without such an
        // alias, comes back unchanged.
        const Alias* alias = FindAliasEntry(s.substr(0, colon));
        if (!alias)
            return s;
        // Reached only when another alias matches, so 64 replacements are allowed and the 65th is
        // refused; the caller gets the text as far as it came.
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
    if (resolved.empty() || resolved.front() == L'/')
        return LexicallyNormal(resolved);
    // Without a working folder (it was deleted) the path stays as it is.
    const std::wstring folder = wxGetCwd().ToStdWstring();
    if (folder.empty())
        return resolved;
    return LexicallyNormal(folder + L"/" + resolved);
}

std::wstring Path::LexicallyNormal(std::wstring_view text)
{
    if (text.empty())
        return {};
    const bool rooted = text.front() == L'/';
    // Views into text, not copies, joined again before the function returns. "/a//b/../c/." leaves
    // a and c, and its last "." asks for a closing separator: "/a/c/".
    std::vector<std::wstring_view> steps;
    // A separator at the end, or a last "." or ".." that was taken out,
    // leaves the text ending in a separator.
    bool endsInSeparator = text.back() == L'/';
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find(L'/', begin);
        if (end == std::wstring_view::npos)
            end = text.size();
        const std::wstring_view step = text.substr(begin, end - begin);
        begin = end + 1;
        if (step.empty())
            continue;
        const bool last = end == text.size();
        if (step == L".") {
            endsInSeparator = endsInSeparator || last;
            continue;
        }
        if (step == L"..") {
            // A ".." cancels only a real name before it. In a relative text the surplus ones stay:
            // "a/../../b" becomes "../b".
            if (!steps.empty() && steps.back() != L"..") {
                steps.pop_back();
                endsInSeparator = endsInSeparator || last;
                continue;
            }
            // Nothing is above the root.
            if (rooted)
                continue;
        }
        steps.push_back(step);
    }
    std::wstring normal = rooted ? L"/" : L"";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0)
            normal += L'/';
        normal += steps[i];
    }
    // Every step was cancelled: "a/.." becomes "." and "/a/.." becomes "/".
    if (steps.empty())
        return rooted ? normal : L".";
    // A last ".." names a folder already.
    if (endsInSeparator && steps.back() != L"..")
        normal += L'/';
    return normal;
}

const std::wstring& Path::GetFullPath()
{
    m_resolved = Resolve();
    return m_resolved;
}
