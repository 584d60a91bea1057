// The installed file-system service: entry and media kinds of paths, the
// parts of a path, folder operations and file objects.
//
// Contract: paths are wide, null is taken as the empty text; aliases in them
// ("prefs:", "res:", ...) are resolved before the disk is asked. Failures show
// only in results (null, false, EntryMissing, MediaNone). The service takes
// no lock of its own and is called from any thread, except that two List
// calls must not overlap; texts returned by GetFolder, GetName and GetVolume
// are the calling thread's own and stay valid until its next call of the same
// operation.
#pragma once

#include "core/SimpleList.h"
#include "core/Singleton.h"

#include <cstdint>

class Path;
class VexFile;

enum EntryKind : std::int32_t {
    EntryFile = 0,
    EntryFolder = 1,
    EntryMissing = 2,
};

enum MediaKind : std::int32_t {
    MediaNone = 0, // not a media file, or missing
    MediaJpeg = 1,
    MediaBmp = 2,
    MediaGif = 3,
    MediaPng = 4,
    MediaAvi = 5,
    MediaQuickTime = 6,
    MediaMpeg = 7, // the MPEG family: MPEG, DV, Matroska, MP4, VOB, transport streams
    MediaWindowsMedia = 8,
    MediaCamera = 9, // given by paths, never by the file system
    MediaFlash = 10,
    MediaFolder = 11, // given by paths, never by the file system
};

class SysFileSystem : public T_Installable<SysFileSystem> {
public:
    // EntryFolder when a folder is there, else EntryFile when a file is, else EntryMissing.
    virtual EntryKind GetEntryKind(const wchar_t* path) = 0;
    // A kind from 0 to 8 or 10, from the path's extension.
    virtual MediaKind GetMediaKind(const wchar_t* path) = 0;
    // The folder part with its volume, "" for a bare file name.
    virtual const wchar_t* GetFolder(const wchar_t* path) = 0;
    // The file name without folder and extension.
    virtual const wchar_t* GetName(const wchar_t* path) = 0;
    // The volume without its separator; "" where paths have none.
    virtual const wchar_t* GetVolume(const wchar_t* path) = 0;
    virtual wchar_t GetSeparator() = 0;
    // Makes one folder (its parent must exist); true when the path then exists.
    virtual bool CreateDir(const wchar_t* path) = 0;
    // Moves a file, replacing an existing destination.
    virtual bool Rename(const wchar_t* source, const wchar_t* destination) = 0;
    virtual bool Delete(const wchar_t* path) = 0;
    virtual bool Copy(const wchar_t* source, const wchar_t* destination, bool overwrite) = 0;
    // A new file object (the caller deletes it) for the mode "rb" (read) or
    // "wb" (create or truncate, then write); null when the file cannot be opened.
    virtual VexFile* Open(const wchar_t* path, const char* mode) = 0;
    // A new iterator (the caller deletes it) over the folder's files and
    // folders, hidden ones included, whose names match the pattern ('*' and
    // '?'; "*.*" and an empty pattern match every name), sorted by name. Each
    // entry is the folder's text as given, '/' and the name. The entries
    // belong to the service and live until the next List.
    virtual I_Iterator<Path>* List(const wchar_t* folder, const wchar_t* pattern) = 0;
};
