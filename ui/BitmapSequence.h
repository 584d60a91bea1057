// A numbered series of skin pictures of one size: the frames of an animated
// control or the digits of a display. File n of a series of count is
// prefix + n + extension, n from 1 to count, so the first frame carries the
// number 1. The bitmaps are the bitmap cache's (shared for the whole run);
// the sequence owns only its slot array.
//
// Contract: user-interface thread only; the caller keeps indexes below the
// count.
#pragma once

#include <memory>
#include <string>

class Path;
class wxBitmap;

class BitmapSequence {
public:
    enum Kind { kGif, kPng, kJpeg };

    BitmapSequence() = default;
    BitmapSequence(const BitmapSequence&) = delete;
    BitmapSequence& operator=(const BitmapSequence&) = delete;

    // Fills count slots from the directory; a missing file gives a null
    // slot, and a directory that does not exist logs "failed to find
    // directory" with its resolved path once, every slot then null. A
    // sequence loaded before is released first. Always true.
    bool Load(const Path& directory, const std::wstring& prefix, int count, Kind kind);
    // Slot index's bitmap, or null when its file was missing.
    wxBitmap* GetFrame(int index) const { return m_frames[index]; }
    int GetCount() const { return m_count; }
    // Frees the slot array; the bitmaps stay in the cache.
    void Release();

private:
    std::unique_ptr<wxBitmap*[]> m_frames;
    int m_count = 0;
};
