/*
 * Builds the main window from its XRC layout and ties the named controls to the engine, the
 * project and the controller channels. Make constructs the frame, InitUI sets it up and leaves it
 * disabled, and the queued StartupEvent then reports a mapping problem, attaches the engine
 * observer, enables the window and starts the tick. The refresh methods pull state from the
 * project and the engine into the widgets. A request to open a project only records a pending
 * path. TearDown stops what works on the controls before the destructor destroys them, so its
 * order and its null tests matter.
 */
#include "ui/window/MyFrame.h"

#include "control/ControlRoom.h"
#include "control/KeyboardService.h"
#include "control/UIControllerSource.h"
#include "core/ApplicationBase.h"
#include "core/files/Path.h"
#include "core/system/SysTime.h"
#include "core/Trace.h"
#include "core/files/VexWxResourcesService.h"
#include "core/text/WideFormat.h"
#include "effects/EffectLibrary.h"
#include "engine/project/Bank.h"
#include "engine/Cell.h"
#include "engine/EngineAdapter.h"
#include "engine/EngineBoot.h"
#include "engine/project/LongCommand.h"
#include "engine/project/MRUList.h"
#include "engine/PVTempoSwitcher.h"
#include "engine/Preferences.h"
#include "engine/project/Project.h"
#include "engine/TransitionSwitcher.h"
#include "gpu/display/DisplayerService.h"
#include "platform/monitors/OutputWindow.h"
#include "sources/MainThreadWork.h"
#include "ui/panel/CellParamPanel.h"
#include "ui/Dialogs.h"
#include "ui/InformationManager.h"
#include "ui/PVApplication.h"
#include "ui/shell/LostDisplay.h"
#include "ui/shell/PVSplashScreen.h"
#include "ui/controls/PVVolumeSlider.h"
#include "ui/controls/VexAudioMonitor.h"
#include "ui/cells/VexBankWidget.h"
#include "ui/cells/VexCell.h"
#include "ui/window/VexDeckPreview.h"
#include "ui/VexDropTarget.h"
#include "ui/browsers/VexEffectLibrary.h"
#include "ui/window/VexEffectSelect.h"
#include "ui/browsers/VexFileBrowser.h"
#include "ui/window/VexInformationZone.h"
#include "ui/window/VexPanel.h"
#include "ui/controls/VexProgressWheel.h"
#include "ui/controls/VexRotaryButton.h"
#include "ui/browsers/VexSourceLibrary.h"
#include "ui/controls/VexSpeedBar.h"
#include "ui/shell/VexSplashScreenWidget.h"
#include "ui/controls/VexStaticBitmap.h"
#include "ui/controls/VexToggleButton.h"
#include "ui/cells/VexTrashButton.h"
#include "ui/browsers/VexVisualLibrary.h"

#include <wx/dialog.h>
#include <wx/dirctrl.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include <chrono>
#include <thread>

// Queued by PostStartupEvent; its string is the project file to open, and an empty one brings up
// the start-up dialog instead.
wxDEFINE_EVENT(StartupEvent, wxCommandEvent);

wxBEGIN_EVENT_TABLE(MyFrame, wxFrame)
    EVT_MENU(XRCID("ID_PREFERENCE_MENU"), MyFrame::OnPreferences)
    EVT_TIMER(MyFrame::kTimerId, MyFrame::OnTimer)
    EVT_COMMAND(wxID_ANY, StartupEvent, MyFrame::OnStartup)
wxEND_EVENT_TABLE()

namespace {

// The row is the deck and the column the cell's index in its bank: ShowBank puts bank cell i into
// the widget of column i, so the order counts. Each name serves both as XRC id and as the channel
// name that SetupCellWidget looks up.
const char* const kDeckCells[2][Bank::kCellCount] = {
    {"ID_DECKA_CELL1", "ID_DECKA_CELL2", "ID_DECKA_CELL3", "ID_DECKA_CELL4", "ID_DECKA_CELL5",
     "ID_DECKA_CELL6", "ID_DECKA_CELL7", "ID_DECKA_CELL8", "ID_DECKA_CELL9"},
    {"ID_DECKB_CELL1", "ID_DECKB_CELL2", "ID_DECKB_CELL3", "ID_DECKB_CELL4", "ID_DECKB_CELL5",
     "ID_DECKB_CELL6", "ID_DECKB_CELL7", "ID_DECKB_CELL8", "ID_DECKB_CELL9"},
};

// The on-screen controls that are controller channels, in the order they
// join the "ui" source.
const char* const kChannelControls[] = {
    "ID_SLIDER",          "ID_DECKA_FX1",        "ID_DECKA_FX2",        "ID_DECKB_FX1",
    "ID_DECKB_FX2",       "ID_MASTER_FX1",       "ID_MASTER_FX2",       "ID_MASTER_MIX",
    "ID_BRIGHTNESS_SLIDER", "ID_CONTRAST_SLIDER", "ID_DECKA_MOVIESPEED", "ID_DECKB_MOVIESPEED",
    "ID_DECKA_LATCH",     "ID_DECKB_LATCH",      "ID_DECKA_AUTO",       "ID_DECKB_AUTO",
    "ID_DECKA_SYNC",      "ID_DECKB_SYNC",       "ID_MASTER_FX_ON",
};

// Pairs a control's XRC name with its help topic; SetUpDisplays uses the same pair for panels.
struct KnobTopic {
    const char* name;
    HelpTopic topic;
};
const KnobTopic kKnobTopics[] = {
    {"ID_DECKA_FX1", 5},  {"ID_DECKA_FX2", 5},  {"ID_DECKB_FX1", 5},          {"ID_DECKB_FX2", 5},
    {"ID_MASTER_FX1", 33}, {"ID_MASTER_FX2", 33}, {"ID_MASTER_MIX", 34},        {"ID_BRIGHTNESS_SLIDER", 6},
    {"ID_CONTRAST_SLIDER", 7},
};

struct ToggleSkin {
    const char* name;
    const wchar_t* picture;
    HelpTopic topic;
};
const ToggleSkin kToggleSkins[] = {
    {"ID_CP_BLENDING_MIX", L"blnd-mix", 18},   {"ID_CP_BLENDING_ADD", L"blnd-add", 19},
    {"ID_CP_BLENDING_SUB", L"blnd-subs", 20},  {"ID_CP_BLENDING_MULT", L"blnd-mult", 21},
    {"ID_CP_BLENDING_MAX", L"blnd-max", 23},   {"ID_CP_BLENDING_MIN", L"blnd-min", 22},
    {"ID_CP_MASKING_NONE", L"msk-none", 24},   {"ID_CP_MASKING_LUMA", L"msk-lum", 25},
    {"ID_CP_MASKING_CHROMA", L"msk-chro", 26}, {"ID_CP_PLAYMODE_ONCE", L"plb-one", 27},
    {"ID_CP_PLAYMODE_LOOP", L"plb-loop", 28},  {"ID_CP_PLAYMODE_PONG", L"plb-pingp", 29},
    {"ID_DECKA_LATCH", L"latch", 2},           {"ID_DECKB_LATCH", L"latch", 2},
    {"ID_DECKA_AUTO", L"auto", 3},             {"ID_DECKB_AUTO", L"auto", 3},
    {"ID_DECKA_SYNC", L"sync", 4},             {"ID_DECKB_SYNC", L"sync", 4},
    {"ID_MASTER_FX_ON", L"fxon", 36},
};

// A boot step on the splash screen and in the log.
void Splash(const wchar_t* step)
{
    // The step goes in as an argument and not as the format, so a percent sign in it is printed as
    // it stands.
    TraceLog(L"%ls", step);
    // Without a splash window, whether not opened, closed or already deleted by the toolkit, the
    // step goes to the log alone.
    if (VexSplashScreenWidget* splash = PVSplashScreen::GetInstance()->GetWidget())
        splash->SetLogLine(L"%ls", step);
}

// "ID_DECKA_FX1" and "ID_DECKA_FX1_NAME" for deck 0, parameter 1.
wxString DeckName(int deck, int parameter, const char* suffix)
{
    return wxString::Format("ID_DECK%c_FX%d%s", deck == 0 ? 'A' : 'B', parameter, suffix);
}

} // namespace

// Gives null both when the layout has no such control and when the control is of another class, so
// callers test the result and a reduced layout still works.
template <class T> T* MyFrame::Find(const char* name) const
{
    return dynamic_cast<T*>(FindWindow(XRCID(name)));
}

MyFrame::MyFrame() : m_timer(this, kTimerId)
{
    TraceLog(L"Loading Main UI Frame");
    // The base frame is default-constructed and LoadFrame creates the real window into this
    // object. When that fails the constructor stops before anything is bound, and Make turns the
    // unbuilt frame into a null result.
    m_built = wxXmlResource::Get()->LoadFrame(this, nullptr, "ID_FRAME");
    if (!m_built)
        return;
    CreateStatusBar(1, wxSTB_DEFAULT_STYLE, 0, "status_line");
    BindCommands();
    BindMenuHelp();
    // A display that goes away ends the program at once, its session kept.
    LostDisplay::SetSaver([this] {
        SaveSessionPreferences();
        if (m_recentListLoaded)
            MRUList::GetInstance()->Save();
    });
    // wxWidgets shows no error boxes of its own for the rest of the run.
    wxLog::EnableLogging(false);
}

MyFrame* MyFrame::Make()
{
    auto* frame = new MyFrame;
    if (frame->IsBuilt())
        return frame;
    // This runs the destructor, and with it TearDown, on a frame that InitUI has not set up;
    // TearDown must therefore cope with members that are still empty.
    delete frame;
    return nullptr;
}

MyFrame::~MyFrame()
{
    // The saver captures this frame, so it goes before anything is taken apart. A display lost
    // from here on still gets the preference record written, but no longer calls into a frame that
    // is being destroyed.
    LostDisplay::SetSaver(nullptr);
    TearDown();
    // The controls leave the controller source and their channels as they
    // go, so both must still exist.
    DestroyChildren();
    m_controllerSource.reset();
    if (m_recentListLoaded)
        MRUList::GetInstance()->Save();
}

// What must be stopped before the controls go: the tick, the engine drawing
// into the previews, a project load filling cells, and everything that
// observes or maps the controls' channels.
void MyFrame::TearDown()
{
    monitors::SetOutputKeyHandler(nullptr);
    m_timer.Stop();
    FinishLongCommand();
    // wxWidgets counts the begin and end calls of the busy cursor; the flag keeps this end paired
    // with a begin, and clearing it makes a second pass harmless to the count.
    if (m_busyCursor) {
        wxEndBusyCursor();
        m_busyCursor = false;
    }
    // PeekInstance is used throughout the teardown where set-up uses GetInstance: closing must not
    // bring into being a service that start-up did not reach or that has already gone.
    if (EngineAdapter* engine = EngineAdapter::PeekInstance()) {
        // The observer goes before StopEngine, so that the engine does not report to this frame
        // while it stops. What m_engineChanges still holds from earlier is dropped right after.
        if (m_observingEngine)
            engine->RemoveObserver(this);
        StopEngine();
    }
    m_engineChanges.clear();
    m_observingEngine = false;
    // The three previews are children of this frame and are destroyed soon after, so the display
    // service must give up its pointers to them first.
    if (DisplayerService* displayers = DisplayerService::PeekInstance())
        displayers->SetPreviewWindows(nullptr, nullptr, nullptr);
    if (PVTempoSwitcher* tempo = PVTempoSwitcher::PeekInstance())
        tempo->Shutdown();
    if (TransitionSwitcher* transitions = TransitionSwitcher::PeekInstance())
        transitions->Shutdown();
    if (m_masterEffectSelector)
        m_masterEffectSelector->Detach();
    for (VexBankWidget* selector : m_bankSelectors)
        if (selector)
            selector->Detach();
    // InitUI sets this flag before its first step, so the cells are detached and the control room
    // is shut down even if the set-up was left half-way. The information manager loses its zone
    // here because the zone is a control of this window.
    if (m_initialised) {
        for (const auto& row : kDeckCells)
            for (const char* name : row)
                if (VexCell* cell = Find<VexCell>(name))
                    cell->Detach();
        if (ControlRoom* room = ControlRoom::PeekInstance())
            room->Shutdown();
        if (InformationManager* information = InformationManager::PeekInstance())
            information->SetZone(nullptr);
    }
}

// Ends a project load, if there is one, by cancelling it and waiting at most kStopLimitMs for it
// to finish. Both ways out leave the frame without command, started flag and project hold, so a
// second call does nothing.
void MyFrame::FinishLongCommand()
{
    if (!m_longCommand)
        return;
    // A command that was not started has nothing to cancel or wait for and goes straight to the
    // reset below.
    if (m_longCommandStarted) {
        m_longCommand->Cancel();
        const std::uint32_t begin = ReadSysMilliseconds();
        while (!m_longCommand->HasFinished()) {
            if (ReadSysMilliseconds() - begin >= EngineAdapter::kStopLimitMs) {
                // Its thread still uses it: kept, reachable, for the process's life.
                TraceLog(L"ERROR: the project load did not end in time; the window closes without it");
                static std::vector<std::unique_ptr<LongCommand>> abandoned;
                abandoned.push_back(std::move(m_longCommand));
                m_longCommandStarted = false;
                m_projectHold.reset();
                return;
            }
            // A player opened by a load may wait for work of this thread.
            SleepServingMainThread(&EngineAdapter::Sleep);
        }
    }
    m_longCommand.reset();
    m_longCommandStarted = false;
    m_projectHold.reset();
}

void MyFrame::ApplyGeometry()
{
    SetSize(m_geometry.x, m_geometry.y, m_geometry.width, m_geometry.height);
    if (auto* splitter = Find<wxSplitterWindow>("ID_SPLITTERWINDOW1"))
        splitter->SetSashPosition(m_geometry.sash, true);
    // The normal rectangle is set before this call, so that leaving the maximised state returns to
    // the stored size and not to an arbitrary one.
    Maximize(m_geometry.maximised);
}

void MyFrame::SetProjectTitle(const std::wstring& fileName)
{
    PVApplication* application = PVApplication::GetInstance();
    // The result is cut to the buffer, at most 2047 characters and the terminator. Without an
    // application object the version reads 1.5.
    wchar_t title[2048];
    FormatWide(title, 2048, L"%ls - Sorvex Pavo %d.%d", fileName, application ? application->GetMajorVersion() : 1,
               application ? application->GetMinorVersion() : 5);
    SetTitle(title);
}

// The steps depend on each other. The libraries are filled before the browsers list them, the
// on-screen channels exist before the control room reads the mapping, the mapping is read before
// the cells look up their channels, and the bank selectors are found before ShowBank refreshes
// them. The result is true on each path, since a control missing from the layout is skipped and
// not treated as a failure.
bool MyFrame::InitUI()
{
    m_initialised = true;
    m_loadPending = false;
    ApplyGeometry();
    SetProjectTitle(L"Untitled");
    MRUList::GetInstance()->Load();
    // From here on the recent list may be written back: both the destructor and the lost-display
    // saver test this flag, so a list that was not loaded does not replace the stored one.
    m_recentListLoaded = true;
    BuildRecentFilesMenu();
    const wxFont font = PVApplication::GetInstance()->GetGuiFont();
    EffectLibrary* effects = FillLibraries();
    SetUpFileBrowser(font);

    Splash(L"Initialize UI Controller sources");
    SetUpControllerChannels();
    SetUpControllers();
    SetUpDecks(font);

    Splash(L"Initializing skinning");
    SetUpSkin();
    for (const char* name : {"ID_MASTER_FX1_NAME", "ID_MASTER_FX2_NAME", "ID_MASTER_MIX_TEXT"})
        if (wxWindow* label = FindWindow(XRCID(name)))
            label->SetFont(font);
    SetUpBrowsers(effects);
    SetUpPanelAndDisplays(font);

    Splash(L"Firing engine");
    // Input stays off until OnStartup has attached the engine observer and enables the window
    // again.
    Disable();
    return true;
}

EffectLibrary* MyFrame::FillLibraries()
{
    Splash(L"Initialize project");
    // Called for its effect: the project has to exist before the libraries are filled and before
    // the later steps ask it for the deck banks.
    Project::GetInstance();
    m_progressWheel = Find<VexProgressWheel>("ID_PROGRESS_WHEEL");
    if (m_progressWheel)
        m_progressWheel->Disable();

    // The off-screen engine fills them through the same step.
    StartLibraries(Splash);
    return EffectLibrary::GetInstance();
}

void MyFrame::SetUpFileBrowser(const wxFont& font)
{
    if (auto* browser = Find<VexFileBrowser>("ID_DIRCTRL")) {
        wxTreeCtrl* tree = browser->GetTreeCtrl();
        tree->SetFont(font);
        if (wxWindow* filters = browser->GetFilterListCtrl())
            filters->SetFont(font);
        // The event arises in the inner tree control while the handler is a member of the browser
        // around it, hence the browser as the object to call.
        tree->Bind(wxEVT_TREE_BEGIN_DRAG, &VexFileBrowser::OnBeginDrag, browser);
        // Selections and drag ends of the folder tree mean nothing here.
        tree->Bind(wxEVT_TREE_SEL_CHANGED, [](wxTreeEvent&) {});
        // An empty handler is enough: as it does not call Skip, the event ends here and does not
        // travel on to the parent windows.
        tree->Bind(wxEVT_TREE_END_DRAG, [](wxTreeEvent&) {});
        browser->SetPath(Preferences::GetInstance()->GetLastPath());
        // The folder is read back from the browser and not copied from the preferences, so the
        // application gets the one really selected even if the stored path could not be shown.
        PVApplication::GetInstance()->SetLastFolder(browser->GetPath().ToStdWstring());
    }
}

void MyFrame::SetUpControllers()
{
    Splash(L"Looking for controller");
    // The keyboard is a source before the mapping is read, so that its keys
    // are mapped and the first press already counts.
    KeyboardService::GetInstance();
    ControlRoom::GetInstance()->Setup();
    // Both switchers are initialised once the control room is set up, and TearDown shuts them down
    // before the room. Keep the two orders mirrored when adding another user of the channels.
    PVTempoSwitcher::GetInstance()->Initialize();
    TransitionSwitcher::GetInstance()->Initialize();
}

void MyFrame::SetUpDecks(const wxFont& font)
{
    Splash(L"Initialize deck cell mapping");
    for (std::int32_t deck = 0; deck < 2; ++deck)
        for (const char* name : kDeckCells[deck])
            SetupCellWidget(name, deck);

    Splash(L"Initialize information zone");
    if (auto* zone = Find<VexInformationZone>("ID_INFO_ZONE")) {
        InformationManager::GetInstance()->SetZone(zone);
        zone->SetFont(font);
    }

    Splash(L"Initialize bank selector");
    // An entry stays null when the layout has no such selector, which is why ShowBank and TearDown
    // test it.
    m_bankSelectors[0] = Find<VexBankWidget>("ID_DECKA_BANK");
    m_bankSelectors[1] = Find<VexBankWidget>("ID_DECKB_BANK");
    for (int deck = 0; deck < 2; ++deck)
        if (m_bankSelectors[deck])
            m_bankSelectors[deck]->SetDeck(deck);
}

void MyFrame::SetUpBrowsers(EffectLibrary* effects)
{
    Splash(L"Initializing tree browsers");
    if (auto* tree = Find<VexEffectLibrary>("ID_EFFECT_TREE"))
        tree->Init(effects);
    m_visualBrowser = Find<VexVisualLibrary>("ID_VISUAL_TREE");
    if (m_visualBrowser)
        m_visualBrowser->Init();
    // The cell widgets receive their first cells here; SetupCellWidget gave them only a deck, a
    // drop target and a channel. The repaint loop further down relies on this having happened.
    for (int deck = 0; deck < 2; ++deck)
        ShowBank(deck, Project::GetInstance()->GetDeckBank(deck).Get());
    if (auto* tree = Find<VexSourceLibrary>("ID_SOURCE_TREE"))
        tree->Init();

    Splash(L"Initializing master effect list");
    m_masterEffectSelector = Find<VexEffectSelect>("ID_CHOICE");
    if (m_masterEffectSelector)
        m_masterEffectSelector->Init();
    for (int deck = 0; deck < 2; ++deck) {
        RepaintDeckCells(deck);
        UpdateDeckEffectPanel(deck);
    }
    UpdateMasterEffectPanel();
}

void MyFrame::SetUpPanelAndDisplays(const wxFont& font)
{
    Splash(L"Initializing cell panel");
    m_cellPanel = Find<CellParamPanel>("ID_CP_PANEL");
    if (m_cellPanel)
        m_cellPanel->Init(this);

    Splash(L"Initializing display services");
    SetUpDisplays();

    Splash(L"Initializing Displayers");
    // The lookups are passed on untested, so a preview missing from the layout arrives as null,
    // the same value that TearDown hands over for all three.
    DisplayerService::GetInstance()->SetPreviewWindows(FindWindow(XRCID("ID_PREVIEW")),
                                                       FindWindow(XRCID("ID_DECKA_PREVIEW")),
                                                       FindWindow(XRCID("ID_DECKB_PREVIEW")));
    if (wxWindow* notebook = FindWindow(XRCID("ID_NOTEBOOK")))
        notebook->SetFont(font);
}

void MyFrame::SetUpControllerChannels()
{
    // It adds itself to the controller service.
    m_controllerSource = std::make_unique<UIControllerSource>();
    for (const char* name : kChannelControls)
        if (auto* control = Find<VexChannelControl>(name)) {
            // The cast selects the channel's own SetName: the control is a window too, and that
            // base has a SetName for the window's name. The channel is named before AppendTo, so
            // the source receives it with its final name.
            static_cast<Channel*>(control)->SetName(wxString(name).ToStdWstring());
            control->AppendTo(m_controllerSource.get());
        }
    for (const KnobTopic& knob : kKnobTopics)
        if (auto* control = Find<VexRotaryButton>(knob.name))
            control->SetTopic(knob.topic);
    // Where the two knobs start is the mapping's (its items' DEFAULT), read next.
    const bool brightness = !Preferences::GetInstance()->GetDisableBrightness();
    // Both knobs follow the one preference. When it turns them off they are disabled on screen,
    // yet they have already joined the source as channels in the loop above.
    for (const char* name : {"ID_BRIGHTNESS_SLIDER", "ID_CONTRAST_SLIDER"})
        if (auto* knob = Find<VexChannelControl>(name))
            knob->Enable(brightness);
    m_positionSliders[0] = Find<VexProgressBar>("ID_DECKA_MOVIEPOS");
    m_positionSliders[1] = Find<VexProgressBar>("ID_DECKB_MOVIEPOS");
    for (VexProgressBar* bar : m_positionSliders)
        if (bar)
            bar->SetSkin(L"thumb", 8);
    for (const char* name : {"ID_DECKA_MOVIESPEED", "ID_DECKB_MOVIESPEED"})
        if (auto* bar = Find<VexProgressBar>(name))
            bar->SetSkin(L"thumb", 9);
    m_audioMonitor = Find<VexAudioMonitor>("ID_AUDIO_MONITOR");
    m_volumeSlider = Find<PVVolumeSlider>("ID_VOLUME_SLIDER");
    if (m_volumeSlider) {
        m_volumeSlider->SetSkin(L"thumb", 8);
        m_volumeSlider->SetValue(0.25f, false);
    }
}

void MyFrame::SetupCellWidget(const wxString& name, std::int32_t deck)
{
    auto* cell = dynamic_cast<VexCell*>(FindWindow(XRCID(name)));
    if (!cell)
        return;
    // The window takes ownership of its drop target, so each cell needs a new one and nobody else
    // deletes it.
    cell->SetDropTarget(new VexCompositeDropTarget(cell));
    cell->SetDeck(deck);
    // The channel is looked up under the control's XRC name, which works only after the control
    // room's Setup. A cell without such a channel is still usable but observes nothing.
    if (Channel* channel = ControlRoom::GetInstance()->FindChannel(name.ToStdWstring()))
        cell->ObserveChannel(channel);
}

void MyFrame::SkinBitmap(const char* control, const wchar_t* picture)
{
    auto* bitmap = Find<VexStaticBitmap>(control);
    if (!bitmap)
        return;
    // Any other kind of resource service, or none, makes the cast null; the control then keeps the
    // look it had, as it does when the picture fails to load.
    auto* resources = dynamic_cast<VexWxResourcesService*>(VexResourcesService::Get());
    if (!resources)
        return;
    std::unique_ptr<wxImage> image(resources->LoadImage(Path(picture, true), VexWxResourcesService::kAnyImageType));
    if (!image || !image->IsOk())
        return;
    // SetBitmap gets a plain pointer, so the frame keeps the bitmap alive. The list holds
    // unique_ptr, so when it grows only the pointers move and the addresses given to earlier
    // controls stay valid.
    m_skinBitmaps.push_back(std::make_unique<wxBitmap>(*image));
    bitmap->SetBitmap(m_skinBitmaps.back().get());
}

void MyFrame::SetUpSkin()
{
    SkinBitmap("ID_AUDIO_MICRO", L"bitmap:skin/micro.png");
    SkinBitmap("ID_DECKB_LOGO", L"bitmap:skin/dravon.gif");
    SkinBitmap("ID_DECKB_VERSION", L"bitmap:skin/version.gif");
    SkinBitmap("ID_DECKA_LOGO", L"bitmap:skin/sorvex.gif");
    SkinBitmap("ID_BRIGHTNESS_BMP", L"bitmap:skin/brightness.gif");
    SkinBitmap("ID_CONTRAST_BMP", L"bitmap:skin/contrast.gif");
    SkinBitmap("ID_PAVO_LOGO", L"bitmap:skin/pavo.gif");
    if (auto* trash = Find<VexTrashButton>("ID_TRASH"))
        trash->SetDropTarget(new VexCompositeDropTarget(trash));
    // The skin keeps the trash picture among the buttons'.
    SkinBitmap("ID_TRASH", L"res:bitmaps/buttons/trash.jpg");
    const Path buttons(L"res:bitmaps/buttons/", true);
    for (const ToggleSkin& skin : kToggleSkins)
        if (auto* toggle = Find<VexToggleButton>(skin.name))
            toggle->LoadSkin(buttons, skin.picture, skin.topic);
}

void MyFrame::SetUpDisplays()
{
    const wxFont font = PVApplication::GetInstance()->GetGuiFont();
    if (auto* preview = Find<VexDeckPreview>("ID_PREVIEW")) {
        preview->SetDropTarget(new VexCompositeDropTarget(preview));
        preview->SetTopic(10);
    }
    for (const char* name : {"ID_DECKA_PREVIEW", "ID_DECKB_PREVIEW"})
        if (auto* preview = Find<VexDeckPreview>(name)) {
            preview->SetDropTarget(new VexCompositeDropTarget(preview));
            preview->SetTopic(11);
        }
    const KnobTopic panels[] = {{"ID_DECKA_PANEL", 13}, {"ID_DECKB_PANEL", 13}, {"ID_PREVIEW_PANEL", 14}};
    for (const KnobTopic& panel : panels)
        if (auto* window = Find<VexPanel>(panel.name)) {
            window->SetTopic(panel.topic);
            window->SetFont(font);
        }
    PVApplication::GetInstance()->SetBackground(Preferences::GetInstance()->GetBackground());
}

void MyFrame::RepaintDeckCells(int deck)
{
    // Invalidates the parent of the deck's first cell instead of each cell, so it counts on the
    // layout placing the cells of a deck in one common parent.
    if (wxWindow* first = FindWindow(XRCID(deck == 0 ? "ID_DECKA_CELL1" : "ID_DECKB_CELL1")))
        if (wxWindow* row = first->GetParent())
            row->Refresh(false);
}

// Shows the two effect parameters of the cell that the engine has on the deck. The loop counts
// from 1 like the control names, while GetParameterName counts from 0: for deck 0 and parameter 2
// it fills ID_DECKA_FX2_NAME with name 1 and sets ID_DECKA_FX2 to fxParam2. Without a cell, an
// effect or a non-empty name, the label shows "--" and both controls are disabled.
void MyFrame::UpdateDeckEffectPanel(int deck)
{
    Pavo::Cell* cell = EngineAdapter::GetInstance()->GetDeckCell(deck);
    Effect* effect = cell ? cell->GetEffect() : nullptr;
    for (int parameter = 1; parameter <= 2; ++parameter) {
        auto* label = dynamic_cast<wxStaticText*>(FindWindow(XRCID(DeckName(deck, parameter, "_NAME"))));
        auto* knob = dynamic_cast<VexChannelControl*>(FindWindow(XRCID(DeckName(deck, parameter, ""))));
        const wchar_t* name = effect ? effect->GetParameterName(parameter - 1) : nullptr;
        const bool shown = name && *name;
        if (label) {
            ShowParameterName(label, shown ? name : nullptr, knob);
            EnableControl(label, shown);
        }
        if (knob) {
            EnableControl(knob, shown);
            // A shown name implies an effect and an effect implies a cell, so the cell cannot be
            // null inside this branch.
            if (shown)
                knob->SetValue(parameter == 1 ? cell->GetParams().fxParam1 : cell->GetParams().fxParam2, false);
        }
    }
}

void MyFrame::RefreshDeck(int deck)
{
    RepaintDeckCells(deck);
    UpdateDeckEffectPanel(deck);
}

void MyFrame::RefreshCell(Pavo::Cell* cell, bool deckLabels)
{
    if (!cell)
        return;
    for (int deck = 0; deck < 2; ++deck) {
        if (Bank* bank = Project::GetInstance()->GetDeckBank(deck).Get())
            for (int i = 0; i < Bank::kCellCount; ++i)
                if (bank->GetCell(i) == cell) {
                    RepaintDeckCells(deck);
                    // One repaint covers the whole deck, so the search ends at the first match.
                    // Only the inner loop ends: the other deck may show the same bank and needs
                    // its own repaint.
                    break;
                }
        // Asked of the engine, apart from the bank search above, because the cell on the deck need
        // not belong to the bank on show.
        if (deckLabels && EngineAdapter::GetInstance()->GetDeckCell(deck) == cell)
            UpdateDeckEffectPanel(deck);
    }
    if (m_cellPanel && cell == PVApplication::GetInstance()->GetCurrentCell())
        m_cellPanel->Update();
}

void MyFrame::ShowCurrentCell()
{
    RepaintDeckCells(0);
    RepaintDeckCells(1);
    if (m_cellPanel)
        m_cellPanel->Update();
}

// Points the deck's widgets at the cells of the bank; a null bank empties them. The selector is
// refreshed in both cases, but with a null bank the bank channel keeps its value. Any deck other
// than 0 counts as deck B.
void MyFrame::ShowBank(int deck, Bank* bank)
{
    const int row = deck == 0 ? 0 : 1;
    for (int i = 0; i < Bank::kCellCount; ++i)
        if (auto* widget = dynamic_cast<VexCell*>(FindWindow(XRCID(kDeckCells[row][i]))))
            widget->SetCell(bank ? bank->GetCell(i) : nullptr);
    if (m_bankSelectors[row])
        m_bankSelectors[row]->Refresh(false);
    if (!bank)
        return;
    // The bank index is scaled into the first eighth of the channel's range: index 0 gives 0, an
    // index of half kBankCount gives 0.0625, and an index below kBankCount stays under 0.125. The
    // cast to float comes before the division, which would otherwise drop the fraction.
    if (Channel* channel = ControlRoom::GetInstance()->FindChannel(row == 0 ? L"BANK_A" : L"BANK_B"))
        channel->SetValue(static_cast<float>(bank->GetIndex()) / Project::kBankCount * 0.125f, false);
}

void MyFrame::RefreshAll()
{
    Project* project = Project::GetInstance();
    // The widgets get their cells before the repaint below, so that it draws the new banks and not
    // the old ones.
    ShowBank(0, project->GetDeckBank(0).Get());
    ShowBank(1, project->GetDeckBank(1).Get());
    for (int deck = 0; deck < 2; ++deck) {
        RepaintDeckCells(deck);
        UpdateDeckEffectPanel(deck);
    }
    UpdateMasterEffectPanel();
    if (m_cellPanel)
        m_cellPanel->Update();
}

// Takes the cells away from the widgets of both decks, so that none refers to a cell of a project
// that goes. Bank selectors, channels and the cell panel are left alone; ShowBank or RefreshAll
// fills the widgets again.
void MyFrame::ForgetProject()
{
    for (const auto& row : kDeckCells)
        for (const char* name : row)
            if (auto* widget = dynamic_cast<VexCell*>(FindWindow(XRCID(name))))
                widget->SetCell(nullptr);
}

void MyFrame::PostStartupEvent(const std::wstring& startFile)
{
    // Made on the heap because wxQueueEvent takes ownership of it. Queuing lets the caller return
    // first; OnStartup then runs from the event loop, where its dialogs can work.
    auto* event = new wxCommandEvent(StartupEvent, GetId());
    event->SetEventObject(this);
    event->SetString(startFile);
    wxQueueEvent(GetEventHandler(), event);
}

void MyFrame::OnStartup(wxCommandEvent& event)
{
    // The set-up found the mapping file damaged (and plays on the built-in
    // mapping) or missing; the artist hears of it once the window shows.
    if (ControlRoom* room = ControlRoom::PeekInstance(); room && !room->GetMappingProblem().empty())
        Dialogs::Current().MessageBox(room->GetMappingProblem(), L"Sorvex Pavo", wxOK | wxICON_WARNING, this);
    const std::wstring startFile = event.GetString().ToStdWstring();
    if (startFile.empty()) {
        RunStartupDialog();
    } else {
        m_loadPending = true;
        // Absolute at once: a file dialog may change the working folder later.
        m_pendingProjectPath = Path(startFile).GetAbsolutePath();
    }
    // Without InitUI's set-up the method ends here: no observer is added, the window is not
    // enabled and the tick does not start.
    if (!m_initialised)
        return;
    EngineAdapter* engine = EngineAdapter::GetInstance();
    engine->SetOutputMode(false, FindWindow(XRCID("ID_PREVIEW")));
    engine->AddObserver(this);
    // Tells TearDown that there is an observer to remove.
    m_observingEngine = true;
    Enable();
    GiveKeysToTheDecks();
    // A path set by now means that a project is to be loaded, and then the engine is not started
    // at this point.
    if (m_pendingProjectPath.empty())
        StartEngine();
    // The tick starts last: the dialogs above run event loops of their own, and a timer already
    // going would fire into a window that is still being started.
    m_timer.Start(kTickMs);
}

void MyFrame::GiveKeysToTheDecks()
{
    // A window enabled again gives the focus to its first control that takes
    // it, the file browser, whose type-to-find would eat the keys the artist
    // plays with; deck A's cells pass every key on to the keyboard mapping.
    if (wxWindow* deckA = FindWindow(XRCID("ID_DECKA_PANEL")))
        deckA->SetFocus();
}

// Puts the parameter's name, or "--" for none, on the label and centres it beside the knob. The
// knob may be null, and the label then keeps its place. Positions are relative to the parent
// window, so label and knob must share one.
void MyFrame::ShowParameterName(wxStaticText* label, const wchar_t* name, const wxWindow* knob)
{
    const wxString text = name && *name ? wxString(name) : wxString("--");
    label->SetLabel(text);
    const int width = label->GetSize().x;
    // Wrap puts line breaks into the label itself. The unwrapped text is therefore kept apart for
    // the tooltip, and the width is read beforehand so that SetSize can put it back.
    label->Wrap(width);
    if (text == "--")
        label->UnsetToolTip();
    else
        label->SetToolTip(text);
    // Its one or two lines centred on the knob's middle.
    if (knob) {
        const int lines = label->GetLabel().Freq(L'\n') > 0 ? 2 : 1;
        const int height = lines * label->GetCharHeight() + 2;
        // With a character height of 16, two lines take 2 * 16 + 2 = 34. Beside a knob at y 100
        // that is 40 high, the label goes to 100 + (40 - 34) / 2 = 103; a single line takes 18 and
        // goes to 111.
        label->SetSize(label->GetPosition().x, knob->GetPosition().y + (knob->GetSize().y - height) / 2, width,
                       height);
    }
}

void MyFrame::EnableControl(wxWindow* control, bool enable)
{
    if (!control)
        return;
    // The focus may sit in a child of the control, so the search climbs from the focused window
    // through its parents. It is moved while the control is still enabled, so that the keys do not
    // stay with a control that no longer takes them.
    if (!enable)
        for (wxWindow* focus = FindFocus(); focus; focus = focus->GetParent())
            if (focus == control) {
                GiveKeysToTheDecks();
                break;
            }
    control->Enable(enable);
    // The toolkit may have had the focus in a part of the control that it
    // does not tell: it drops it as the control is disabled.
    if (!enable)
        KeepFocusOffDisabledControls();
}

void MyFrame::KeepFocusOffDisabledControls()
{
    // A disabled window (a dialog above it, a load) gives nobody the focus.
    if (!IsEnabled())
        return;
    wxWindow* focus = FindFocus();
    // IsEnabled also looks at the parents, so a control inside a disabled panel counts as
    // disabled. The top-level test keeps this case to the controls of this frame.
    const bool disabled = focus && !focus->IsEnabled() && wxGetTopLevelParent(focus) == this;
    if (disabled || !monitors::HasKeyboardFocus(this))
        GiveKeysToTheDecks();
}

// Only records the request; nothing is loaded here. When ConfirmSave returns false the method
// leaves at once, and a path that was already pending stays as it was.
void MyFrame::OpenProjectFile(const std::wstring& path)
{
    TraceDebug(L"MyFrame::OnLoadFile");
    if (!ConfirmSave())
        return;
    m_loadPending = true;
    m_pendingProjectPath = Path(path).GetAbsolutePath();
}

// Asks the start-up dialog to close through its own close handler and does nothing when none is
// open. The event is queued, so the handler runs later from the event loop and not inside this
// call, and the caller must not expect the dialog to be gone on return.
void MyFrame::CloseStartupDialog()
{
    if (!m_startupDialog)
        return;
    auto* close = new wxCloseEvent(wxEVT_CLOSE_WINDOW, m_startupDialog->GetId());
    close->SetEventObject(m_startupDialog);
    // Leaves the dialog's handler free to refuse the close, as it can when the user closes it.
    close->SetCanVeto(true);
    wxQueueEvent(m_startupDialog->GetEventHandler(), close);
}
