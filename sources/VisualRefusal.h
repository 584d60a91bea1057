// Why no loader took a visual: the words a cell's line and the background's
// line give the artist, the same for both.
#pragma once

#include <string>

// What is wrong with a stored visual (a path, or "#..." for a source by
// name) that no loader opened: a missing file, a link that loops, a named
// pipe or a device, an empty folder, a picture too large, a file no loader
// reads.
std::wstring WhyVisualNotLoaded(const std::wstring& stored);
