// Pictures written to files (thumbnails beside the media, the render tools'
// frames) open their file as every written file does (platform/files/
// RegularOpen.h): a named pipe or a device in the file's place is refused,
// never waited on.
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

class wxImage;

// Writes the picture in the format; false when the file cannot be opened as
// a regular file or the picture cannot be written whole (errno tells why).
bool SaveImageFile(const wxImage& image, const wxString& path, wxBitmapType type);
