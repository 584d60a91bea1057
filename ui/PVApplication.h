// The one application object of the process. The boot application creates
// it, has it install the application's services and initialise (command
// line, aliases, resources, splash, layout, main window, GPU and visual
// services, preferences, user interface); afterwards every change that the
// user interface or the automation makes to cells, banks, the background or
// the master effect goes through it to the engine, and back to the main
// window's repaint operations. It keeps the modified flag, the clipboard
// cell, the selected cell and the bank files.
//
// Contract: user-interface thread, except PostWakeUp (any thread).
#pragma once

#include "core/ApplicationBase.h"
#include "core/Observable.h"
#include "engine/Cell.h"
#include "gpu/display/VisualSizer.h"

#include <wx/event.h>
#include <wx/font.h>
#include <wx/intl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Bank;
class Camera;
class MainView;
class VisualLibrary;
class wxMenu;

// Posted by PostWakeUp to the main window, which then runs the pending
// main-thread work.
wxDECLARE_EVENT(ApplicationUpdateEvent, wxCommandEvent);

// Sizes every thumbnail 260 by 196.
class PavoSnapshotSizer final : public VisualSizer {
public:
    void Adjust(std::int32_t& width, std::int32_t& height) override
    {
        width = 260;
        height = 196;
    }
};

class PVApplication : public ApplicationBase, public Observer {
public:
    // Makes the main window (or null when it cannot be made).
    using ViewFactory = std::function<MainView*()>;

    static constexpr std::size_t kMaxStartFile = 2047;

    // Creates the application object and installs it as the instance. The
    // resource folder becomes the alias "res".
    static PVApplication* CreateInstance(const std::wstring& resourceFolder = L"bin:", ViewFactory views = {});
    // The instance, or null before it exists.
    static PVApplication* GetInstance();

    PVApplication(const std::wstring& resourceFolder, ViewFactory views);
    ~PVApplication() override;

    bool Init(int argc, wchar_t** argv) override;
    bool InstallServices() override;
    void Terminate() override;
    void UninstallServices() override;
    wxFrame* GetFrame() override;
    void OpenFile(const std::wstring& path) override;
    void PostWakeUp() override;
    bool ProcessMainThreadWork() override;

    std::wstring GetTitle(bool withVersion) override;
    int GetMajorVersion() override { return 1; }
    int GetMinorVersion() override { return 5; }

    // The GPU, visual-source and monitor services, the GPU level (forced when
    // 0 or more), the colour tables and the output sizers; false after a
    // failure that a message box has reported.
    bool BootServices(std::int32_t forcedLevel);

    MainView* GetView() const { return m_view; }
    // Init sets the view it made; a view given here (tests) replaces it.
    void SetView(MainView* view);
    // The start file read from the command line or OpenFile, "" when none.
    const std::wstring& GetStartFile() const { return m_startFile; }
    // The start file of a command line: its one argument after the program,
    // whatever it says; none for other counts or a name over kMaxStartFile.
    static std::wstring StartFileFromArguments(int argc, const wchar_t* const* argv);

    // Cells, banks and the engine.
    void TriggerCell(std::int32_t deck, Pavo::Cell* cell);
    void StopDeck(std::int32_t deck);
    void SetCurrentCell(Pavo::Cell* cell);
    Pavo::Cell* GetCurrentCell() const { return m_currentCell; }
    bool SetCellVisual(Pavo::Cell* cell, const wchar_t* path);
    void SetCellEffect(Pavo::Cell* cell, const wchar_t* name);
    void SetCellParams(Pavo::Cell* cell, const CellParams& params, CellParamsChange changes);
    void SetBackground(const wchar_t* path);
    void SetMasterEffect(const wchar_t* name);
    void RefreshMasterEffectPanel();

    void CutCell();
    void CopyCell();
    void PasteCell();
    const Pavo::Cell& GetClipboardCell() const { return m_clipboard; }

    void ClearBank(std::int32_t deck);
    void ShowBankOnDeck(std::int32_t deck, Bank* bank);
    void UpdateDeckFX(std::int32_t deck);
    void ResetProject();
    void PurgeVisuals();

    // Bank files: chosen in a file dialog, ".pavob" (".pvob" read too).
    void ImportBank(std::int32_t deck);
    void ExportBank(std::int32_t deck);
    // The same without the dialog; false when nothing was written or read.
    bool WriteBankFile(std::int32_t deck, std::wstring path);
    bool ReadBankFile(std::int32_t deck, const std::wstring& path);

    bool IsModified() const { return m_modified; }
    void ClearModified() { m_modified = false; }
    Bank* GetDeckBank(std::int32_t deck) const { return m_deckBanks[deck == 0 ? 0 : 1]; }
    const std::wstring& GetLastFolder() const { return m_lastFolder; }
    void SetLastFolder(const std::wstring& folder) { m_lastFolder = folder; }

    // The camera's set-up pages as items 1 to 4 of the menu.
    void AppendCameraMenu(wxMenu* menu, Camera* camera);
    // A copy of the process-wide GUI font.
    wxFont GetGuiFont();
    // The main window's icon from "bitmap:pavo_icon.png"; none when missing.
    void SetIcon();

    // The visual library's announcements: the clipboard cell lets go of a
    // visual that leaves the library.
    void Update(Observable* source, ObservableData* data) override;

private:
    bool LoadLayout();
    void Announce(const wchar_t* step);
    // The clipboard hears the library once it holds a visual of it.
    void ObserveLibrary();
    void StopObservingLibrary();
    void TakeIntoClipboard(const Pavo::Cell& cell);
    Bank* ShownBank(std::int32_t deck);

    std::atomic<wxFrame*> m_frame{nullptr};
    MainView* m_view = nullptr;
    Pavo::Cell* m_currentCell = nullptr;
    wxLocale m_locale;
    Pavo::Cell m_clipboard;
    bool m_modified = false;
    Bank* m_deckBanks[2] = {nullptr, nullptr};
    std::wstring m_lastFolder;
    std::wstring m_startFile;

    std::wstring m_resourceFolder;
    ViewFactory m_views;
    PavoSnapshotSizer m_snapshotSizer;
    wxFont m_guiFont; // made on first use
    VisualLibrary* m_observedLibrary = nullptr;
};
