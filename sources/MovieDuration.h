// A movie's header may claim any duration: a damaged or hostile one claims
// days for a clip of seconds, and a deck would then play its last picture
// for ever while the position slider stands still. The back ends that take
// the duration from the header check it against the time of the movie's
// last pictures, as FFmpeg reads them from the container's index or from
// its end, and keep the shorter one that holds.
#pragma once

#include <string>

// The duration to keep for the movie at that path whose header claims
// `claimed` seconds: the end of its last video picture when that is known
// and shorter, with a line in the log that names the player, the file and
// both durations; otherwise `claimed`. A file is read once while its size
// and time stay the same. Any thread.
double CheckMovieDuration(const wchar_t* player, const std::wstring& path, double claimed);
