// pavo-make-skin ARCHIVE: draws every picture of the user interface's skin
// and writes them into the ZIP resource archive ARCHIVE (entries under
// "bitmaps/"). Two runs give the same bytes. The build writes the run
// folder's resources.dat with it.
#include "tools/PictureTool.h"
#include "tools/ToolArguments.h"
#include "tools/skin/SkinArchive.h"
#include "tools/skin/SkinDrawing.h"

#include <wx/image.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>

namespace {

// Each picture in the list is drawn, encoded and kept in memory under its entry name, and the
// archive is written only once all have succeeded. A missing drawing or a failed encoding thus
// ends the run before the archive or its folder is touched. The map hands the entries over sorted
// by name, whatever the list's order.
const char kUsage[] =
    "usage: pavo-make-skin ARCHIVE\n"
    "Draws the skin's pictures and writes them into the resource archive ARCHIVE.\n";

// The first of the three drawing functions to return a canvas wins; an empty result means that
// none knows the name.
std::optional<SkinCanvas> Draw(const SkinPicture& picture)
{
    // Cuts eight characters without comparing them, so every entry must begin with the prefix.
    const std::string name = picture.entry.substr(std::string("bitmaps/").size());
    if (auto drawn = DrawControlPicture(name, picture))
        return drawn;
    if (auto drawn = DrawArtPicture(name, picture))
        return drawn;
    return DrawEffectPicture(name, picture);
}

} // namespace

int main(int argc, char** argv)
{
    ToolArguments arguments("pavo-make-skin", kUsage);
    if (!arguments.Parse(argc, argv, 1, 1))
        return arguments.Status();
    const PictureToolStart start(argc, argv);
    if (!start.IsOk())
        return arguments.Fail(kExitFailure, "wxWidgets failed to initialise");
    // wxImage owns the handler from here on.
    wxImage::AddHandler(new wxGIFHandler);

    std::map<std::string, SkinBytes> entries;
    for (const SkinPicture& picture : SkinPictures()) {
        const std::optional<SkinCanvas> drawn = Draw(picture);
        if (!drawn)
            return arguments.Fail(kExitFailure, "no drawing for " + picture.entry);
        SkinBytes bytes = EncodeSkinPicture(*drawn, picture.entry, picture.masked);
        if (bytes.empty())
            return arguments.Fail(kExitFailure, "cannot encode " + picture.entry);
        entries[picture.entry] = std::move(bytes);
    }
    const std::string& archive = arguments.Operands()[0];
    std::error_code failure;
    // Made absolute first, because a bare "resources.dat" has an empty parent path.
    const std::filesystem::path folder = std::filesystem::absolute(archive, failure).parent_path();
    if (!failure)
        std::filesystem::create_directories(folder, failure);
    // Catches both steps: after a failed absolute the creation is skipped and its error kept.
    if (failure)
        return arguments.Fail(kExitFailure, "cannot make the folder " + folder.string() + ": " + failure.message());
    if (!WriteSkinArchive(archive, entries))
        return arguments.Fail(kExitFailure, "cannot write the archive " + archive);
    return kExitOk;
}
