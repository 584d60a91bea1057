// GStreamer is started once per process, on first use, by whichever player
// or camera needs it first.
#pragma once

#include <string>

namespace dshow {

// True when GStreamer runs; otherwise false and why it could not start.
bool EnsureGStreamer(std::wstring& error);

} // namespace dshow
