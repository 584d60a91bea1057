// A save writes its file beside the target under a temporary name of its own
// and renames it over the target. A save that is killed before the rename
// leaves that temporary behind; the next save of the same file removes the
// ones whose process has gone.
#pragma once

#include <string>

namespace files {

// "<file>.saving-<this process's id>-<serial>": the process id tells later
// saves whether the save that made it may still be running.
std::string SaveTemporaryName(const std::string& file, unsigned serial);

// Deletes the regular files beside `file` named exactly as SaveTemporaryName
// names them for a process that no longer runs. Names of live processes
// (this one included, and those of other users, which cannot be asked) and
// every other name are left alone; failures are silent, the next save tries
// again.
void RemoveDeadSaveTemporaries(const std::string& file);

} // namespace files
