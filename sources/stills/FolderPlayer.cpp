/*
 * Plays a folder by holding one current visual and having a second thread open its successor.
 * Advance drives it: it applies what other threads sent, sees that a still is due or that Update
 * raised m_next, takes the loaded file, makes it current through Trigger, and asks for the one
 * after. m_mutex covers the swap of the current visual and the pending values; m_loadMutex covers
 * the exchange with the loading thread. m_entries has no lock, so it may change only while no load
 * is running.
 */
#include "sources/stills/FolderPlayer.h"

#include "core/files/Dir.h"
#include "core/FourCC.h"
#include "core/Trace.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "sources/stills/SlideshowSettings.h"
#include "sources/VisualSourceService.h"

#include <algorithm>
#include <utility>

namespace {

std::wstring ResolvedText(const Path& path)
{
    Path copy(path);
    return copy.GetFullPath();
}

} // namespace

FolderPlayer::FolderPlayer(const Path& folder) : MoviePlayer(ResolvedText(folder)), m_folder(folder) {}

// The stop flag is set under the mutex so that a loader about to wait cannot miss it. Joining
// comes before DropAhead, so a file whose load was just ending is already in m_ahead and gets
// deleted. The flag also lets DropAhead's wait return when a request was never begun.
FolderPlayer::~FolderPlayer()
{
    {
        std::lock_guard<std::mutex> lock(m_loadMutex);
        m_loaderStop = true;
    }
    m_loadChanged.notify_all();
    if (m_loader.joinable())
        m_loader.join();
    CloseIfOpen();
    DropAhead();
    delete m_current;
}

int FolderPlayer::GetSlideshowTime()
{
    SlideshowSettings* settings = SlideshowSettings::Get();
    const int seconds = settings ? settings->GetSlideshowTime() : SlideshowSettings::kDefaultSlideshowTime;
    // A time of 0 or less would load a new file on every frame.
    return std::max(seconds, 1);
}

// Accepts null, so callers can pass m_current unchecked; no visual then counts as a still.
MoviePlayer* FolderPlayer::AsMovie(VisualSource* visual)
{
    if (!visual)
        return nullptr;
    const VisualKind kind = visual->GetKind();
    return kind == VisualKindMovie || kind == VisualKindFlash ? dynamic_cast<MoviePlayer*>(visual) : nullptr;
}

PixelBuffer* FolderPlayer::GetFrame()
{
    return m_current ? m_current->GetFrame() : nullptr;
}

GPU::Texture2D* FolderPlayer::GetTexture(GPU::Renderer* renderer)
{
    if (m_uploadedThisFrame)
        return GetKeptTexture();
    // Set before the upload is tried, so a failed one is not repeated for other outputs until
    // ResetFrameUpload.
    m_uploadedThisFrame = true;
    GPU::Texture2D* texture = VisualSource::GetTexture(renderer);
    m_textureWidth.store(texture ? texture->size.width : 0);
    m_textureHeight.store(texture ? texture->size.height : 0);
    return texture;
}

bool FolderPlayer::Open()
{
    // The listing changes: nothing of the old one may stay ahead.
    DropAhead();
    if (!m_folder.IsDirectory()) {
        TraceLog(L"Error listing folder content: %ls", m_folder.GetFullPath());
        return false;
    }
    Dir listing(m_folder);
    listing.Read(L"*.*");
    m_entries.clear();
    IteratorPtr<Path> it(listing.CreateIterator());
    for (; !it->IsDone(); it->Next()) {
        // Searching backwards from position 0 can match at the first character alone, so the test
        // below finds a leading dot: ".thumb.png" is skipped, "a.png" is kept.
        Path& entry = *it->Current();
        // A sub-folder would open a folder player of its own, and a link to
        // this folder would do so without end.
        if (entry.GetFileName().rfind(L".", 0) == 0 || entry.IsDirectory())
            continue;
        m_entries.push_back(entry);
    }
    m_speed.store(1);
    VisualSource* first = FirstSource();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_current = first;
    }
    // Until the first texture is made the folder has its first file's size.
    if (first) {
        m_textureWidth.store(first->GetWidth());
        m_textureHeight.store(first->GetHeight());
    }
    m_currentIsStill.store(AsMovie(first) == nullptr);
    return first != nullptr;
}

VisualSource* FolderPlayer::FirstSource()
{
    for (std::size_t index = 0; index < m_entries.size(); ++index) {
        Path entry(m_entries[index]);
        if (VisualSource* found = VisualSourceService::GetInstance()->CreateSource(entry)) {
            m_position = index;
            return found;
        }
    }
    return nullptr;
}

// With three entries and from = 2, index starts at 3, goes back to 0 with wrapped set, and 0, 1
// and 2 are tried. A folder with a single file thus gets a new source for that same file, wrapped
// each time. The position is written only when a file opens; an empty listing gives null.
VisualSource* FolderPlayer::FindNext(std::size_t from, std::size_t& position, bool& wrapped) const
{
    wrapped = false;
    const std::size_t count = m_entries.size();
    std::size_t index = from + 1;
    for (std::size_t tried = 0; tried < count; ++tried, ++index) {
        if (index >= count) {
            index = 0;
            wrapped = true;
        }
        Path entry(m_entries[index]);
        if (VisualSource* found = VisualSourceService::GetInstance()->CreateSource(entry)) {
            position = index;
            return found;
        }
    }
    return nullptr;
}

void FolderPlayer::LoadAhead()
{
    {
        std::lock_guard<std::mutex> lock(m_loadMutex);
        // One request at a time: nothing is asked for while another is waiting, running or not yet
        // taken.
        if (m_loaderStop || m_loadAsked || m_loading || m_aheadReady || m_entries.empty())
            return;
        // Copied under the lock because m_position itself belongs to the stepping thread, which
        // may change it during a load.
        m_loadFrom = m_position;
        m_loadAsked = true;
        if (!m_loader.joinable())
            m_loader = std::thread([this] { RunLoader(); });
    }
    m_loadChanged.notify_all();
}

void FolderPlayer::RunLoader()
{
    std::unique_lock<std::mutex> lock(m_loadMutex);
    for (;;) {
        m_loadChanged.wait(lock, [this] { return m_loaderStop || m_loadAsked; });
        if (m_loaderStop)
            return;
        const std::size_t from = m_loadFrom;
        // Both flags change in one locked stretch; otherwise WaitForLoadAhead could see neither
        // set and return with a load still to come.
        m_loadAsked = false;
        m_loading = true;
        // Files are opened without the lock, so a step that calls TakeAhead meanwhile gets false
        // at once instead of waiting.
        lock.unlock();
        std::size_t position = 0;
        bool wrapped = false;
        VisualSource* found = FindNext(from, position, wrapped);
        lock.lock();
        m_ahead = found;
        m_aheadPosition = position;
        m_aheadWrapped = wrapped;
        // Set even when nothing opened: a null file that is ready tells Advance that the whole
        // round failed, while false from TakeAhead means the load has not ended.
        m_aheadReady = true;
        m_loading = false;
        m_loadChanged.notify_all();
    }
}

void FolderPlayer::WaitForLoadAhead()
{
    std::unique_lock<std::mutex> lock(m_loadMutex);
    m_loadChanged.wait(lock, [this] { return m_loaderStop || (!m_loadAsked && !m_loading); });
}

bool FolderPlayer::TakeAhead(VisualSource*& visual, std::size_t& position, bool& wrapped)
{
    std::lock_guard<std::mutex> lock(m_loadMutex);
    if (!m_aheadReady)
        return false;
    // Ownership passes to the caller, and the emptied slot lets LoadAhead ask again.
    visual = std::exchange(m_ahead, nullptr);
    position = m_aheadPosition;
    wrapped = m_aheadWrapped;
    m_aheadReady = false;
    return true;
}

void FolderPlayer::DropAhead()
{
    // Without this wait the loader could still be reading m_entries when Open clears them, or
    // could store a file after the slot was emptied.
    WaitForLoadAhead();
    VisualSource* dropped = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_loadMutex);
        dropped = std::exchange(m_ahead, nullptr);
        m_aheadReady = false;
        m_loadAsked = false;
    }
    if (dropped) {
        dropped->CloseIfOpen();
        delete dropped;
    }
}

bool FolderPlayer::Trigger(VisualSource* visual, double since)
{
    TraceDebug(L"Triggering: %ls", visual->GetPath().Resolve());
    MoviePlayer* movie = AsMovie(visual);
    if (movie) {
        std::wstring text;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            text = m_text;
        }
        // Speed and text are given before Acquire, so the movie has them when it starts.
        movie->SetSpeed(m_speed.load());
        movie->SetText(text);
    }
    if (!visual->Acquire(true)) {
        visual->CloseIfOpen();
        return false;
    }
    // The swap comes before Retire: GetDuration and GetCurrentTime use the current visual under
    // the same mutex, so once it is swapped they can no longer reach the one being deleted. Start
    // passes the current visual itself, which is why an unchanged pointer is not retired.
    VisualSource* previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        previous = m_current;
        m_current = visual;
    }
    if (previous && previous != visual)
        Retire(previous);
    m_currentIsStill.store(movie == nullptr);
    if (movie) {
        // Removed first, so a movie that Start triggers again is not registered twice.
        movie->RemoveObserver(this);
        movie->AddObserver(this);
    }
    m_triggerTime.store(since);
    return true;
}

// The observer goes first, so that a movie cannot call Update on this player while it is being
// released and closed.
void FolderPlayer::Retire(VisualSource* visual)
{
    if (MoviePlayer* movie = AsMovie(visual))
        movie->RemoveObserver(this);
    visual->Release();
    visual->CloseIfOpen();
    delete visual;
}

void FolderPlayer::Advance(const double& time)
{
    ApplyPending();
    if (m_countFromNextStep.exchange(false))
        m_triggerTime.store(time);
    const double period = GetSlideshowTime();
    // With a period of 5 and a trigger time of 10, due is 15. A step at 15.2 counts the next still
    // from 15, so lateness does not add up; a step at 21 is 6 behind, a whole period or more, and
    // counts from 21.
    const double due = m_triggerTime.load() + period;
    const bool still = m_current && m_currentIsStill.load();
    if (still && time >= due)
        m_next.store(true);
    // m_next must be tested before TakeAhead, which empties the slot: the other way round, a file
    // would be taken out while the current one still has time left. m_next stays set until a load
    // has ended.
    VisualSource* next = nullptr;
    std::size_t position = 0;
    bool wrapped = false;
    // A file still loading leaves the current one shown until it is there.
    if (m_next.load() && TakeAhead(next, position, wrapped)) {
        if (wrapped)
            SetChanged();
        NotifyObservers();
        // The next still's time runs from when this one was due, unless the
        // steps are a whole time behind.
        const double since = still && time - due < period ? due : time;
        if (!next) { // every file gone: the still stays, and the folder is tried again after its time
            m_triggerTime.store(time);
        } else {
            // Moved on even if Trigger then fails, so the next load starts after the file that
            // would not start instead of finding it again first.
            m_position = position;
            if (!Trigger(next, since))
                delete next;
        }
        m_next.store(false);
    }
    // Asked for after the swap, so the search starts from the new position.
    LoadAhead();
    if (m_current)
        m_current->Tick(time, true);
}

void FolderPlayer::ApplyPending()
{
    Pending pending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken out under the lock but applied outside it. Each field holds the latest value sent,
        // so of two positions sent between steps only the second is shown. For a still the whole
        // set is dropped; speed and text survive in m_speed and m_text for the next movie.
        pending = std::exchange(m_pending, Pending{});
    }
    MoviePlayer* movie = AsMovie(m_current);
    if (!movie)
        return;
    // The movie's own operations, not the ones that go through its worker:
    // this thread alone steps it.
    if (pending.text)
        movie->SetText(*pending.text);
    if (pending.speed)
        movie->ApplySpeed(*pending.speed);
    if (pending.state)
        movie->SetPlayState(*pending.state);
    if (pending.paused)
        movie->OnPause(*pending.paused);
    if (pending.position)
        movie->ShowFrameAt(*pending.position);
}

void FolderPlayer::Close()
{
    DropAhead();
    VisualSource* previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        previous = m_current;
        m_current = nullptr;
    }
    // From here on SetPlayState, OnPause and ShowFrameAt keep nothing.
    m_currentIsStill.store(true);
    if (previous)
        Retire(previous);
}

bool FolderPlayer::Start()
{
    if (!m_current)
        return false;
    // Forgets an end met before this start, which would otherwise skip the visual at the first
    // step.
    m_next.store(false);
    // The steps' clock may start again with each start (the engine's does):
    // the still's time runs from the first step after this one.
    if (Trigger(m_current, 0)) {
        m_countFromNextStep.store(true);
        SetPlayStateValue(PlayStatePlaying);
        LoadAhead();
        return true;
    }
    // Trigger has already closed the visual, so it only has to be unhooked under the lock and
    // deleted.
    VisualSource* dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped = m_current;
        m_current = nullptr;
    }
    m_currentIsStill.store(true);
    delete dropped;
    return false;
}

// The file loaded ahead is kept too, and is the next one shown after a later Start.
void FolderPlayer::Stop()
{
    SetPlayStateValue(PlayStateStopped);
    if (!m_current)
        return;
    if (MoviePlayer* movie = AsMovie(m_current))
        movie->RemoveObserver(this);
    m_current->Release();
    m_current->CloseIfOpen();
}

bool FolderPlayer::SetPlayState(PlayState state)
{
    if (!m_currentIsStill.load()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.state = state;
    }
    return false;
}

bool FolderPlayer::OnPause(bool paused)
{
    if (!m_currentIsStill.load()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.paused = paused;
    }
    return true;
}

void FolderPlayer::ShowFrameAt(double position)
{
    if (!m_currentIsStill.load()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.position = position;
    }
}

// Unlike a position or pause, a speed is stored for a still as well, since the next movie takes it
// from m_speed in Trigger.
void FolderPlayer::ApplySpeed(float speed)
{
    m_speed.store(speed);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.speed = speed;
}

bool FolderPlayer::SetText(const std::wstring& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_text = text;
    m_pending.text = text;
    return true;
}

double FolderPlayer::GetDuration()
{
    // Held during the movie's own call, so the stepping thread cannot swap and delete it
    // meanwhile.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (MoviePlayer* movie = AsMovie(m_current))
        return movie->GetDuration();
    return GetSlideshowTime();
}

double FolderPlayer::GetCurrentTime()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (MoviePlayer* movie = AsMovie(m_current))
        return movie->GetCurrentTime();
    // Triggered at 10 and last stepped at 12.5, a still answers 2.5; stepped at 16 while the next
    // file is loading, it answers the slide-show time, say 5. A negative difference gives 0.
    const double shown = GetLastTickTime() - m_triggerTime.load();
    if (!m_current || m_countFromNextStep.load() || !(shown > 0))
        return 0;
    return std::min(shown, double(GetSlideshowTime()));
}

// Only raises the flag: moving on here would delete the movie in the middle of its own
// notification.
void FolderPlayer::Update(Observable*, ObservableData*)
{
    m_next.store(true);
}

FolderPlayerLoader::FolderPlayerLoader() : MovieLoader(MakeFourCC("FOLD"), L"Folder Player") {}

// Listing waits for Open, so a folder that cannot be read fails there and not here.
VisualSource* FolderPlayerLoader::CreateSource(Path& path)
{
    return new FolderPlayer(path);
}
