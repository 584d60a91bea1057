// A folder's listing: its entries as paths, in the resource archive when the
// folder path is in it, else on disk. The list owns its entries.
#pragma once

#include "core/files/Path.h"
#include "core/SimpleList.h"

#include <string>

class Dir : public T_SimpleList<Path> {
public:
    explicit Dir(const Path& folder) : T_SimpleList<Path>(true, false), m_path(folder) {}

    Path& GetPath() { return m_path; }
    // Replaces the entries by those of the folder that match the pattern
    // ('*', '?'; "*.*" every name); returns their number, 0 when the folder
    // is not one. Entries come sorted by name, from the archive as from
    // disk. Each entry keeps its text and in-archive flag. Any thread:
    // disk listings are taken one at a time under a process-wide lock.
    int Read(const std::wstring& pattern);
    // Why the folder cannot be listed, "" when it can: for a disk folder the
    // system's reason (missing, not a folder, access refused), for one in
    // the archive that the archive does not hold it.
    std::wstring GetReadFailure();

private:
    Path m_path;
};
