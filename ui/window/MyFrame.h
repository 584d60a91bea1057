// The main window family: the frame, its commands, preferences, project and
// tick, the splitter, the panels, the previews and the master effect selector.
// It assembles every other family of ui/ and reports its boot on ui/shell.

// The main window: one frame whose whole content (decks, cells, banks,
// previews, crossfader, knobs, browsers, cell panel, menus) comes from the
// layout's frame resource "ID_FRAME".
//
// Life: the constructor loads the layout; the application object then calls
// InitUI, which fills the effect, transition and generator libraries, makes
// every on-screen control a controller channel, sets up the controller and
// the switchers and wires the cells, skin, browsers and previews, leaving the
// window disabled. The posted start-up event enables it, makes "ID_PREVIEW"
// the engine's windowed output, observes the engine, starts it (unless a
// project load is pending) and starts the 30 ms tick.
//
// The tick (MyFrameTick.cpp) runs the controllers, a project load on its own
// thread (a long command, while the window is disabled), the switchers and
// automation, the decks' sound volumes, the engine restart after a lost
// device or a failed start, the main-thread work, the status line, the
// purges and the position bars, and starts a pending load.
//
// Contract: user-interface thread, except Update, which the engine calls on
// its render thread and which only raises a flag. No project pointer is
// kept: every use asks Project::GetInstance, since a load or a new project
// replaces the project.
#pragma once

#include "core/Observable.h"
#include "engine/project/ProjectGuard.h"
#include "ui/MainView.h"

#include <wx/frame.h>
#include <wx/timer.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Bank;
class CellParamPanel;
class EffectLibrary;
class LongCommand;
class PVVolumeSlider;
class UIControllerSource;
class VexAudioMonitor;
class VexBankWidget;
class VexEffectSelect;
class VexProgressBar;
class VexProgressWheel;
class VexVisualLibrary;
class wxBitmap;
class wxDialog;
class wxKeyEvent;
class wxScrollEvent;
class wxStaticText;

// Posted by PostStartupEvent; its text is the start file.
wxDECLARE_EVENT(StartupEvent, wxCommandEvent);

// The window's normal placement, which ApplyGeometry restores.
struct WindowGeometry {
    wxWindow* owner = nullptr;
    std::int32_t width = 1010;
    std::int32_t height = 750;
    std::int32_t x = 1;
    std::int32_t y = 10;
    bool maximised = false;
    std::int32_t sash = 220;
};

class MyFrame : public wxFrame, public Observer, public MainView {
public:
    static constexpr int kTimerId = 1;
    static constexpr int kTickMs = 30;
    // The recent-project menu items take the ids kFirstRecentId and up.
    static constexpr int kFirstRecentId = 10;

    // Loads the frame resource "ID_FRAME" into this window; IsBuilt tells
    // whether the layout had it.
    MyFrame();
    ~MyFrame() override;

    // A new main window, or null (the window deleted again) when the layout
    // has no "ID_FRAME".
    static MyFrame* Make();
    bool IsBuilt() const { return m_built; }

    // MainView.
    wxFrame* GetFrame() override { return this; }
    bool InitUI() override;
    void PostStartupEvent(const std::wstring& startFile) override;
    void RefreshDeck(int deck) override;
    void RefreshCell(Pavo::Cell* cell, bool deckLabels) override;
    void RefreshAll() override;
    void ShowCurrentCell() override;
    void ShowBank(int deck, Bank* bank) override;
    void UpdateMasterEffectPanel() override;
    void OpenProjectFile(const std::wstring& path) override;
    void CloseStartupDialog() override;
    void ForgetProject() override;

    void ApplyGeometry();
    const WindowGeometry& GetGeometry() const { return m_geometry; }
    // Gives the cell widget its drop target and deck, and has it observe the
    // mapping channel of its own name when there is one.
    void SetupCellWidget(const wxString& name, std::int32_t deck);
    // The row of the deck's nine cells, repainted without erasing.
    void RepaintDeckCells(int deck);
    // The deck's two effect-parameter labels and knobs, from the cell it plays.
    void UpdateDeckEffectPanel(int deck);
    // "<file name> - Sorvex Pavo <major>.<minor>".
    void SetProjectTitle(const std::wstring& fileName);

    // Puts the keyboard focus where the played keys reach the mapping.
    void GiveKeysToTheDecks();
    // Enables or disables the control; one that is disabled with the
    // keyboard focus in it first gives the focus to the decks: a disabled
    // control that keeps the focus takes the performer's keys to nowhere.
    void EnableControl(wxWindow* control, bool enable);
    // The tick's check for the same, whatever disabled the focused control.
    void KeepFocusOffDisabledControls();
    // An effect parameter's name beside its knob ("--" for none), broken
    // onto a second line where it is wider than the label, centred on the
    // knob, and whole in the label's tooltip.
    static void ShowParameterName(wxStaticText* label, const wchar_t* name, const wxWindow* knob);
    void OnStartup(wxCommandEvent& event);

    // MyFrameTick.cpp.
    void OnTimer(wxTimerEvent& event);
    // The status line: the stuck output's warning, else the help of the
    // highlighted menu item while a menu is open, else the controller, the
    // frame rates and the tempo.
    void ShowStatusLine();
    // The menus' highlights and closing drive the status line's help.
    void BindMenuHelp();
    // Takes the command, raises the project guard, disables the window,
    // stops the engine, resets the project and starts the command's thread.
    void PostLongCommand(LongCommand* command);
    void OnLongCommandDone();
    // The engine's notifications (render thread): a lost surface asks the
    // next tick for a restart.
    void Update(Observable* source, ObservableData* data) override;

    // The one sequence by which the window stops the engine, changes what it
    // holds and starts it again. A stop that gives up leaves the render
    // thread running with everything it holds: the output is stuck, the log
    // and the status line say so, and nothing it holds is touched until a
    // later tick finds the thread ended, completes the stop, carries out the
    // changes asked for meanwhile, in order, and starts the engine again.
    //
    // Stops the engine; true once it has stopped, false while it is stuck.
    bool StopEngine();
    // Starts the engine, unless it is stuck.
    void StartEngine();
    // Stops the engine, runs change while nothing renders and starts the
    // engine again when change returns true (false: its caller starts it
    // later); while the engine is stuck the change waits, as above.
    void ChangeEngine(std::function<bool()> change);
    bool IsOutputStuck() const { return m_outputStuck; }

    // MyFramePreferences.cpp: "ID_PREFERENCE_MENU" shows the preferences
    // dialog (not while the output covers the only monitor), then applies
    // the background, the QuickTime sound and the brightness controls.
    void OnPreferences(wxCommandEvent& event);

    // MyFrameProject.cpp. True when the command that would discard the
    // project may go on: nothing to save, No, or a save that worked.
    bool ConfirmSave();
    // Saves the project, asking for a file when choose is set, when it has
    // none, or when it came from an old ".pvo" file; false when the dialog
    // was cancelled or the save failed (which a message reports). Only a save
    // that worked takes the path as the project's, its title and a place in
    // the recent list.
    bool SaveProject(bool choose);
    // The recent projects between the item after "ID_PREFERENCE_MENU" and
    // "ID_QUIT" of the first menu, newest first, ids kFirstRecentId and up.
    void BuildRecentFilesMenu();
    // The path of the recent-project item of that id; "" for none.
    std::wstring GetRecentPath(int id) const;

    // MyFrameCommands.cpp: the menu, key, preview, volume and close
    // handlers, which the constructor binds.
    void BindCommands();
    void OnQuit(wxCommandEvent& event);
    void OnNew(wxCommandEvent& event);
    void OnLoadFile(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    // Opens the path that BuildRecentFilesMenu kept for the item's id.
    void OnRecentFile(wxCommandEvent& event);
    // Toggles the output between its window and full screen.
    void OnFullScreen(wxCommandEvent& event);
    // The output mode last asked for: the engine's, or one waiting for its start.
    bool IsFullScreenAsked() const;
    // Carries out a change of output mode while the engine runs; one asked
    // during a start waits for the tick after the start (ApplyAskedOutputMode);
    // while the engine is stopped nothing changes.
    void AskOutputMode(bool fullScreen);
    void ApplyAskedOutputMode();
    // Restarts the engine in that mode, unless it is in it already.
    void SetOutputMode(bool fullScreen);
    void OnAbout(wxCommandEvent& event);
    // "ID_MENU_DOCSTARTED", "ID_MENU_DOCDOC", "ID_MENU_DOCRELEASE": the
    // documents of "bin:Documentation/" with the system's program for them.
    void OnDocumentation(wxCommandEvent& event);
    // "ID_MENU_SITE": the settings-store address "SITEURL" in the browser;
    // the item is greyed while there is none.
    void OnSite(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnPreviewClick(wxCommandEvent& event);
    // Escape leaves full screen; otherwise it goes on to the toolkit, which
    // closes an open menu with it; every other key goes on to the controllers.
    void OnKeyDown(wxKeyEvent& event);
    // A key pressed or released in the full-screen output window, taken as
    // the toolkit takes one pressed in this window: a key-down goes to the
    // hook above first, and what the hook leaves reaches the keyboard
    // controller source through the application, so that the keyboard
    // mapping plays the same whichever of the two windows has the keyboard.
    void OnOutputKey(const wxKeyEvent& key);
    void OnVolumeSlider(wxScrollEvent& event);
    // The output is full screen and covers the only monitor.
    bool IsSoleScreenFullScreen() const;
    // While the output is full screen on the only monitor nothing of this
    // window may open over it: the menus rest and messages wait (the log has
    // them at once). Run at each change of the output and each tick.
    void KeepTheOutputUncovered();
    // The site's address, empty when none is set.
    static std::wstring GetSiteAddress();

    const std::wstring& GetProjectPath() const { return m_projectPath; }
    bool IsInitialised() const { return m_initialised; }
    bool IsLoadPending() const { return m_loadPending; }
    const std::wstring& GetPendingProjectPath() const { return m_pendingProjectPath; }
    LongCommand* GetLongCommand() const { return m_longCommand.get(); }
    wxTimer& GetTimer() { return m_timer; }
    bool IsRestartRequested() const { return m_restartRequested.load(); }
    bool IsLowMemoryPurgeArmed() const { return m_lowMemoryPurgeArmed; }
    UIControllerSource* GetControllerSource() const { return m_controllerSource.get(); }

private:
    // The steps of InitUI, each under its own splash lines: the project and
    // the effect, transition and generator libraries (the effects given
    // back); the file browser; the controllers after the window's own
    // channels; the deck cells, the information zone and the bank
    // selectors; the library trees and the master effect list; the cell
    // panel, the monitors and the previews.
    EffectLibrary* FillLibraries();
    void SetUpFileBrowser(const wxFont& font);
    void SetUpControllers();
    void SetUpDecks(const wxFont& font);
    void SetUpBrowsers(EffectLibrary* effects);
    void SetUpPanelAndDisplays(const wxFont& font);
    void SetUpControllerChannels();
    void SetUpSkin();
    void SetUpDisplays();
    // The skin picture of "bitmap:skin/" on the static-bitmap control.
    void SkinBitmap(const char* control, const wchar_t* picture);
    // Step 13 of the tick: the crossfader sets the decks' movie volumes.
    void SetDeckVolumes();
    void RestartEngine();
    // The tick's part of a stop that gave up.
    void CompleteEngineStop();
    void RunPurges(double now);
    void StartPendingLoad();
    void TearDown();
    // Cancels a running long command and waits for its thread, as long as
    // the engine's stop waits, serving the main-thread work meanwhile; then
    // deletes the command. One that outlasts the wait is logged and given
    // up, never deleted under its thread.
    void FinishLongCommand();
    // The close's steps before the preferences are written: the tick, a
    // long command and the engine stopped, the controls let go of the
    // control room, which shuts down.
    void ShutDownForClose();
    // Writes the preferences with the file browser's folder; an error is
    // logged, never thrown.
    void SaveSessionPreferences();
    // Shows the start-up dialog and carries out its choice.
    void RunStartupDialog();
    // An unattended run closes the window once its time has come.
    void OnCloseRequestTick(wxTimerEvent& event);
    // A close nobody asked for in the window (a signal, the unattended run's
    // end): refused only by the save prompt, never for the full-screen output.
    bool CloseNotAsked();

    template <class T> T* Find(const char* name) const;

    bool m_built = false;
    bool m_initialised = false;
    bool m_outputCovered = false;
    // Set while a signal's or the unattended run's close runs: the refusal
    // to close over the full-screen output is for the performer's own quit.
    bool m_closeNotAsked = false;
    std::wstring m_projectPath;
    wxTimer m_timer;
    CellParamPanel* m_cellPanel = nullptr;
    std::atomic<bool> m_restartRequested{false};
    VexProgressBar* m_positionSliders[2] = {nullptr, nullptr};
    VexProgressWheel* m_progressWheel = nullptr;
    VexBankWidget* m_bankSelectors[2] = {nullptr, nullptr};
    std::unique_ptr<LongCommand> m_longCommand;
    // Its thread has been started (a command waits for a stuck engine).
    bool m_longCommandStarted = false;
    // Up from the posting of a long command, which replaces the project,
    // until its end.
    std::optional<ProjectGuard::Hold> m_projectHold;
    bool m_outputStuck = false;
    // The highlighted menu item's help, empty while none is.
    std::wstring m_menuHelp;
    // An output mode asked while the engine was starting.
    std::optional<bool> m_askedFullScreen;
    // What was asked of the engine while it was stuck, oldest first.
    std::vector<std::function<bool()>> m_engineChanges;
    WindowGeometry m_geometry;
    double m_lastPurgeTime = 0.0;
    bool m_lowMemoryPurgeArmed = true;
    bool m_loadPending = false;
    std::wstring m_pendingProjectPath;
    VexAudioMonitor* m_audioMonitor = nullptr;
    PVVolumeSlider* m_volumeSlider = nullptr;
    VexEffectSelect* m_masterEffectSelector = nullptr;
    VexVisualLibrary* m_visualBrowser = nullptr;
    wxDialog* m_startupDialog = nullptr;

    // The on-screen controls' controller source; the controls leave it as
    // they are destroyed, so it outlives them.
    std::unique_ptr<UIControllerSource> m_controllerSource;
    // The skin pictures that the static-bitmap controls show.
    std::vector<std::unique_ptr<wxBitmap>> m_skinBitmaps;
    // The paths of the recent-project items, newest first.
    std::vector<std::wstring> m_recentPaths;
    bool m_recentListLoaded = false;
    bool m_busyCursor = false;
    bool m_observingEngine = false;

    wxDECLARE_EVENT_TABLE();
};
