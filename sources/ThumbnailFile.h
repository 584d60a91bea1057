// The hidden thumbnail file that movies and still images keep beside their
// media file: a BMP picture named "." + the media file's size in bytes
// (its low 16 bits, lower-case hexadecimal) + "-" + the media file's name
// with its extension + ".tmb". A changed file usually gets a new name.
//
// Reading and writing go through wxWidgets with the toolkit's log silenced,
// so a missing or damaged file never reaches the user as a message box.
#pragma once

#include <string>

class wxImage;

// The thumbnail file of a media file, or empty when the media file cannot be
// opened through the file service.
std::wstring MakeThumbnailFilePath(const std::wstring& mediaPath);
// True when the file exists and reads as a BMP picture.
bool LoadThumbnailFile(const std::wstring& path, wxImage& image);
// True when saved; otherwise the debug trace says so.
bool SaveThumbnailFile(const std::wstring& path, const wxImage& image);
