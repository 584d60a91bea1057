// pavo-make-demo RUNDIR: writes what a first run finds in the run folder
// besides the skin: the demo project Demo/Demo.pavo with its stills
// (Demo/Stills) and slides (Demo/Slides), the help documents under
// Documentation, and the empty text library folder texts. The demo's movie
// Demo/Loop.avi is made by the build with the ffmpeg command. Each file is
// written beside its place and renamed into it, so none is left half
// written; two runs give the same bytes.
#include "tools/PictureTool.h"
#include "tools/ToolArguments.h"
#include "tools/demo/DemoPdf.h"
#include "tools/demo/DemoPictures.h"
#include "tools/demo/DemoProject.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Main makes the operand an absolute folder, and WriteDemo fills it through a single DemoWriter,
// which joins relative paths to its root and keeps the reason of a failure in m_error. The folders
// come first, because File creates none for its target. The stills' names are gathered as the
// pictures are written, since the project's banks are built from them, and the project itself goes
// last. The first failure ends the run; files finished by then stay in place.
const char kUsage[] =
    "usage: pavo-make-demo RUNDIR\n"
    "Writes the demo project, its pictures, the help documents and the text\n"
    "library's folder into the run folder RUNDIR.\n";

class DemoWriter {
public:
    explicit DemoWriter(fs::path root) : m_root(std::move(root)) {}

    const std::string& Error() const { return m_error; }

    bool Folder(const fs::path& relative)
    {
        std::error_code failure;
        const fs::path folder = m_root / relative;
        // create_directories also returns false for a folder that already exists, so its result is
        // dropped and the error code decides. A second run over the same folder therefore
        // succeeds.
        if (fs::create_directories(folder, failure), !failure && fs::is_directory(folder, failure))
            return true;
        m_error = "cannot make the folder " + folder.string() + (failure ? ": " + failure.message() : "");
        return false;
    }

    bool File(const fs::path& relative, const std::string& bytes)
    {
        const fs::path target = m_root / relative;
        fs::path temporary = target;
        // Appends to the file name without a separator: QuickStart.pdf becomes
        // QuickStart.pdf.writing in the same folder, hence on the same file system, which the
        // rename needs.
        temporary += ".writing";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), std::streamsize(bytes.size()));
            // Closing flushes the buffer, so a full disk shows in the stream's state before the
            // rename; checked any earlier, a short file could replace a good one.
            out.close();
            std::error_code failure;
            if (out && (fs::rename(temporary, target, failure), !failure))
                return true;
        }
        // The temporary file may not exist if opening failed, so this error is dropped and the
        // message names the target.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        m_error = "cannot write " + target.string();
        return false;
    }

    bool Picture(const fs::path& relative, const SkinCanvas& canvas, wxBitmapType type)
    {
        wxImage image = canvas.Opaque();
        // Only the JPEG encoder reads the quality; the PNG slides are unaffected.
        image.SetOption(wxIMAGE_OPTION_QUALITY, 92);
        // Encoding into memory lets File do the writing, so pictures get the same temporary file
        // and rename as the documents.
        wxMemoryOutputStream out;
        if (!image.SaveFile(out, type)) {
            m_error = "cannot encode " + relative.string();
            return false;
        }
        std::string bytes(out.GetSize(), '\0');
        out.CopyTo(bytes.data(), bytes.size());
        return File(relative, bytes);
    }

private:
    fs::path m_root;
    std::string m_error;
};

bool WriteDemo(DemoWriter& writer, const fs::path& root)
{
    if (!writer.Folder("Demo/Stills") || !writer.Folder("Demo/Slides") || !writer.Folder("Documentation") ||
        !writer.Folder("texts"))
        return false;
    std::vector<std::string> stillNames;
    for (const DemoPicture& still : DemoStills()) {
        if (!writer.Picture(fs::path("Demo/Stills") / still.name, still.canvas, wxBITMAP_TYPE_JPEG))
            return false;
        stillNames.push_back(still.name);
    }
    for (const DemoPicture& slide : DemoSlides())
        if (!writer.Picture(fs::path("Demo/Slides") / slide.name, slide.canvas, wxBITMAP_TYPE_PNG))
            return false;
    const struct {
        const char* name;
        DemoDocument document;
    } documents[] = {
        {"QuickStart.pdf", QuickStartDocument()},
        {"Documentation.pdf", ManualDocument()},
        {"ReleaseNotes.pdf", ReleaseNotesDocument()},
    };
    for (const auto& d : documents)
        if (!writer.File(fs::path("Documentation") / d.name, PdfOf(d.document)))
            return false;
    const fs::path demo = root / "Demo";
    const fs::path project = demo / "Demo.pavo";
    // This call bypasses the writer, so a failure here leaves its Error() empty.
    return WriteDemoProject(project.generic_string(), DemoBanks(demo.generic_string(), stillNames));
}

} // namespace

int main(int argc, char** argv)
{
    ToolArguments arguments("pavo-make-demo", kUsage);
    if (!arguments.Parse(argc, argv, 1, 1))
        return arguments.Status();
    const PictureToolStart start(argc, argv);
    if (!start.IsOk())
        return arguments.Fail(kExitFailure, "wxWidgets failed to initialise");

    std::error_code failure;
    // Resolves dot parts by text alone: run from /work, "out/../run" gives /work/run, even if out
    // does not exist.
    const fs::path root = fs::absolute(arguments.Operands()[0], failure).lexically_normal();
    if (failure)
        return arguments.Fail(kExitFailure, "cannot use the folder " + arguments.Operands()[0]);
    DemoWriter writer(root);
    if (!WriteDemo(writer, root)) {
        // An empty error means that the project file failed, as the writer's methods set one
        // whenever they return false.
        const std::string reason =
            writer.Error().empty() ? "cannot write the demo project " + (root / "Demo/Demo.pavo").string()
                                   : writer.Error();
        return arguments.Fail(kExitFailure, reason);
    }
    return kExitOk;
}
