/*
 * Finds the plug-in library, loads it and exchanges function tables with it. EnsureLoaded runs the
 * search, TryCandidate checks one path, and Load stores the module before Initialise looks up its
 * exports. The mutex covers the module, the flags and the folder, and is held only briefly around
 * each access.
 */
#include "sources/flash/FlashPluginLibrary.h"

#include "core/files/Path.h"
#include "core/files/SysFileSystem.h"
#include "core/text/TextConversions.h"
#include "core/Trace.h"
#include "core/files/VexFile.h"
#include "platform/flash/PluginHost.h"

#include <memory>

FlashPluginLibrary& FlashPluginLibrary::GetInstance()
{
    static FlashPluginLibrary library;
    return library;
}

bool FlashPluginLibrary::IsLoaded()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_module != nullptr;
}

void FlashPluginLibrary::SetSearchFolder(const std::wstring& folder)
{
    if (!folder.empty() && folder[0] != L'/') {
        TraceLog(L"The Flash plug-in folder \"%ls\" is not an absolute path; it is not searched", folder);
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_folder = folder;
}

bool FlashPluginLibrary::TakeFirstFailure()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The old flag is read and set under one lock, so only one caller can get true.
    const bool first = !m_failureReported;
    m_failureReported = true;
    return first;
}

bool FlashPluginLibrary::EnsureLoaded()
{
    std::wstring folder;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_module)
            return true;
        if (m_searched)
            return false;
        // Set before the search starts, so a failed search is not repeated.
        m_searched = true;
        // Copied so that the search runs without the lock. Load and IsLoaded take the same mutex,
        // which is not recursive, so holding it here would deadlock.
        folder = m_folder;
    }
    Path besideProgram(std::wstring(L"bin:Flash Player/") + kLibraryName);
    if (TryCandidate(besideProgram.GetPortablePath()))
        return true;
    if (!folder.empty())
        TryCandidate(folder + L"/" + kLibraryName);
    return IsLoaded();
}

bool FlashPluginLibrary::TryCandidate(const std::wstring& path)
{
    // Only an absolute path reaches the loader: nothing is looked for in the
    // working folder or along the loader's own search list.
    if (path.empty() || path[0] != L'/')
        return false;
    SysFileSystem* files = SysFileSystem::Get();
    std::unique_ptr<VexFile> file(files ? files->Open(path.c_str(), "rb") : nullptr);
    if (!file)
        return false;
    // Opening the file only proved that it can be read; it is closed before the loader gets the
    // path.
    file.reset();
    std::string utf8;
    if (!WideToUtf8(path, utf8))
        return false;
    return Load(utf8);
}

bool FlashPluginLibrary::Load(const std::string& utf8Path)
{
    // The table is cleared and given its size before the plug-in fills it in Initialise.
    m_pluginFunctions = np::PluginFunctions{};
    m_pluginFunctions.size = sizeof(np::PluginFunctions);
    void* module = flash::LoadPluginLibrary(utf8Path);
    if (!module)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_module = module;
    }
    const std::wstring shown = Utf8ToWide(utf8Path);
    TraceLog(L"Trying to initialize flash from plugin file %ls", shown);
    TraceLog(L"Loading NP Flash player from DLL \"%ls\"", shown);
    Initialise();
    return true;
}

void FlashPluginLibrary::Initialise()
{
    // The browser table must be complete before its address goes to the plug-in's initialize
    // function. It is a member of the process-wide record, so that address stays valid.
    FillBrowserFunctions(m_browserFunctions);
    void* module = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        module = m_module;
    }
    // The export that would switch off the plug-in's local-file security is
    // never called: movies keep the plug-in's own rules.
    if (auto getEntryPoints =
            reinterpret_cast<np::GetEntryPointsFunction>(flash::FindPluginExport(module, np::kGetEntryPointsName)))
        getEntryPoints(&m_pluginFunctions);
    if (auto initialize =
            reinterpret_cast<np::InitializeFunction>(flash::FindPluginExport(module, np::kInitializeName)))
        initialize(&m_browserFunctions);
}
