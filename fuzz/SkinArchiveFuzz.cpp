// Feeds arbitrary bytes to the resource archive's reader and to every entry
// of it, as the program reads its skin: the pictures through the picture
// loading of the resources service, the layout and other texts as text. An
// even first byte makes the rest the archive file itself; an odd one makes
// the rest a list of entries (a byte for the entry's kind, two for its
// length, then its bytes), written as a well-formed ZIP archive so that the
// entries' contents are reached. Any crash, hang, leak or undefined
// behaviour is a finding.
#include "fuzz/FuzzSetUp.h"

#include "core/files/Path.h"
#include "core/files/VexWxResourcesService.h"
#include "core/xml/XmlDocument.h"

#include <wx/image.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace {

FuzzFolder* folder = nullptr;

// The kinds of entry a skin archive holds.
const char* const kNames[] = {"bitmaps/a.png", "bitmaps/b.jpg", "bitmaps/c.gif", "bitmaps/d.bmp", "layout.xrc",
                              "mappings.xml", "bitmaps/e.tga", "bitmaps/"};

bool WriteEntries(const std::string& file, const std::uint8_t* data, std::size_t size)
{
    wxFFileOutputStream out(file, "wb");
    wxZipOutputStream zip(out);
    for (std::size_t at = 0; at + 3 <= size;) {
        const char* name = kNames[data[at] % std::size(kNames)];
        const std::size_t length = std::min<std::size_t>(std::size_t(data[at + 1]) << 8 | data[at + 2], size - at - 3);
        const std::string entry = std::string(name) + (name[std::strlen(name) - 1] == '/' ? "" : std::to_string(at));
        if (entry.back() == '/')
            zip.PutNextDirEntry(entry);
        else if (zip.PutNextEntry(entry))
            zip.Write(data + at + 3, length);
        at += 3 + length;
    }
    return zip.Close() && out.Close();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    folder = &StartPictureFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string file = folder->File("resources.dat");
    const bool written = data[0] % 2 == 0 ? WriteFuzzFile(file, data + 1, size - 1) : WriteEntries(file, data + 1, size - 1);
    if (!written)
        return 0;
    // A fresh service for every archive, as a start-up makes one.
    VexWxResourcesService* resources = VexWxResourcesService::Install();
    resources->AddArchive(Path(folder->WideFile("resources.dat")));
    resources->GetArchiveProblem();
    for (Path& entry : resources->List(Path(L""), L"")) {
        if (resources->GetEntryKind(entry) != EntryFile)
            continue;
        const std::wstring name = entry.Resolve();
        if (name.size() > 4 && (name.compare(name.size() - 4, 4, L".xrc") == 0 || name.compare(name.size() - 4, 4, L".xml") == 0)) {
            std::size_t length = 0;
            std::wstring why;
            std::unique_ptr<wchar_t[]> text(resources->ReadText(entry, &length, &why, XmlDocument::kMaxSmallFileBytes));
            if (text) {
                XmlDocument document;
                document.Parse(text.get());
            }
        } else {
            std::unique_ptr<wxImage> image(resources->LoadImage(entry, VexWxResourcesService::kAnyImageType));
        }
    }
    VexResourcesService::Uninstall();
    return 0;
}
