/*
 * Encodes finished canvases into image file bytes and packs named byte blocks into a ZIP.
 * EncodeSkinPicture chooses the format from the end of the name, and WriteSkinArchive takes the
 * collected blocks, derives their folders and writes everything in sorted order. The two share no
 * state. Failure is reported by return value: empty bytes from the first, false from the second.
 */
#include "tools/skin/SkinArchive.h"

#include "tools/skin/SkinPalette.h"

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <memory>
#include <set>

namespace {

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

SkinBytes Encoded(wxImage& image, wxBitmapType type)
{
    wxMemoryOutputStream out;
    if (!image.SaveFile(out, type))
        return {};
    SkinBytes bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

} // namespace

SkinBytes EncodeSkinPicture(const SkinCanvas& canvas, const std::string& name, bool masked)
{
    if (EndsWith(name, ".jpg")) {
        wxImage image = canvas.Opaque();
        image.SetOption(wxIMAGE_OPTION_QUALITY, 95);
        return Encoded(image, wxBITMAP_TYPE_JPEG);
    }
    if (EndsWith(name, ".png")) {
        wxImage image = masked ? canvas.WithAlpha() : canvas.Opaque();
        return Encoded(image, wxBITMAP_TYPE_PNG);
    }
    if (EndsWith(name, ".gif")) {
        wxImage image = canvas.Indexed(skin::kMask);
        return Encoded(image, wxBITMAP_TYPE_GIF);
    }
    return {};
}

bool WriteSkinArchive(const std::string& archive, const std::map<std::string, SkinBytes>& entries)
{
    std::set<std::string> folders;
    // Each slash yields one folder, kept with its trailing slash: "a/b/c.png" gives "a/" and
    // "a/b/".
    for (const auto& [name, bytes] : entries)
        for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            folders.insert(name.substr(0, slash + 1));
    // The set sorts and drops duplicates. A prefix sorts before longer names, so "skin/" comes
    // ahead of "skin/micro.png".
    std::set<std::string> names(folders);
    for (const auto& [name, bytes] : entries)
        names.insert(name);

    const wxString target = wxString::FromUTF8(archive.c_str());
    const wxString temporary = target + ".writing";
    // The same moment for every entry, so that the bytes repeat.
    const wxDateTime when(1, wxDateTime::Jan, 2024, 12, 0, 0);
    bool written = false;
    {
        // The enclosing block destroys the stream before the rename below, as some platforms
        // refuse to rename an open file.
        wxFFileOutputStream file(temporary, "wb");
        if (file.IsOk()) {
            wxZipOutputStream zip(file, 9, wxConvUTF8);
            written = true;
            for (const std::string& name : names) {
                const wxString entry = wxString::FromUTF8(name.c_str());
                if (folders.count(name)) {
                    written = written && zip.PutNextDirEntry(entry, when);
                    continue;
                }
                const SkinBytes& bytes = entries.at(name);
                written = written && zip.PutNextEntry(entry, when) && zip.Write(bytes.data(), bytes.size()).IsOk();
            }
            // Close stands first in each condition so that it runs even after an earlier failure.
            // The ZIP goes before the file because closing it still writes the archive's
            // directory.
            written = zip.Close() && written;
            written = file.Close() && written;
        }
    }
    if (written && wxRenameFile(temporary, target, true))
        return true;
    if (wxFileExists(temporary))
        wxRemoveFile(temporary);
    return false;
}
