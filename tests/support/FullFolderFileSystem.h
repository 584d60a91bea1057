// The real file system, except that one folder is on a full disk: a file in
// it is made (a full disk still has room for names), but every byte written
// to it fails with ENOSPC once it leaves the stream's buffer, as /dev/full
// answers. Moves and deletes work as they do on a full disk.
#pragma once

#include "core/files/Path.h"
#include "core/files/WXVexFile.h"
#include "core/files/WXWSysFileSystem.h"

#include <cstdio>
#include <memory>
#include <string>

class FullFolderFileSystem : public WXWSysFileSystem {
public:
    explicit FullFolderFileSystem(std::wstring folder) : m_folder(std::move(folder)) {}

    VexFile* Open(const wchar_t* path, const char* mode) override
    {
        if (std::string(mode).find_first_of("wa+") == std::string::npos || !Inside(path))
            return WXWSysFileSystem::Open(path, mode);
        std::unique_ptr<VexFile> made(WXWSysFileSystem::Open(path, mode));
        if (!made)
            return nullptr;
        std::FILE* full = std::fopen("/dev/full", "we");
        return full ? new WXVexFile(full) : nullptr;
    }

private:
    bool Inside(const wchar_t* path) const
    {
        const std::wstring text = Path(path ? path : L"").Resolve(); // the aliases as the disk sees them
        return text.size() > m_folder.size() && text.compare(0, m_folder.size(), m_folder) == 0 &&
               text[m_folder.size()] == L'/';
    }

    std::wstring m_folder;
};
