/*
 * Takes the program from bare process to running main window and down again, and links the engine
 * with the user interface meanwhile. InstallServices comes first, since it sets the res: and
 * prefs: aliases that Init resolves its files through; Init then builds splash, layout, window,
 * services, preferences and controls, and stops at the first stage that fails. Afterwards
 * PostWakeUp queues an event on the frame, whose handler does the waiting source work. The view
 * and its frame are kept side by side and set together by SetView. At the end, Terminate drops the
 * library observation and UninstallServices takes the services away.
 */
#include "ui/PVApplication.h"

#include "control/audio/AudioInputEnumerator.h"
#include "control/midi/MidiInterfaceFinder.h"
#include "control/midi/MidiService.h"
#include "core/files/BitmapResourceService.h"
#include "core/files/Path.h"
#include "core/files/RegularFile.h"
#include "core/files/SysFileSystem.h"
#include "core/files/VexFile.h"
#include "core/Trace.h"
#include "core/files/VexWxResourcesService.h"
#include "core/system/W32RegistryService.h"
#include "core/system/W32System.h"
#include "core/text/WideFormat.h"
#include "engine/project/CellTrigger.h"
#include "engine/EngineBoot.h"
#include "engine/GeneratorBoot.h"
#include "engine/Preferences.h"
#include "generators/GeneratorLibraryBoot.h"
#include "gpu/GPULevelService.h"
#include "gpu/GPUResourceService.h"
#include "gpu/display/MonitorService.h"
#include "gpu/Service.h"
#include "sources/MainThreadWork.h"
#include "sources/quicktime/QuicktimeSystem.h"
#include "sources/VisualLibrary.h"
#include "sources/VisualSourceService.h"
#include "ui/Dialogs.h"
#include "ui/MainView.h"
#include "ui/shell/PVSplashScreen.h"
#include "ui/VexControlHandlers.h"
#include "ui/shell/VexSplashScreenWidget.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/xrc/xmlres.h>

#include <cerrno>
#include <memory>
#include <string>

wxDEFINE_EVENT(ApplicationUpdateEvent, wxCommandEvent);

namespace {

constexpr const wchar_t* kProductCaption = L"Sorvex Pavo";

// Automation triggers cells through the application, which keeps the deck
// rows and previews in step.
class ApplicationCellTrigger : public CellTrigger {
public:
    // The application is looked up at each trigger instead of being stored, so a trigger without
    // one is dropped.
    void TriggerCell(std::int32_t deck, Pavo::Cell* cell) override
    {
        if (PVApplication* application = PVApplication::GetInstance())
            application->TriggerCell(deck, cell);
    }
};

// With wxOK as the only button this counts as a message, not a question, so WxDialogs can log it
// and go on in an unattended run.
void Box(const wchar_t* message, long icon)
{
    Dialogs::Current().MessageBox(message, kProductCaption, wxOK | icon, nullptr);
}

// What the artist is told when the settings folder cannot be written (a
// file made there, written and taken away again: a full disk takes the
// file and refuses its bytes); empty when it can.
std::wstring SettingsFolderProblem()
{
    SysFileSystem* files = SysFileSystem::Get();
    if (!files)
        return std::wstring();
    const std::wstring folder = Path(L"prefs:").GetFullPath();
    const std::wstring probe = Path(L"prefs:.pavo-write-check").GetFullPath();
    // Cleared so that a value left by some earlier call is not reported as the reason.
    errno = 0;
    std::unique_ptr<VexFile> file(files->Open(probe.c_str(), "wb"));
    // Success takes all three steps: the file opened, one byte written and the file closed. Close
    // counts because buffered output may meet a full disk only then.
    const bool written = file && file->Write("x", 1, 1) == 1 && file->Close();
    // Read at once, because the clean-up below may overwrite errno.
    const int reason = errno;
    if (file) {
        // The file object goes before the deletion, as Windows normally refuses to delete a file
        // that is still open.
        file.reset();
        files->Delete(probe.c_str());
    }
    if (written)
        return std::wstring();
    return FormatWideString(L"The settings folder %ls cannot be written (%ls): this run keeps no log file and its "
                            L"preferences will not be saved.",
                            folder, reason != 0 ? OpenErrorText(reason) : std::wstring(L"the file was not made"));
}

} // namespace

// Installs the new object as the one ApplicationBase knows, which is where GetInstance finds it
// again.
PVApplication* PVApplication::CreateInstance(const std::wstring& resourceFolder, ViewFactory views)
{
    auto* application = new PVApplication(resourceFolder, std::move(views));
    ApplicationBase::Install(application);
    return application;
}

PVApplication* PVApplication::GetInstance()
{
    // Null both when nothing is installed and when the installed application is of another class.
    return dynamic_cast<PVApplication*>(ApplicationBase::Get());
}

PVApplication::PVApplication(const std::wstring& resourceFolder, ViewFactory views)
    : m_resourceFolder(resourceFolder), m_views(std::move(views))
{
}

PVApplication::~PVApplication()
{
    // Covers a run that ends without Terminate; after Terminate the pointer is already null and
    // this does nothing.
    StopObservingLibrary();
}

// The short title also names the settings folder (see InstallServices), so changing it would move
// the user's preferences. With version 2.1 the long form is "Pavo 2.1".
std::wstring PVApplication::GetTitle(bool withVersion)
{
    if (!withVersion)
        return L"Pavo";
    wchar_t buffer[256];
    FormatWide(buffer, 256, L"%ls %d.%d", L"Pavo", GetMajorVersion(), GetMinorVersion());
    return buffer;
}

bool PVApplication::InstallServices()
{
    MidiService::Install(new W32MidiService);
    AudioInputEnumerator::Install(new W32AudioInputEnumerator);
    MidiInterfaceFinder::Install(new W32MidiInterfaceFinder);
    // The root key is set before the service is installed, so whoever asks for the service finds
    // it ready.
    auto* registry = new W32RegistryService;
    registry->SetRootKey(L"Software\\Sorvex\\Pavo");
    RegistryService::Install(registry);

    InstallEngineSeams();
    CellTrigger::Install(new ApplicationCellTrigger);
    // The window's start-up reads the generators through it (StartLibraries).
    GeneratorBoot::Install(new GeneratorLibraryBoot);

    Path::SetAlias(L"shaders", L"res:Shaders/HLSL");
    Path::SetAlias(L"res", m_resourceFolder);

    // This value stays when Windows names no application data folder.
    std::wstring prefs = L"bin:";
    const std::wstring appData = W32System::GetAppDataFolder();
    if (appData.empty()) {
        TraceLog(L"Error: Could not get folder CSIDL_APPDATA !");
    } else {
        // Unlike the Windows one, the folder may not exist on a fresh account.
        if (!Path(appData).IsDirectory())
            SysFileSystem::Get()->CreateDir(appData.c_str());
        // For example, C:/Data becomes C:/Data/Pavo.
        prefs = appData + L"/" + GetTitle(false);
    }
    Path::SetAlias(L"prefs", prefs);
    Path prefsFolder(L"prefs:");
    // A failure is only logged here and start-up goes on; Init tests the folder by writing to it
    // and tells the user.
    if (!prefsFolder.IsDirectory() && !SysFileSystem::Get()->CreateDir(prefsFolder.GetFullPath().c_str()))
        TraceLog(L"Error: Could not create the prefs folder !");
    Path::SetAlias(L"log", L"prefs:");
    return true;
}

// The splash has no widget before it is opened, and the step then goes to the log alone.
void PVApplication::Announce(const wchar_t* step)
{
    TraceLog(L"%ls", step);
    if (VexSplashScreenWidget* splash = PVSplashScreen::GetInstance()->GetWidget())
        splash->SetLogLine(L"%ls", step);
}

bool PVApplication::Init(int argc, wchar_t** argv)
{
    TraceLog(L"Initializing application");
    m_currentCell = nullptr;
    m_modified = false;
    m_deckBanks[0] = m_deckBanks[1] = nullptr;

    TraceLog(L"Reading arguments");
    for (int i = 0; i < argc; ++i)
        TraceDebug(L"ARGUMENT : %ls", argv[i]);
    // A negative result means that no level was forced; BootServices then keeps the detected one.
    const std::int32_t forcedLevel = GPULevelService::ForcedLevelFromArguments(argc, argv);
    m_startFile = StartFileFromArguments(argc, argv);

    TraceLog(L"Installing aliases");
    Path::SetAlias(L"fx", L"res:FXFiles");
    Path::SetAlias(L"gen", L"res:GENFiles");
    Path::SetAlias(L"bitmap", L"res:bitmaps");

    TraceLog(L"Init Resources");
    VexWxResourcesService* resources = VexWxResourcesService::Install();
    resources->AddArchive(Path(L"res:resources.dat"));
    // Without its archive the window lacks its pictures: the artist is told why.
    if (const std::wstring problem = resources->GetArchiveProblem(); !problem.empty())
        Box(problem.c_str(), wxICON_ERROR);
    if (const std::wstring problem = SettingsFolderProblem(); !problem.empty()) {
        TraceAlert(L"Error: %ls", problem);
        Box(problem.c_str(), wxICON_WARNING);
    }

    PVSplashScreen::GetInstance()->Open(Path(L"res:bitmaps/splash/image.jpg", true));
    VexSplashScreenWidget* splash = PVSplashScreen::GetInstance()->GetWidget();
    splash->SetLogLine(L"%ls", L"Loading Application");
    splash->SetTitleLine(L"%ls", GetTitle(true));

    if (!LoadLayout())
        return false;

    // The service receives the address of a member, so this object must live as long as the
    // service uses the sizer.
    VisualSourceService::GetInstance()->SetSnapshotSizer(&m_snapshotSizer);

    Announce(L"Creating window frame");
    // An empty factory, a null view and a view without a frame all end start-up here.
    MainView* view = m_views ? m_views() : nullptr;
    if (!view || !view->GetFrame()) {
        TraceLog(L"ERROR: no main window");
        return false;
    }
    // Must come before BootServices, which measures the graphics level on GetFrame().
    SetView(view);
    wxFrame* frame = view->GetFrame();
    frame->Bind(ApplicationUpdateEvent, [this](wxCommandEvent&) { ProcessMainThreadWork(); });

    if (!BootServices(forcedLevel))
        return false;

    Announce(L"Restauring/Init Preferences");
    Preferences* preferences = Preferences::GetInstance();
    // Asked before Load and SetData, so that nothing they write can pass for the trace of an
    // earlier run.
    const bool firstRun = !Path(Preferences::kFileName).IsFile();
    preferences->Load();
    // A first run plays the demo's slide show behind the decks.
    Path slides(L"bin:Demo/Slides");
    if (firstRun && slides.IsDirectory()) {
        // SetData takes the whole set, so the change starts from the loaded values and the other
        // preferences survive.
        PreferencesData data = preferences->GetData();
        data.background = slides.GetFullPath();
        preferences->SetData(data);
    }
    QuicktimeService::GetInstance()->SetSoundFlag(preferences->GetQtSound());
    ApplyLoaderPreferences(preferences->GetQtSound());

    if (!m_view->InitUI())
        return false;
    SetIcon();
    // The event is only queued: it is handled once the event loop runs, after the frame has been
    // shown.
    m_view->PostStartupEvent(m_startFile);

    TraceLog(L"Showing frame");
    frame->Show();
    Announce(L"Application initialized");
    // The splash stays a window of its own, hidden; the main window is the
    // one whose closing ends the program.
    if (VexSplashScreenWidget* shown = PVSplashScreen::GetInstance()->GetWidget())
        shown->Hide();
    wxTheApp->SetTopWindow(frame);
    return true;
}

// Takes a file only when it is the single argument after the program name: argc 2 gives argv[1],
// while argc 1 or 3 gives an empty name.
std::wstring PVApplication::StartFileFromArguments(int argc, const wchar_t* const* argv)
{
    if (argc != 2 || !argv[1])
        return {};
    // A name longer than the start file holds is refused rather than cut
    // into the name of another file.
    const std::wstring file = argv[1];
    // A name of exactly kMaxStartFile characters is still accepted. The log line gets the first
    // 256 at most.
    if (file.size() > kMaxStartFile) {
        TraceLog(L"Error: the file name given is too long: %ls", file.substr(0, 256));
        return {};
    }
    return file;
}

void PVApplication::SetView(MainView* view)
{
    m_view = view;
    // The frame is kept apart from the view so that PostWakeUp can read it atomically without
    // calling into the view. A null view clears it, and wake-ups then stop.
    m_frame.store(view ? view->GetFrame() : nullptr);
}

// The handlers have to be registered before any window is created from the layout, because XRC
// searches them for the class of each object at that moment.
bool PVApplication::LoadLayout()
{
    wxXmlResource* layout = wxXmlResource::Get();
    layout->InitAllHandlers();
    // The skinned controls: handlers of their own, and every class named for "subclass".
    RegisterVexControls();
    Path file(L"res:Pavo.xrc");
    const std::wstring resolved = file.GetFullPath();
    if (resolved.empty() || !Path(resolved).IsFile() || !layout->LoadFile(wxFileName(resolved))) {
        Box(L"could not load .xrc file", wxICON_INFORMATION);
        return false;
    }
    return true;
}

// Expects the frame to be set. Returns false without a monitor list or with a level below 0.
bool PVApplication::BootServices(std::int32_t forcedLevel)
{
    Announce(L"Booting GPU Service");
    GPU::InstallServiceD3D();

    Announce(L"Booting VisualSource Service");
    Announce(L"Declaring Folder player");
    InstallVisualSources();

    Announce(L"Initializing monitor service");
    MonitorService* monitors = MonitorService::Get();
    if (!monitors || !monitors->ListMonitors()) {
        Box(L"Failed to initialize monitor services", wxICON_INFORMATION);
        return false;
    }

    Announce(L"Catching GPU Level");
    GPULevelService* level = GPULevelService::GetInstance();
    level->DetectLevel(GetFrame());
    // Forced after detection, so that the detected level does not replace the forced one.
    if (forcedLevel >= 0)
        level->ForceLevel(forcedLevel);
    if (level->GetLevel() < 0) {
        Box(L"Failed to initialize Video Engine: insuffiscent hardware", wxICON_EXCLAMATION);
        return false;
    }
    // Level 0 without full support warns and goes on, whereas a negative level has already ended
    // start-up above.
    if (level->GetLevel() == 0 && !level->IsFullySupported())
        Box(L"The software can't run fully with this graphic card.\nYou will be able to mix videos but some "
            L"functionality might not be available.",
            wxICON_EXCLAMATION);

    Announce(L"Initializing GPU Resources");
    GPUResourceService::GetInstance()->BuildColorTables();

    Announce(L"Installing sizers");
    InstallVisualSizers();
    return true;
}

void PVApplication::Terminate()
{
    StopObservingLibrary();
}

// The engine seams and the cell trigger go first. The libraries stop before GeneratorBoot is
// removed, since they read the generators through it, and the last four services leave in the
// reverse of their installation order.
void PVApplication::UninstallServices()
{
    UninstallEngineSeams();
    CellTrigger::Uninstall();
    StopLibraries();
    GeneratorBoot::Uninstall();
    RegistryService::Uninstall();
    MidiInterfaceFinder::Uninstall();
    AudioInputEnumerator::Uninstall();
    MidiService::Uninstall();
}

wxFrame* PVApplication::GetFrame()
{
    return m_frame.load();
}

void PVApplication::OpenFile(const std::wstring& path)
{
    TraceDebug(L"opening %ls\n", path);
    if (path.empty())
        return;
    // With a window, a start-up dialog still showing is closed first, so that the project does not
    // open behind it.
    if (m_view) {
        m_view->CloseStartupDialog();
        m_view->OpenProjectFile(path);
        return;
    }
    // Without a window the file waits here until Init hands m_startFile to PostStartupEvent.
    if (path.size() <= kMaxStartFile)
        m_startFile = path;
    else
        TraceLog(L"Error: the file name given is too long: %ls", path.substr(0, 256));
}

void PVApplication::PostWakeUp()
{
    // Loaded once, so that the test and the uses below see the same frame even if SetView changes
    // it meanwhile.
    wxFrame* frame = m_frame.load();
    if (!frame)
        return;
    auto* event = new wxCommandEvent(ApplicationUpdateEvent, frame->GetId());
    event->SetEventObject(frame);
    // wxQueueEvent takes ownership of the event and may be called from any thread; the work itself
    // runs later, in the handler bound in Init.
    wxQueueEvent(frame->GetEventHandler(), event);
}

bool PVApplication::ProcessMainThreadWork()
{
    return RunSourcesMainThreadWork();
}

// The font is fetched on first use, not in the constructor, because wxSystemSettings needs a
// running toolkit. It is then kept, so a later change of the system font is not seen.
wxFont PVApplication::GetGuiFont()
{
    if (!m_guiFont.IsOk())
        m_guiFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    return m_guiFont;
}

void PVApplication::SetIcon()
{
    wxFrame* frame = GetFrame();
    wxBitmap* picture = BitmapResourceService::GetInstance()->GetBitmap(Path(L"bitmap:pavo_icon.png", true));
    // Without a usable picture the frame keeps the icon it has.
    if (!frame || !picture || !picture->IsOk())
        return;
    wxIcon icon;
    icon.CopyFromBitmap(*picture);
    frame->SetIcon(icon);
}

// May be called repeatedly: the same library is not registered twice, and a new one replaces the
// old.
void PVApplication::ObserveLibrary()
{
    VisualLibrary* library = VisualLibrary::GetInstance();
    if (library == m_observedLibrary)
        return;
    StopObservingLibrary();
    library->AddObserver(this);
    m_observedLibrary = library;
}

// The stored pointer is compared with the current library before it is followed, since it may
// point to one already deleted.
void PVApplication::StopObservingLibrary()
{
    // A library deleted meanwhile took its observer list with it.
    if (m_observedLibrary && VisualLibrary::PeekInstance() == m_observedLibrary)
        m_observedLibrary->RemoveObserver(this);
    m_observedLibrary = nullptr;
}
