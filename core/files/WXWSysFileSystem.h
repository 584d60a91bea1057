// The file-system service over wxWidgets and the C library.
#pragma once

#include "core/files/Path.h"
#include "core/files/SysFileSystem.h"

#include <map>
#include <mutex>
#include <string>

class WXWSysFileSystem : public SysFileSystem {
public:
    EntryKind GetEntryKind(const wchar_t* path) override;
    // The extension table first; an extension it does not know is asked of
    // the MIME database once, and the answer is remembered.
    MediaKind GetMediaKind(const wchar_t* path) override;
    const wchar_t* GetFolder(const wchar_t* path) override;
    const wchar_t* GetName(const wchar_t* path) override;
    const wchar_t* GetVolume(const wchar_t* path) override;
    wchar_t GetSeparator() override;
    bool CreateDir(const wchar_t* path) override;
    bool Rename(const wchar_t* source, const wchar_t* destination) override;
    bool Delete(const wchar_t* path) override;
    bool Copy(const wchar_t* source, const wchar_t* destination, bool overwrite) override;
    // Folders are not opened. The descriptor is not inherited by child processes.
    VexFile* Open(const wchar_t* path, const char* mode) override;
    I_Iterator<Path>* List(const wchar_t* folder, const wchar_t* pattern) override;

    // The kind that a MIME type stands for, MediaNone when it is not one of ours.
    static MediaKind KindOfMimeType(const std::wstring& mimeType);
    // The kind that a lower-case extension stands for, MediaNone when unknown.
    static MediaKind KindOfExtension(const std::wstring& extension);

protected:
    // The MIME type that the machine's database gives the lower-case
    // extension; false when it knows none. Called under the MIME lock.
    virtual bool LookUpMimeType(const std::wstring& extension, std::wstring& mimeType);

private:
    T_SimpleList<Path> m_listing{true, false}; // the entries of the last List
    std::mutex m_mimeLock;                         // wx's MIME manager is not thread-safe
    std::map<std::wstring, MediaKind> m_mimeKinds; // answers so far, by extension
};
