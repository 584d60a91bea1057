/*
 * Opens the destination itself and lets wxWidgets encode into that descriptor, so true means the
 * open, the encoding and the close went well.
 */
#include "core/files/ImageFileSave.h"

#include "platform/files/RegularOpen.h"

#include <wx/image.h>
#include <wx/wfstream.h>

#include <fcntl.h>

#include <cerrno>
#include <string>

bool SaveImageFile(const wxImage& image, const wxString& path, wxBitmapType type)
{
    const int descriptor = files::OpenRegular(std::string(path.fn_str()), O_WRONLY | O_CREAT | O_TRUNC);
    if (descriptor < 0)
        return false;
    wxFileOutputStream stream(descriptor); // closes the descriptor when it goes
    const bool written = image.SaveFile(stream, type) && stream.IsOk();
    // Close may change errno, so a failed save keeps its own reason across it.
    const int reason = errno;
    const bool closed = stream.Close();
    if (written && !closed)
        return false;
    errno = reason;
    return written;
}
