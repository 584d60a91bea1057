// The real file system, except that one folder is read-only: creating,
// writing, moving or deleting a file in it fails with EACCES, as the kernel
// answers a user without write access. Unlike chmod, this also holds for root.
#pragma once

#include "core/files/WXWSysFileSystem.h"

#include <cerrno>
#include <string>

class ReadOnlyFolderFileSystem : public WXWSysFileSystem {
public:
    explicit ReadOnlyFolderFileSystem(std::wstring folder) : m_folder(std::move(folder)) {}

    VexFile* Open(const wchar_t* path, const char* mode) override
    {
        if (std::string(mode).find_first_of("wa+") != std::string::npos && Inside(path))
            return Refuse<VexFile*>();
        return WXWSysFileSystem::Open(path, mode);
    }
    bool Rename(const wchar_t* source, const wchar_t* destination) override
    {
        if (Inside(source) || Inside(destination))
            return Refuse<bool>();
        return WXWSysFileSystem::Rename(source, destination);
    }
    bool Delete(const wchar_t* path) override
    {
        if (Inside(path))
            return Refuse<bool>();
        return WXWSysFileSystem::Delete(path);
    }

private:
    bool Inside(const wchar_t* path) const
    {
        const std::wstring text = path ? path : L"";
        return text.size() > m_folder.size() && text.compare(0, m_folder.size(), m_folder) == 0 &&
               text[m_folder.size()] == L'/';
    }
    template <class T> static T Refuse()
    {
        errno = EACCES;
        return T{};
    }

    std::wstring m_folder;
};
