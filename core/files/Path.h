// The files family: paths and their aliases, folders, the file system service,
// VexFile streams and the resource services that read pictures from them. It
// uses the top of core/ and core/text.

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

#include "core/files/SysFileSystem.h"

#include <string>
#include <string_view>

class Dir;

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
    // The resolution made absolute against the working folder, with its "."
    // and ".." steps taken out, so that it names the same file after the
    // working folder changes. Empty stays empty.
    std::wstring GetAbsolutePath() const;
    // The text with doubled separators and its "." and ".." steps taken out,
    // as std::filesystem's lexically_normal does, but on the wide text
    // itself: the standard library converts wide paths through the "C"
    // locale and throws on any character beyond ASCII.
    static std::wstring LexicallyNormal(std::wstring_view text);

    // The text the path was made from.
    const std::wstring& GetGivenPath() const { return m_given; }
    bool IsInArchive() const { return m_inArchive; }
    void SetInArchive(bool inArchive) { m_inArchive = inArchive; }

    // Both sides are resolved first; then the texts compare exactly.
    bool operator==(const Path& other) const { return Resolve() == other.Resolve(); }

    // Queries of the installed services (PathQueries.cpp). A path in the
    // archive asks the resources service, any other path the file system;
    // without the service it asks, a path is missing.
    EntryKind GetEntryKind();
    bool IsFile() { return GetEntryKind() == EntryFile; }
    bool IsDirectory() { return GetEntryKind() == EntryFolder; }
    bool Exists() { return GetEntryKind() != EntryMissing; }
    // MediaCamera for a text beginning with "#camera:", MediaFolder for a
    // folder, MediaNone when missing, else the file system's kind.
    MediaKind GetKind();
    // The resolved text with the file system's separator turned into '/'
    // (a leading pair of backslashes stays); kept as the resolved text.
    const std::wstring& GetPortablePath();
    // The path relative to the folder of base, built with "../" steps and
    // whole folder names only, keeping the case of both texts; null when
    // their volumes differ. Kept as the relative text.
    const wchar_t* GetRelativePath(Path& base, wchar_t separator = L'/');
    // The part of the portable text after its last '/' (one in first place
    // does not count); the whole text when there is none.
    std::wstring GetFileName();
    // A new folder object (the caller deletes it) for the folder part of the
    // resolved text, as a file-system path.
    Dir* GetParentDir();
    // Appends name to the given text (no separator is added) when this path
    // is a folder and name does not begin with '/'; a path in the archive
    // stays there only when the archive holds the new text. True when the
    // result is an existing file.
    bool AppendChild(const std::wstring& name);

    // An alias list deeper than this is taken for a loop (an alias that leads
    // back to itself): resolution stops there with a debug trace line.
    static constexpr int kMaxAliasSteps = 64;

protected:
    std::wstring m_given;
    std::wstring m_resolved; // the last GetFullPath
    std::wstring m_relative; // the last GetRelativePath
    bool m_inArchive = false;
};
