// The largest movie picture the players take. A picture larger than the
// graphics card's largest texture could never be shown, and a damaged or
// hostile header can claim any size: each player refuses such a movie
// before it allocates anything of that size.
#pragma once

#include <cstdint>
#include <string>

// The GPU layer's largest texture side once a renderer was measured; 8192
// before that (the tools, the tests).
std::int32_t GetLargestPictureSide();

// True for a picture that fits. False for a larger one, with a line in the
// log that names the player, the file and both sizes.
bool CheckPictureSize(const wchar_t* player, const std::wstring& path, std::int32_t width, std::int32_t height);
