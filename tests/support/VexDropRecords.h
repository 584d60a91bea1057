// Drops made by a test: a "VexData" record or the shell's list of files,
// read by the drop target's own record reader and handed to the window as a
// real drop is.
#pragma once

#include "ui/VexDragObject.h"
#include "ui/VexDropTarget.h"

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

// Fills a drop target's record from the bytes in that format and delivers it.
inline void DeliverDrop(VexDropWindow* window, const wxDataFormat& format, const std::vector<std::uint8_t>& bytes)
{
    VexCompositeDropTarget target(window);
    target.GetRecord().SetData(format, bytes.size(), bytes.data());
    target.Deliver();
}

// Drops a "VexData" record on the window.
inline void DropVexRecord(VexDropWindow* window, std::int32_t kind, const std::wstring& text, std::uint32_t token = 0)
{
    DeliverDrop(window, VexDataFormat(), WriteVexData({kind, token, text}));
}

// Drops the shell's list (GTK's URI list) of the files.
inline void DropShellFiles(VexDropWindow* window, const std::vector<std::wstring>& files)
{
    std::string list;
    for (const std::wstring& file : files)
        list += "file://" + wxString(file).utf8_string() + "\r\n";
    DeliverDrop(window, wxDataFormat(wxDF_FILENAME), std::vector<std::uint8_t>(list.begin(), list.end()));
}
