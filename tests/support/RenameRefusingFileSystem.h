// The real file system, except that moving a file always fails: a save that
// writes beside its target and renames can then be shown to leave the old
// file alone. Unlike a read-only folder, this also holds for root.
#pragma once

#include "core/files/WXWSysFileSystem.h"

class RenameRefusingFileSystem : public WXWSysFileSystem {
public:
    bool Rename(const wchar_t*, const wchar_t*) override { return false; }
};
