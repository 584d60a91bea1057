// The system service over the Linux stand-in of platform/win32. It also keeps
// the main window, the owner of folder dialogs, property pages and the
// full-screen output window: empty until the start-up handler stores it after
// the application's initialisation has succeeded.
#pragma once

#include "core/system/System.h"

#include <atomic>
#include <string>

class wxWindow;

class W32System : public System {
public:
    // Where the memory figures come from; tests hand in fixture files.
    struct Sources {
        std::string memInfo = "/proc/meminfo";
        std::string processStatus = "/proc/self/status";
    };

    W32System() = default;
    explicit W32System(Sources sources) : m_sources(std::move(sources)) {}

    bool IsBigEndian() override;
    int GetTotalMemoryMB() override;
    int GetFreeMemoryMB() override;
    int GetProcessMemoryMB() override;
    // The path goes to the opener as one argument, exactly as given (no
    // quoting, no change of separators); a relative one beginning with '-' is
    // prefixed with "./" so that it cannot be read as an option.
    void OpenPath(const std::wstring& path) override;
    // An address beginning with '-' is no address and is not opened.
    void OpenUrl(const std::wstring& address) override;
    void SetPriority(int level) override;

    // Stored by the start-up handler; read from any thread.
    void SetMainWindow(wxWindow* window) { m_mainWindow.store(window); }
    wxWindow* GetMainWindow() const { return m_mainWindow.load(); }
    // The running program's module handle.
    void* GetInstanceHandle() const;

    // The user's application-data folder, empty when it cannot be found.
    static std::wstring GetAppDataFolder();
    // The running executable's full file name, empty when it cannot be read.
    static std::wstring GetExecutablePath();
    // The folder part of an executable's file name: the text before its last
    // '/', or "/" for a program in the root folder; empty without a '/'.
    static std::wstring ExecutableFolder(const std::wstring& executablePath);

private:
    Sources m_sources;
    std::atomic<wxWindow*> m_mainWindow{nullptr};
};
