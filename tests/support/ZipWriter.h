// ZIP archives that tests write, for the resources service to read.
#pragma once

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <string>
#include <vector>

// One entry of a test archive: a name ending in '/' is a folder entry.
struct ZipItem {
    std::string name;
    std::vector<unsigned char> data;
};

inline void WriteZip(const std::string& path, const std::vector<ZipItem>& items)
{
    wxFFileOutputStream file(path, "wb");
    wxZipOutputStream zip(file);
    for (const ZipItem& item : items) {
        if (!item.name.empty() && item.name.back() == '/') {
            zip.PutNextDirEntry(item.name);
            continue;
        }
        zip.PutNextEntry(item.name);
        if (!item.data.empty())
            zip.Write(item.data.data(), item.data.size());
    }
    zip.Close();
    file.Close();
}
