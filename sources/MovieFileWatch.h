// A movie replaced, overwritten or cut on disk while a deck plays it: the
// back ends only meet an early end, a failed read or garbage pictures (or,
// for a file renamed over the one open, the old pictures), and played on
// without a word. Each player remembers the file's size and time when it
// opened it and looks again where a pass through its range ends and where
// its stream ends or fails (never per picture; MoviePlayer::MeetPassEnd), so
// that the artist reads one line naming the file.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

class MovieFileWatch {
public:
    // Remembers the file's size and time as it stands now; player names the
    // back end in the line (a literal).
    void Remember(const std::wstring& path, const wchar_t* player);
    // True, with one line in the log naming the player and the file, the
    // first time after Remember that the file is found changed or gone.
    bool CheckChanged();

private:
    std::wstring m_path;
    const wchar_t* m_player = L"";
    bool m_known = false;
    bool m_said = false;
    off_t m_size = 0;
    struct timespec m_changed = {};
};
