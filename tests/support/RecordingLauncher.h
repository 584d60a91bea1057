// A shell launcher that records the argument vectors it is asked to start
// and starts nothing; installed for its lifetime.
#pragma once

#include "platform/win32/Shell.h"

#include <string>
#include <vector>

class RecordingLauncher : public win32::ShellLauncher {
public:
    bool Launch(const std::vector<std::string>& argv) override
    {
        calls.push_back(argv);
        return true;
    }
    std::vector<std::vector<std::string>> calls;
};

class InstalledRecordingLauncher : public RecordingLauncher {
public:
    InstalledRecordingLauncher() : m_previous(win32::SetShellLauncher(this)) {}
    ~InstalledRecordingLauncher() override { win32::SetShellLauncher(m_previous); }
    InstalledRecordingLauncher(const InstalledRecordingLauncher&) = delete;
    InstalledRecordingLauncher& operator=(const InstalledRecordingLauncher&) = delete;

private:
    win32::ShellLauncher* m_previous;
};
