// An application object that does nothing, for tests that need one to exist
// (the program clock starts with it; the settings file takes its title).
#pragma once

#include "core/ApplicationBase.h"

class IdleApplication : public ApplicationBase {
public:
    bool Init(int, wchar_t**) override { return true; }
    bool InstallServices() override { return true; }
    void Terminate() override {}
    void UninstallServices() override {}
    wxFrame* GetFrame() override { return nullptr; }
    void OpenFile(const std::wstring&) override {}
    void PostWakeUp() override {}
    bool ProcessMainThreadWork() override { return false; }
};
