// Loading a layout that a test wrote, with the standard handlers and the
// skinned controls' own ones, as the application's start-up loads its layout.
#pragma once

#include "ui/VexControlHandlers.h"

#include <wx/filename.h>
#include <wx/xrc/xmlres.h>

#include <string>

inline bool LoadTestLayout(const std::string& file)
{
    wxXmlResource* loader = wxXmlResource::Get();
    // The standard handlers once per program: adding them again would list each twice.
    static bool standardHandlers = false;
    if (!standardHandlers) {
        loader->InitAllHandlers();
        standardHandlers = true;
    }
    RegisterVexControls();
    return loader->LoadFile(wxFileName(wxString::FromUTF8(file)));
}
