// A movie replaced, overwritten or cut on disk while a deck plays it: the
// back ends only meet an early end, a failed read or garbage pictures, and
// played on without a word. Each player remembers the file's size and time
// when it opened it and looks again where its stream ends or fails (once a
// pass through the movie, never per picture), so that the artist reads one
// line naming the file.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

class MovieFileWatch {
public:
    // Remembers the file's size and time as it stands now.
    void Remember(const std::wstring& path);
    // True, with one line in the log naming the player and the file, the
    // first time after Remember that the file is found changed or gone.
    bool CheckChanged(const wchar_t* player);

private:
    std::wstring m_path;
    bool m_known = false;
    bool m_said = false;
    off_t m_size = 0;
    struct timespec m_changed = {};
};
