// What the build-time picture tools share: wxWidgets started without a
// display, the JPEG and PNG handlers, and the output folder made when missing.
#pragma once

#include "tools/ToolArguments.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <functional>

// wxWidgets started for a picture tool: no display, no log boxes, the JPEG
// and PNG handlers. It must live as long as the tool's main.
class PictureToolStart {
public:
    PictureToolStart(int argc, char** argv) : m_initializer(argc, argv)
    {
        if (!m_initializer.IsOk())
            return;
        wxLog::EnableLogging(false);
        wxImage::AddHandler(new wxJPEGHandler);
        wxImage::AddHandler(new wxPNGHandler);
    }
    bool IsOk() const { return m_initializer.IsOk(); }

private:
    wxInitializer m_initializer;
};

// Parses "NAME OUTDIR" and runs write with the folder; the tool's exit status.
inline int RunPictureTool(int argc, char** argv, ToolArguments& arguments,
                          const std::function<bool(const wxString& folder)>& write, const char* what)
{
    if (!arguments.Parse(argc, argv, 1, 1))
        return arguments.Status();
    const PictureToolStart start(argc, argv);
    if (!start.IsOk())
        return arguments.Fail(kExitFailure, "wxWidgets failed to initialise");

    const wxString folder = wxString::FromUTF8(arguments.Operands()[0].c_str());
    if (!wxFileName::DirExists(folder) && !wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        return arguments.Fail(kExitFailure, "cannot make the folder " + arguments.Operands()[0]);
    if (!write(folder))
        return arguments.Fail(kExitFailure, std::string("cannot write the ") + what + " into " + arguments.Operands()[0]);
    return kExitOk;
}
