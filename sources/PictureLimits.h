// The largest movie picture the players take. A picture larger than the
// graphics card's largest texture could never be shown, and a damaged or
// hostile header can claim any size: each player refuses such a movie
// before it allocates anything of that size.
#pragma once

#include <cstdint>
#include <string>

struct AVCodecContext;

// The GPU layer's largest texture side once a renderer was measured;
// kLargestUnmeasuredSide (core/pixels/PictureHeader.h) before that (the
// tools, the tests). Still pictures are held to it as movies are.
std::int32_t GetLargestPictureSide();
// The measured side alone; 0 until a renderer is measured. Refusals name
// their limit from it (LargestSideText, core/pixels/PictureHeader.h).
std::int32_t GetMeasuredPictureSide();

// True for a picture that fits. False for a larger one, with a line in the
// log that names the player, the file and both sizes, and the refusal noted
// for the file.
bool CheckPictureSize(const wchar_t* player, const std::wstring& path, std::int32_t width, std::int32_t height);

// Whether a movie's pictures fit as its container and the header of its
// first picture claim them, read by FFmpeg held to the largest picture, so
// that nothing larger is allocated on the way. True when they fit or when
// FFmpeg cannot tell (the back end's own open decides then); false, with
// CheckPictureSize's line, for a movie that claims more. False too for a
// movie whose video stream has no data at all ("… holds no picture", said
// once for the file and noted as its refusal). A file is read once while its
// size and time stay the same; every back end asks before its own decoders
// see the file.
bool CheckMoviePictures(const wchar_t* player, const std::wstring& path);

// Holds an FFmpeg decoder to the largest picture: it refuses, before
// allocating them, pictures of more pixels than the largest square and
// pictures wider or taller than the largest side, noting the size claimed
// (sources/FFmpegLog.h). Call before the decoder is opened; pictures that
// fit are allocated as FFmpeg allocates them by default.
void LimitDecoderPictures(AVCodecContext* decoder);

// Notes why the pictures of the file at that path were refused ("the movie
// is 20000 x 20000 pixels, larger than ..."), so that the line that reports
// the file unloaded can give the reason instead of a general one. Any thread.
void NotePictureRefusal(const std::wstring& path, const std::wstring& reason);
// The last reason noted for the path; empty when none was.
std::wstring GetPictureRefusal(const std::wstring& path);
