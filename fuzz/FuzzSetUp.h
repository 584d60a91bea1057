// The set-up the fuzz targets share, made once in LLVMFuzzerInitialize.
#pragma once

#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzResources.h"

#include "core/files/Path.h"
#include "core/files/SysFileSystem.h"
#include "core/files/VexResourcesService.h"
#include "core/files/WXWSysFileSystem.h"
#include "core/Memory.h"
#include "core/text/StringService.h"

#include <wx/image.h>
#include <wx/log.h>

#include <string>

// For a reader that meets its input as a file of the user's: the program's
// string service and file system, and the run's own folder, kept until the
// process exits. With an alias ("prefs"), the alias names the folder.
inline FuzzFolder& StartFileFuzzing(const wchar_t* alias = nullptr)
{
    StringService::Install(new W32StringService);
    SysFileSystem::Install(new WXWSysFileSystem);
    static FuzzFolder folder;  // removed with its files at exit
    if (alias) {
        const std::string path = folder.Path();
        Path::SetAlias(alias, std::wstring(path.begin(), path.end()));
    }
    return folder;
}

// For a reader of pictures (and of what holds them): the toolkit's picture
// handlers with its own log messages dropped, the memory service, and what a
// file reader has.
inline FuzzFolder& StartPictureFuzzing()
{
    wxLog::EnableLogging(false);
    wxInitAllImageHandlers();
    Memory::Install(new WXWMemory);
    return StartFileFuzzing();
}

// For a reader that takes its text from the resources service: the string
// service, and resources whose every path reads as the current input.
inline FuzzResources& StartResourceFuzzing()
{
    StringService::Install(new W32StringService);
    auto* resources = new FuzzResources;
    VexResourcesService::Install(resources);
    return *resources;
}
