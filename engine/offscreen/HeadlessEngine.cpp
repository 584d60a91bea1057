/*
 * Runs the engine without a window for a set number of frames and hands each picture to a sink, or
 * collects them in a vector; separate functions write pictures as PNG files. A run installs the
 * platform, boots the services, sets up the control room, loads the project, applies the choices
 * and only then starts the engine, because later steps look up what earlier ones installed. Frames
 * come from the capture that the displayers feed, pass through the sink on the calling thread and
 * go back to be filled again. The run's destructor takes everything down, whichever step ended it.
 */
#include "engine/offscreen/HeadlessEngine.h"

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "control/ControllerService.h"
#include "control/UIControllerSource.h"
#include "core/files/ImageFileSave.h"
#include "core/FourCC.h"
#include "core/files/Path.h"
#include "core/text/StringService.h"
#include "core/text/TextConversions.h"
#include "core/system/TimeService.h"
#include "core/files/VexWxResourcesService.h"
#include "core/system/W32System.h"
#include "core/W32Trace.h"
#include "effects/EffectLibrary.h"
#include "effects/transitions/TransitionLibrary.h"
#include "engine/project/Bank.h"
#include "engine/EngineAdapter.h"
#include "engine/EngineBoot.h"
#include "engine/EngineForwarders.h"
#include "engine/project/PersistencyService.h"
#include "engine/PlatformServices.h"
#include "engine/Preferences.h"
#include "engine/PreferencesSlideshowSettings.h"
#include "engine/project/Project.h"
#include "engine/offscreen/HeadlessServices.h"
#include "gpu/display/DisplayerService.h"
#include "gpu/GPULevelService.h"
#include "gpu/GPUResourceService.h"
#include "gpu/display/PointwisePasses.h"
#include "gpu/display/PVVisualSizer.h"
#include "gpu/Service.h"
#include "sources/MainThreadWork.h"
#include "sources/stills/FolderPlayer.h"
#include "sources/quicktime/QuicktimeSystem.h"
#include "sources/stills/SlideshowSettings.h"
#include "sources/VisualLibrary.h"
#include "sources/VisualSourceService.h"

#include <wx/image.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// The controls the main window would put on screen, as mapping channels.
const wchar_t* const kOwnChannels[] = {L"INSTA_BLACK", L"MASTER_FX", L"SYNCHRO_A", L"SYNCHRO_B", L"BLEND_UI"};

// zlib's Z_BEST_SPEED and libpng's PNG_FILTER_SUB, as wxWidgets passes them on.
constexpr int kPngFastestDeflate = 1;
constexpr int kPngSubFilter = 0x10;

std::string Narrow(const std::wstring& text)
{
    std::string out;
    WideToUtf8(text, out);
    return out;
}

// The run's own preferences and log folder, removed at the end.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::error_code ignored;
        std::string pattern = (std::filesystem::temp_directory_path(ignored) / "pavo-headless-XXXXXX").string();
        // mkdtemp writes the unique name into the pattern's own buffer, so pattern is the real
        // path afterwards. On failure the path stays empty, which InstallPlatform reports and the
        // destructor skips.
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TemporaryFolder()
    {
        if (!m_path.empty()) {
            std::error_code ignored;
            // The overload with an error code reports a failed removal without throwing, which a
            // destructor must not do.
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    const std::string& Get() const { return m_path; }

private:
    std::string m_path;
};

// Joins the items' names for an error message, so that two items "Fade" and "Cut" give "Fade,
// Cut". Callers pass a freshly created iterator.
template <class Item, class Name> std::string KnownNames(I_Iterator<Item>* iterator, Name name)
{
    std::string known;
    IteratorPtr<Item> it(iterator);
    for (; !it->IsDone(); it->Next())
        known += (known.empty() ? "" : ", ") + Narrow(name(it->Current()));
    return known;
}

// One run: what it installed, in the order it goes again.
class HeadlessRun {
public:
    HeadlessRun(const HeadlessOptions& options, std::vector<std::string>* warnings)
        : m_options(options), m_warnings(warnings)
    {
    }
    ~HeadlessRun() { ShutDown(); }

    HeadlessResult Run(const HeadlessFrameSink& sink, std::string& error);

private:
    // Sets the message and passes the result through, so that a step can report and leave in one
    // return statement.
    HeadlessResult Fail(HeadlessResult result, const std::string& why, std::string& error)
    {
        error = why;
        return result;
    }
    bool InstallPlatform(std::string& error);
    bool BootServices(std::string& error);
    void SetUpControlRoom();
    HeadlessResult LoadProject(std::string& error);
    // One warning per cell whose stored visual or effect did not load.
    void WarnOfMissingMedia(Project& project);
    void Warn(const std::string& warning)
    {
        if (m_warnings)
            m_warnings->push_back(warning);
    }
    HeadlessResult ApplyChoices(std::string& error);
    HeadlessResult ApplySetting(const HeadlessOptions::Setting& setting, std::string& error);
    HeadlessResult RunEngine(const HeadlessFrameSink& sink, std::string& error);
    void ShutDown();

    // Only a reference: the caller's options must outlive the run.
    const HeadlessOptions& m_options;
    // May be null; warnings are then dropped.
    std::vector<std::string>* m_warnings;
    // The destructor's body, which calls ShutDown, runs before the members go, so the folder is
    // still there while the services that use it stop.
    TemporaryFolder m_folder;
    bool m_installed = false;
    SteppedSysTime* m_clock = nullptr;        // owned by the SysTime slot
    ErrorKeepingTrace* m_trace = nullptr;     // owned by the Trace slot
    std::unique_ptr<UIControllerSource> m_controls;
    std::vector<std::unique_ptr<UIControlChannel>> m_channels;
    std::unique_ptr<FrameCapture> m_capture;
    // Real sleeps only while the engine stops, whose polls must take time.
    std::atomic<bool> m_stopping{false};
};

bool HeadlessRun::InstallPlatform(std::string& error)
{
    InstallPlatformServices(new wxLogStderr);
    // Set right after the first installation, so that a failure in a later step still gets the
    // whole shutdown.
    m_installed = true;
    ApplicationBase::Install(new HeadlessApplication);
    // The run's own clock is in the SysTime slot before the time service restarts, so the restart
    // already happens under it.
    m_clock = new SteppedSysTime(HeadlessEngine::kClockStart, m_options.realTime);
    SysTime::Install(m_clock);
    TimeService::GetInstance()->Restart();
    // Wraps the ordinary trace to keep the last error, which RunEngine gives as the reason when
    // frames are missing.
    m_trace = new ErrorKeepingTrace(new W32Trace);
    Trace::Install(m_trace);
    // The folder was made in the constructor, which has no way to report a failure; this is the
    // first step that can.
    if (m_folder.Get().empty()) {
        error = "cannot make a temporary folder";
        return false;
    }
    return true;
}

bool HeadlessRun::BootServices(std::string& error)
{
    const std::wstring res =
        m_options.resourceFolder.empty() ? std::wstring(L"" PAVO_RESOURCE_FOLDER) : m_options.resourceFolder;
    const std::wstring prefs = Utf8ToWide(m_folder.Get());
    // Some aliases build on others: "log" leads into "prefs", and "shaders", "fx", "gen" and
    // "bitmap" into "res". With "prefs" on the temporary folder, the run's preferences and log
    // stay apart from the user's.
    Path::SetAlias(L"res", res);
    Path::SetAlias(L"shaders", L"res:Shaders/HLSL");
    Path::SetAlias(L"prefs", prefs);
    Path::SetAlias(L"log", L"prefs:");
    Path::SetAlias(L"fx", L"res:FXFiles");
    Path::SetAlias(L"gen", L"res:GENFiles");
    Path::SetAlias(L"bitmap", L"res:bitmaps");
    VexWxResourcesService::Install();

    GPU::InstallServiceD3D();
    // The comma expression here and below stores the message and yields false, so one return does
    // both.
    if (!GPU::Service::Get() || GPU::Service::Get()->errorFlag)
        return (error = "no GPU service", false);
    InstallVisualSources();
    InstallVisualSizers();

    GPULevelService* level = GPULevelService::GetInstance();
    if (!level->DetectLevel(nullptr))
        return (error = "no usable GPU level", false);
    // A negative level means that none was asked for and the detected one stays. Detection has to
    // succeed even when a level is forced.
    if (m_options.level >= 0)
        level->ForceLevel(m_options.level);
    if (!GPUResourceService::GetInstance()->BuildColorTables())
        return (error = "the colour tables could not be made", false);

    // The run works on a copy in its own folder, which must be in place before Load below. Without
    // a given file nothing is copied.
    if (!m_options.preferences.empty()) {
        std::error_code failed;
        std::filesystem::copy_file(Narrow(m_options.preferences), m_folder.Get() + "/Pavo_preferences.xml", failed);
        if (failed)
            return (error = "cannot read the preferences '" + Narrow(m_options.preferences) + "': " + failed.message(),
                    false);
    }
    Preferences* preferences = Preferences::GetInstance();
    // The copy read is set aside as the program would; the file given is left as it is.
    const std::wstring unread = preferences->Load();
    if (!unread.empty())
        Warn("the preferences file '" + Narrow(m_options.preferences) + "' could not be read (" + Narrow(unread) +
             "): the defaults are used");
    // data is a copy, so the size from the command line takes effect only through SetData; the
    // other preferences stay as loaded.
    PreferencesData data = preferences->GetData();
    data.width = m_options.size.width;
    data.height = m_options.size.height;
    preferences->SetData(data);
    // Files go to the back ends the program sends them to.
    ApplyLoaderPreferences(data.qtSound);
    // A render off screen has no listener, and its clock need not run in
    // real time: its movies are silent.
    QuicktimeService::GetInstance()->SetSoundFlag(false);

    // The program's own libraries: its shader effects and generators too.
    StartLibraries();
    return true;
}

void HeadlessRun::SetUpControlRoom()
{
    m_controls = std::make_unique<UIControllerSource>();
    ControlRoom* room = ControlRoom::GetInstance();
    // Each channel is entered both in the source and, by name, in the room. This has to come
    // before the engine is made: the switcher, for one, looks up INSTA_BLACK in its constructor
    // and would otherwise ignore that control for good.
    for (const wchar_t* name : kOwnChannels) {
        auto channel = std::make_unique<UIControlChannel>();
        channel->SetName(name);
        m_controls->Append(channel.get());
        room->AddMapping(name, channel.get());
        // The source and the room were given plain pointers; m_channels is the owner, and moving
        // the unique_ptr leaves the channel where it is.
        m_channels.push_back(std::move(channel));
    }
    room->CreateStandardVariables();
    InstallEngineSeams();
    // The engine last: its elements look the services above up.
    EngineAdapter::GetInstance();
}

HeadlessResult HeadlessRun::LoadProject(std::string& error)
{
    // A run without a project is fine unless a deck asks for a cell, which then has nowhere to
    // come from. A negative bank marks a deck without a choice.
    if (m_options.project.empty()) {
        for (const HeadlessOptions::DeckCell& deck : m_options.decks)
            if (deck.bank >= 0)
                return Fail(HeadlessResult::BadInput, "--deck needs a --project", error);
        return HeadlessResult::Ok;
    }
    // The old project goes first, so that GetInstance makes a fresh one before the file is loaded.
    Project::DestroyInstance();
    Project* project = Project::GetInstance();
    Path path(m_options.project);
    PersistencyService* persistency = PersistencyService::GetInstance();
    if (!persistency->Load(path))
        return Fail(HeadlessResult::Failure,
                    "cannot load the project '" + Narrow(m_options.project) + "': " +
                        Narrow(persistency->GetLoadError()),
                    error);
    WarnOfMissingMedia(*project);
    EngineAdapter* engine = EngineAdapter::GetInstance();
    for (std::int32_t deck = 0; deck < 2; ++deck) {
        const HeadlessOptions::DeckCell& choice = m_options.decks[deck];
        if (choice.bank < 0)
            continue;
        IteratorPtr<Bank> it(project->CreateIterator());
        // Banks are reached by stepping: bank 2 takes two steps from the first. In a project of
        // three banks, asking for bank 3 ends the iterator on the third step, and the check below
        // reports it.
        for (int i = 0; i < choice.bank && !it->IsDone(); ++i)
            it->Next();
        if (it->IsDone())
            return Fail(HeadlessResult::BadInput, "the project has no bank " + std::to_string(choice.bank), error);
        Pavo::Cell* cell = it->Current()->GetCell(choice.cell);
        // An empty cell is worth a warning, not an error: it is still triggered and the run goes
        // on.
        if (!cell->GetVisual())
            Warn(std::string("--deck ") + char('A' + deck) + "=" + std::to_string(choice.bank) + ":" +
                 std::to_string(choice.cell) + ": the cell shows nothing");
        engine->TriggerCell(deck, cell);
    }
    return HeadlessResult::Ok;
}

void HeadlessRun::WarnOfMissingMedia(Project& project)
{
    for (const std::wstring& line : project.DescribeMissingMedia())
        Warn(Narrow(line));
}

// Tries the name as MXAB, then as a channel, then as a variable, so a channel hides a variable of
// the same name.
HeadlessResult HeadlessRun::ApplySetting(const HeadlessOptions::Setting& setting, std::string& error)
{
    ControlRoom* room = ControlRoom::GetInstance();
    // The crossfader's own tick would undo a direct write of MXAB: it moves
    // through the on-screen crossfader instead.
    if (setting.name == L"MXAB") {
        // The lookup is used unchecked because SetUpControlRoom has mapped BLEND_UI.
        room->FindChannel(L"BLEND_UI")->SetValue(setting.value, true);
        return HeadlessResult::Ok;
    }
    if (Channel* channel = room->FindChannel(setting.name)) {
        channel->SetValue(setting.value, true);
        return HeadlessResult::Ok;
    }
    // Compares ids as text, so a name of any length can be tried without making an id from it
    // first.
    IteratorPtr<Variable> it(room->CreateIterator());
    for (; !it->IsDone(); it->Next())
        if (FourCCToString(it->Current()->GetId()) == setting.name) {
            it->Current()->SetValue(setting.value);
            return HeadlessResult::Ok;
        }
    std::string known;
    for (const wchar_t* name : kOwnChannels)
        known += Narrow(name) + ", ";
    known += KnownNames(room->CreateIterator(), [](Variable* v) { return FourCCToString(v->GetId()); });
    return Fail(HeadlessResult::BadInput, "unknown name '" + Narrow(setting.name) + "' for --set (known: " + known + ")",
                error);
}

// Hands the engine the transition, master effect and background, then sets the controls. It runs
// after the project is loaded and before the engine starts.
HeadlessResult HeadlessRun::ApplyChoices(std::string& error)
{
    EngineAdapter* engine = EngineAdapter::GetInstance();
    if (!m_options.transition.empty()) {
        TransitionLibrary* library = TransitionLibrary::GetInstance();
        TransitionEffect* transition = library->FindTransition(m_options.transition.c_str());
        if (!transition)
            return Fail(HeadlessResult::BadInput,
                        "unknown transition '" + Narrow(m_options.transition) + "' (known: " +
                            KnownNames(library->CreateIterator(), [](TransitionEffect* t) { return std::wstring(t->GetName()); }) +
                            ")",
                        error);
        engine->SetTransition(transition);
    }
    if (!m_options.masterEffect.empty()) {
        EffectLibrary* library = EffectLibrary::GetInstance();
        Effect* effect = library->FindEffect(m_options.masterEffect.c_str());
        if (!effect)
            return Fail(HeadlessResult::BadInput,
                        "unknown effect '" + Narrow(m_options.masterEffect) + "' (known: " +
                            KnownNames(library->CreateEffectIterator(false), [](Effect* e) { return std::wstring(e->GetName()); }) +
                            ")",
                        error);
        engine->SetMasterFX(effect);
    }
    // The background comes from the preferences, not the command line, so one that does not load
    // counts as a Failure rather than BadInput.
    const std::wstring background = Preferences::GetInstance()->GetBackground();
    if (!background.empty()) {
        Path path(background);
        VisualSource* visual = VisualLibrary::GetInstance()->LoadVisual(path);
        if (!visual)
            return Fail(HeadlessResult::Failure, "cannot load the background '" + Narrow(background) + "'", error);
        engine->SetBackground(visual);
    }
    ControlRoom* room = ControlRoom::GetInstance();
    // "Contrast" at brightness 0.5 and contrast 0 leaves the picture as it is.
    const std::pair<const char*, float> defaults[] = {{"FXF1", 0.5f}, {"FXF2", 0.0f}, {"SPDA", 0.75f}, {"SPDB", 0.75f}};
    // Written before the settings, so that --set has the last word: SPDA is 0.75 unless "--set
    // SPDA=0.5" replaces it. An id the room does not know is skipped.
    for (const auto& [id, value] : defaults) {
        char text[5] = {id[0], id[1], id[2], id[3], 0};
        if (Variable* variable = room->FindVariable(MakeFourCC(text)))
            variable->SetValue(value);
    }
    for (const HeadlessOptions::Setting& setting : m_options.settings)
        if (const HeadlessResult result = ApplySetting(setting, error); result != HeadlessResult::Ok)
            return result;
    // Both updates get the same time and run before the engine starts, so that the values just set
    // are passed on ahead of the first frame.
    const double now = TimeService::GetInstance()->GetTime();
    room->Update(now);
    ControllerService::Get()->Update(now);
    return HeadlessResult::Ok;
}

HeadlessResult HeadlessRun::RunEngine(const HeadlessFrameSink& sink, std::string& error)
{
    MonitorService::Install(new HeadlessMonitorService(m_options.size));
    EngineAdapter* engine = EngineAdapter::GetInstance();
    engine->SetOutputMode(false, nullptr);
    // Kept in the run rather than in this function, because the displayer factory and its
    // displayers refer to it until ShutDown has taken them away.
    m_capture = std::make_unique<FrameCapture>(m_options, m_clock);
    FrameCapture& capture = *m_capture;
    DisplayerService::GetInstance()->SetDisplayerFactory(
        [&capture, engine](GPU::Renderer* renderer) -> Displayer* {
            // A failed allocation gives null here instead of an exception thrown through the
            // caller.
            return new (std::nothrow) CaptureDisplayer(renderer, capture, *engine);
        });
    // Returns at once until m_stopping is set. The flag is atomic because the engine may ask for
    // sleep on a different thread from the one that sets it.
    EngineAdapter::SetSleeper([this](std::uint32_t ms) {
        if (m_stopping.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    });

    // A setting for the whole process; ShutDown turns it on again for whatever runs next.
    GPU::PointwisePasses::SetEnabled(m_options.fusion);
    engine->Start();
    // The limit bounds the wait for each frame, not the whole run: a long
    // run is no hung one.
    const auto frameLimit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(m_options.frameLimitSeconds));
    // Measured on the steady clock, because the run's own SysTime is a stepped one. With a limit
    // of 10 seconds and a frame every 3, a run of 100 frames takes 300 seconds and never reaches
    // the limit.
    auto limit = std::chrono::steady_clock::now() + frameLimit;
    std::size_t delivered = 0;
    std::string sinkError;
    bool sinkFailed = false;
    // Ends when enough frames were delivered, the sink failed, the engine failed or stopped, or
    // the limit passed; the code after the loop tells these apart.
    while (delivered < std::size_t(m_options.frames) && !sinkFailed) {
        const EngineState state = engine->GetState();
        if (state == EngineStateFailed || state == EngineStateStopped)
            break;
        if (std::chrono::steady_clock::now() > limit)
            break;
        std::vector<HeadlessFrame> arrived = capture.TakeArrived();
        if (!arrived.empty())
            limit = std::chrono::steady_clock::now() + frameLimit;
        for (HeadlessFrame& frame : arrived) {
            // The sink gets the index from before the increment, so the first frame is 0. A
            // refused frame is counted too, which is why complete also tests sinkFailed. After a
            // refusal the remaining frames are only recycled.
            if (!sinkFailed && !sink(delivered++, frame, sinkError))
                sinkFailed = true;
            // What the sink left of the frame is filled again by a later one.
            capture.Recycle(std::move(frame));
        }
        // This loop occupies the main thread, so work meant for that thread is done here on each
        // turn; otherwise it would wait until the loop ended.
        ServeMainThreadWork();
    }
    const bool complete = delivered >= std::size_t(m_options.frames) && !sinkFailed;
    // Read before Stop changes the state; afterwards a run that merely timed out would look like
    // one whose engine never started.
    const bool failed = engine->GetState() != EngineStateRunning && !complete;
    capture.Abandon();
    // Has to be set before Stop, so that the sleeper really sleeps while Stop polls.
    m_stopping = true;
    engine->Stop();
    // The sink's own message comes first as the direct cause, then the last traced error, and a
    // general text only when nothing was traced.
    if (sinkFailed)
        return Fail(HeadlessResult::Failure, sinkError, error);
    if (complete)
        return HeadlessResult::Ok;
    std::wstring why = m_trace->GetLastError();
    if (why.empty())
        why = failed ? L"ERROR: the engine did not start" : L"ERROR: the engine rendered too few frames in time";
    return Fail(HeadlessResult::Failure, Narrow(why), error);
}

void HeadlessRun::ShutDown()
{
    if (!m_installed)
        return;
    // Cleared at once, so that a second call does nothing.
    m_installed = false;
    // Peeking avoids creating the engine merely to stop it when the run failed early. After a
    // complete run this is a second Stop.
    if (EngineAdapter* engine = EngineAdapter::PeekInstance()) {
        m_stopping = true;
        engine->Stop();
    }
    // The sleeper holds a pointer to this run and must go before the run does, but only after
    // Stop, which still needs it.
    EngineAdapter::SetSleeper(nullptr);
    GPU::PointwisePasses::SetEnabled(true);
    if (DisplayerService* displayers = DisplayerService::PeekInstance())
        displayers->SetDisplayerFactory(nullptr);
    if (ControlRoom* room = ControlRoom::PeekInstance())
        room->Shutdown();
    // The source goes before the channels it was given pointers to; the room, which has the same
    // pointers, was shut down just above.
    m_controls.reset();
    m_channels.clear();
    // From here the layers go from the top down: the engine's seams, the libraries, the platform
    // services, then the GPU service and the application.
    UninstallEngineSeams();
    StopLibraries();
    ShutdownPlatformServices();
    GPU::Service::Uninstall();
    ApplicationBase::Uninstall();
    // Last, once everything that could still refer to it is down.
    m_capture.reset();
}

HeadlessResult HeadlessRun::Run(const HeadlessFrameSink& sink, std::string& error)
{
    // BootServices runs only when the platform is in. A failure in either is never the caller's
    // input, while the later steps choose between BadInput and Failure themselves.
    if (!InstallPlatform(error) || !BootServices(error))
        return HeadlessResult::Failure;
    SetUpControlRoom();
    if (const HeadlessResult result = LoadProject(error); result != HeadlessResult::Ok)
        return result;
    if (const HeadlessResult result = ApplyChoices(error); result != HeadlessResult::Ok)
        return result;
    return RunEngine(sink, error);
}

} // namespace

HeadlessResult HeadlessEngine::Render(const HeadlessOptions& options, std::vector<HeadlessFrame>& frames,
                                      std::string& error, std::vector<std::string>* warnings)
{
    frames.clear();
    // Collects through the sink version by moving each frame out, so the capture gets back only an
    // emptied one.
    const HeadlessResult result = Render(
        options,
        [&frames](std::size_t, HeadlessFrame& frame, std::string&) {
            frames.push_back(std::move(frame));
            return true;
        },
        error, warnings);
    // The caller gets all the frames or none; those collected before a failure are dropped.
    if (result != HeadlessResult::Ok)
        frames.clear();
    return result;
}

HeadlessResult HeadlessEngine::Render(const HeadlessOptions& options, const HeadlessFrameSink& sink,
                                      std::string& error, std::vector<std::string>* warnings)
{
    // A local object, so the shutdown is finished before the caller sees the result.
    HeadlessRun run(options, warnings);
    return run.Run(sink, error);
}

bool WriteHeadlessFrames(const std::vector<HeadlessFrame>& frames, const std::string& folder, std::string& error)
{
    // Stops at the first frame that cannot be written; the files already written stay.
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (!WriteHeadlessFrame(frames[i], i, folder, error))
            return false;
    return true;
}

bool WriteHeadlessFrame(const HeadlessFrame& frame, std::size_t index, const std::string& folder, std::string& error)
{
    std::error_code failed;
    // Called for each frame; a folder that already exists is no error.
    std::filesystem::create_directories(folder, failed);
    if (failed) {
        error = "cannot make the folder '" + folder + "': " + failed.message();
        return false;
    }
    // Saving needs the PNG handler, which is installed here when nothing has done so yet.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    const auto write = [&](const HeadlessPicture& picture, const char* stem) {
        char name[64];
        // Pads to at least four digits: index 7 gives "/frame-0007.png" and index 12345 gives
        // "/frame-12345.png".
        std::snprintf(name, sizeof name, "/%s-%04zu.png", stem, index);
        // The false skips clearing the new image, since the loop below writes every pixel.
        wxImage image(picture.width, picture.height, false);
        if (image.IsOk()) {
            unsigned char* rgb = image.GetData();
            const std::size_t count = std::size_t(picture.width) * picture.height;
            for (std::size_t i = 0; i < count; ++i) {
                // Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7: 0xFF336699 is
                // written as 33, 66, 99 and the top byte is dropped.
                const std::uint32_t c = picture.pixels[i];
                *rgb++ = std::uint8_t(c >> 16);
                *rgb++ = std::uint8_t(c >> 8);
                *rgb++ = std::uint8_t(c);
            }
            // The fastest deflate over one cheap row filter: the frames come
            // at the engine's pace only when writing one costs less than a
            // frame's period; the files grow by about a third.
            image.SetOption(wxIMAGE_OPTION_PNG_COMPRESSION_LEVEL, kPngFastestDeflate);
            image.SetOption(wxIMAGE_OPTION_PNG_FILTER, kPngSubFilter);
        }
        const std::string path = folder + name;
        // An image that could not be made ends in the same message as a file that could not be
        // saved.
        if (!image.IsOk() || !SaveImageFile(image, wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) {
            error = "cannot write '" + path + "'";
            return false;
        }
        return true;
    };
    // A deck without pixels has no preview and counts as written. The main picture goes first, and
    // a failure skips the rest.
    return write(frame.main, "frame") && (frame.decks[0].pixels.empty() || write(frame.decks[0], "deck-a")) &&
           (frame.decks[1].pixels.empty() || write(frame.decks[1], "deck-b"));
}
