// The Flash browser plug-in library: found once per run, loaded once and
// never unloaded, with the plug-in's function table and the browser function
// table that the host gives it (FlashBrowserFunctions.cpp).
//
// The library is looked for in two places only: "Flash Player/NPSWF32.dll"
// in the program's folder ("bin:"), then the same file name in the folder
// that the settings store names under "FLASHPLUGINFOLDER", which the Flash
// plug-in loader hands over at start-up. No path is built from the
// environment, and a folder that is not absolute is refused, so no library
// is ever loaded from a place the program did not choose.
//
// The search, the loading and the tables belong to the plug-in thread; the
// folder is set on the user-interface thread. A lock guards what they share.
#pragma once

#include "platform/flash/PluginInterface.h"

#include <mutex>
#include <string>

class FlashPluginLibrary {
public:
    // The process-wide record.
    static FlashPluginLibrary& GetInstance();

    // True when the library is loaded. The first call searches; later calls
    // after a failed search answer false without searching again.
    bool EnsureLoaded();
    // Loads the library at that absolute UTF-8 path and initialises it;
    // nothing is written when it cannot be loaded. True when it loaded.
    bool Load(const std::string& utf8Path);
    // Fills the browser table and calls the library's entry points.
    void Initialise();
    bool IsLoaded();

    // The folder of the second candidate; a relative folder is refused with a
    // log line. An empty text clears it.
    void SetSearchFolder(const std::wstring& folder);
    // True once: for the first failure that a player reports.
    bool TakeFirstFailure();

    np::PluginFunctions& GetPluginFunctions() { return m_pluginFunctions; }
    np::BrowserFunctions& GetBrowserFunctions() { return m_browserFunctions; }

    static constexpr const wchar_t* kLibraryName = L"NPSWF32.dll";
    static constexpr const wchar_t* kFolderKey = L"FLASHPLUGINFOLDER";

private:
    FlashPluginLibrary() = default;
    // Tries one candidate when its file can be read.
    bool TryCandidate(const std::wstring& path);

    std::mutex m_mutex;
    void* m_module = nullptr;
    bool m_searched = false;
    bool m_failureReported = false;
    std::wstring m_folder;
    np::PluginFunctions m_pluginFunctions{};
    np::BrowserFunctions m_browserFunctions{};
};

// The browser functions the host gives a plug-in, in the table's order
// (FlashBrowserFunctions.cpp).
void FillBrowserFunctions(np::BrowserFunctions& functions);
