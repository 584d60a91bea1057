// A file path that may begin with an alias ("bin:", "res:", "prefs:", "log:",
// "fx:", "gen:", "bitmap:", "shaders:") or a pseudo-path prefix ("#camera:").
//
// Aliases live in one process-wide list, defined on the user-interface thread
// during start-up and only read afterwards (so any thread may resolve). They
// are resolved when a path is used, repeatedly, so an alias may stand for
// another: with "shaders" = "res:Shaders/HLSL", "res" = "bin:" and "bin" =
// "/opt/pavo", "shaders:a.psh" resolves to "/opt/pavo//Shaders/HLSL/a.psh"
// (the doubled separator is harmless). A prefix that names no alias (or a text
// without ':') is left as it stands. Names compare exactly, case-sensitively.
//
// A path may name an entry of the resource archive; "res:" then resolves to
// the entry name itself ("res:bitmaps/a.png" to "bitmaps/a.png").
#pragma once

#include <string>

class Path {
public:
    struct Alias {
        std::wstring replacement;
        std::wstring name;
    };

    // Answers whether the resource archive holds the entry a path names; the
    // resources service installs one. Called with the path's in-archive flag
    // set, so that it resolves "res:" inside the archive.
    using ArchiveQuery = bool (*)(const Path& path);

    Path() = default;
    // A file-system path; with archiveCandidate the archive query decides
    // whether it names an archive entry (not, while no query is installed).
    explicit Path(const std::wstring& text, bool archiveCandidate = false);
    explicit Path(const wchar_t* text, bool archiveCandidate = false);
    // Copies the given text and the in-archive flag; the derived texts start
    // empty.
    Path(const Path& other);
    Path& operator=(const Path& other);

    // Replaces the replacement of an alias of that name, or appends a new one.
    static void SetAlias(const std::wstring& name, const std::wstring& replacement);
    // The replacement of the alias of that name, or null. The pointer stays
    // valid until that alias is set again.
    static const std::wstring* FindAlias(const std::wstring& name);
    static void SetArchiveQuery(ArchiveQuery query);

    // Resolves the aliases, keeps the result as the resolved text and returns it.
    const std::wstring& GetFullPath();
    // The same resolution without keeping it.
    std::wstring Resolve() const;

    // The text the path was made from.
    const std::wstring& GetGivenPath() const { return m_given; }
    bool IsInArchive() const { return m_inArchive; }
    void SetInArchive(bool inArchive) { m_inArchive = inArchive; }

    // Both sides are resolved first; then the texts compare exactly.
    bool operator==(const Path& other) const { return Resolve() == other.Resolve(); }

    // An alias list deeper than this is taken for a loop (an alias that leads
    // back to itself): resolution stops there with a debug trace line.
    static constexpr int kMaxAliasSteps = 64;

protected:
    std::wstring m_given;
    std::wstring m_resolved; // the last GetFullPath
    bool m_inArchive = false;
};
