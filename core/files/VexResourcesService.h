// The resources service: the ZIP resource archive beside the executable
// ("res:resources.dat") with ordinary files as the fallback. A path whose
// in-archive flag is set names an archive entry (its resolved text, '/'
// separated, folder entries ending in '/'); every other path names a file.
//
// Contract: every operation runs under one process-wide recursive lock, so
// any thread may call and an operation may call another. Nothing is logged
// except a damaged archive entry and a picture refused for its size;
// missing archives, entries and files give null, an empty list or
// EntryMissing.
#pragma once

#include "core/files/Path.h"
#include "core/Singleton.h"
#include "core/files/SysFileSystem.h"

#include <string>
#include <vector>

// A readable resource; the implementation says how it is read.
class VexInputStream {
public:
    virtual ~VexInputStream() = default;
};

class VexResourcesService : public T_Installable<VexResourcesService> {
public:
    // Makes archive-candidate paths ask the installed service.
    VexResourcesService();

    // Registers a ZIP archive (a file-system path); a missing one is ignored.
    // Archives registered earlier win over later ones for the same name.
    virtual void AddArchive(const Path& archive) = 0;
    // A new stream (the caller deletes it) over the entry or file, or null.
    virtual VexInputStream* Open(const Path& path) = 0;
    // For a path in the archive, the first entry of that exact name: a folder
    // when the name ends with '/'; for any other path, the file system's kind.
    virtual EntryKind GetEntryKind(const Path& path) = 0;
    // The entry or file as text decoded by its byte-order mark: a new array
    // (the caller delete[]s it) ending with a zero character, or null. With
    // length, the number of characters before the zero is stored there.
    // With why, a null answer stores there what is wrong with the file (a
    // sentence such as "the file does not exist"), and the caller reports
    // it; without, the service logs what it finds worth knowing. A file or
    // entry of more than maxBytes is refused before it is read (0: the
    // service's own limit, set for the largest of texts).
    virtual wchar_t* ReadText(const Path& path, std::size_t* length, std::wstring* why, std::int64_t maxBytes) = 0;
    wchar_t* ReadText(const Path& path, std::size_t* length, std::wstring* why) { return ReadText(path, length, why, 0); }
    wchar_t* ReadText(const Path& path, std::size_t* length) { return ReadText(path, length, nullptr, 0); }
    // The archive entries, in archive order, whose names begin with the
    // folder's resolved text and match the pattern as whole names ('*' any
    // run, '/' included; '?' one character; "*.*" and "" every name); each is
    // a path in the archive. Sub-folders' entries are included.
    virtual std::vector<Path> List(const Path& folder, const std::wstring& pattern) = 0;
};
