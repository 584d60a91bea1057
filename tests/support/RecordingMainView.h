// A main window for the application object's tests: it records every call
// in order ("RefreshCell 0x... deckLabels", "RefreshAll", ...) and, when a
// frame is given, shows that frame as the main window. InitUI's answer and
// what it does besides can be set.
#pragma once

#include "ui/MainView.h"

#include <functional>
#include <string>
#include <vector>

class RecordingMainView : public MainView {
public:
    explicit RecordingMainView(wxFrame* frame = nullptr) : frame(frame) {}

    wxFrame* GetFrame() override { return frame; }
    bool InitUI() override
    {
        calls.push_back("InitUI");
        if (onInitUI)
            onInitUI();
        return initUIResult;
    }
    void PostStartupEvent(const std::wstring& startFile) override
    {
        calls.push_back("PostStartupEvent");
        this->startFile = startFile;
    }
    void RefreshDeck(int deck) override { calls.push_back("RefreshDeck " + std::to_string(deck)); }
    void RefreshCell(Pavo::Cell* cell, bool deckLabels) override
    {
        refreshedCells.push_back(cell);
        calls.push_back(deckLabels ? "RefreshCell labels" : "RefreshCell");
    }
    void RefreshAll() override { calls.push_back("RefreshAll"); }
    void ShowCurrentCell() override { calls.push_back("ShowCurrentCell"); }
    void ShowBank(int deck, Bank*) override { calls.push_back("ShowBank " + std::to_string(deck)); }
    void UpdateMasterEffectPanel() override { calls.push_back("UpdateMasterEffectPanel"); }
    void OpenProjectFile(const std::wstring& path) override
    {
        calls.push_back("OpenProjectFile");
        openedFiles.push_back(path);
    }
    void CloseStartupDialog() override { calls.push_back("CloseStartupDialog"); }
    void ForgetProject() override
    {
        calls.push_back("ForgetProject");
        if (onForgetProject)
            onForgetProject();
    }

    wxFrame* frame;
    bool initUIResult = true;
    std::function<void()> onInitUI;
    std::function<void()> onForgetProject;
    std::vector<std::string> calls;
    std::vector<Pavo::Cell*> refreshedCells;
    std::vector<std::wstring> openedFiles;
    std::wstring startFile;
};
