// The one interface behind everything a cell or a deck can show: still
// images, movie players, Flash movies, cameras, the folder player and
// generated visuals. A loader creates a source, the visual source service
// opens it, users acquire and release it, and the render thread takes its
// latest frame as a GPU texture every frame.
//
// Threads. GetTexture, the texture and the field view belong to the render
// thread. A frame that another thread writes (a player's worker, a camera's
// capture callback) is guarded by the source's LockFrame and UnlockFrame,
// which every caller puts around IsFrameReady and GetTexture. Acquire,
// Release, Tick, opening, closing and thumbnails run on whichever thread uses
// the source (render, user-interface or project-loading thread).
//
// Users and the worker. Acquire and Release count the users; the first
// Acquire opens a closed source and starts it, the last Release stops it
// (closing is the owner's decision). A movie player whose IsThreaded is true
// starts and stops through its own worker thread (VisualSourceThreader), and
// while that exists its clock steps, positions and speeds are handed to it;
// every other source runs Start, Stop and Advance on the caller's thread.
// The user count and the worker pointer change under the source's state
// lock, which is never held while waiting for the worker. Once the last Release has
// begun stopping the worker, nothing more is sent to it; an Acquire meanwhile
// waits until the worker has ended and then starts a new one. Every wait of
// these operations on the user-interface thread serves the application's
// pending work between 10 ms steps (sources/MainThreadWork.h).
#pragma once

#include "core/files/Path.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>

class MoviePlayer;
class PixelBuffer;
class VisualHandler;
class VisualSizer;
class VisualSourceThreader;
class wxImage;
enum ThreaderCommand : std::int32_t;

namespace GPU {
class BitmapTexture2D;
class Texture2D;
class Renderer;
} // namespace GPU

enum VisualKind : std::int32_t {
    VisualKindStill = 0,  // still images
    VisualKindMovie = 1,  // movie players other than Flash, the folder player
    VisualKindLive = 2,   // cameras, generated visuals
    VisualKindFlash = 3,  // Flash movies
    // Output sizers only: generated visuals have a sizer of their own.
    VisualKindGenerated = 4,
};

class VisualSource {
public:
    // Nothing open, no users, the last-use time now.
    VisualSource();
    VisualSource(const VisualSource&) = delete;
    VisualSource& operator=(const VisualSource&) = delete;
    // Deletes the texture and the field view. An implementation closes its
    // media in its own destructor.
    virtual ~VisualSource();

    // Size of the current picture in pixels.
    virtual std::int32_t GetWidth() const = 0;
    virtual std::int32_t GetHeight() const = 0;
    // True for sources read from a file or a folder.
    virtual bool IsFileBased() const = 0;
    // The current frame, owned by the source, or null when there is none.
    virtual PixelBuffer* GetFrame() = 0;
    // The frame the texture is made from, as GetFrame gives it: the frame
    // itself, unless the source keeps it converted for the upload too.
    virtual PixelBuffer* GetUploadFrame() { return GetFrame(); }
    // The current upload frame as a texture of the renderer, owned by the
    // source, or null. A texture is made once per frame buffer (again when the
    // buffer's geometry changed) and uploaded on every call. With the
    // interlaced flag set it shows every second line (0, 2, 4, ...) of the
    // frame. Render thread.
    virtual GPU::Texture2D* GetTexture(GPU::Renderer* renderer);
    // One clock step with the current program time in seconds.
    virtual void Advance(const double& time) = 0;
    virtual VisualKind GetKind() const = 0;
    // Opens the media; true on success. Close frees what Open made.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // True when a frame that has not been taken yet waits.
    virtual bool IsFrameReady() = 0;
    // Width x height x 4.
    virtual std::int32_t GetByteSize() const;
    // A representative frame, owned by the source, or null.
    virtual PixelBuffer* GetThumbnailFrame() = 0;
    // Fills the image with the thumbnail frame; true on success.
    virtual bool GetThumbnailImage(wxImage& image);
    // Movies and live sources of even height.
    virtual bool CanDeinterlace() const;
    virtual void SetInterlaced(bool interlaced) { m_interlaced = interlaced; }
    virtual bool IsInterlaced() const { return m_interlaced; }
    virtual std::wstring GetInfo() const { return L"NO INFORMATION"; }
    virtual std::wstring GetPlayerName() const { return L"NOT A FILE"; }
    // True for movie players that run on a worker thread.
    virtual bool IsThreaded() const { return false; }
    // Sources whose frame another thread writes take their frame lock here.
    virtual void LockFrame() {}
    virtual void UnlockFrame() {}
    // Numeric parameters (Flash movies take some).
    virtual std::int32_t GetParameterCount() const { return 0; }
    virtual void SetParameter(std::int32_t index, float value);

    // The path the source was loaded from, as the user or the project gave it.
    // The interface thread draws it while the engine's threads play the
    // source: they read it with Resolve(), which keeps nothing, since
    // GetFullPath() rewrites the path's kept text.
    Path& GetPath() { return m_path; }
    void SetPath(const Path& path) { m_path = path; }
    // Opens when not open yet (with no users); Open's result, true when open.
    bool OpenIfNeeded();
    // Closes when open; the open flag is cleared in every case.
    void CloseIfOpen();
    bool IsOpen() const { return m_open.load(); }

    // One more user. The first opens a closed source (false when that fails)
    // and starts it: a threaded movie player through a new worker, which runs
    // Start (waited for with wait true; false when the worker's thread cannot
    // start), any other source by Start on this thread, whose result this is.
    bool Acquire(bool wait);
    // One user less. The last deletes the texture, stops the source (ending
    // and deleting a worker) and notes the last-use time.
    void Release();
    // Release in two halves, for a thread that must not wait for a worker
    // (the render thread at a cell switch). BeginRelease is Release but for
    // the worker's end: true when this was the last user of a source with a
    // worker, whose texture is then gone and which nothing is sent to any
    // more. FinishRelease must follow, on any thread: it ends the worker and
    // notes the last-use time. In between the source stays in use, so an
    // Acquire, an open or a close waits for FinishRelease. Release is the
    // two halves on one thread.
    bool BeginRelease();
    void FinishRelease();
    // The clock step: nothing for the time of the previous step; otherwise
    // handed to the worker (direct false, a worker exists) or Advance on this
    // thread. Nothing while the last Release stops a worker. The worker's
    // step is not waited for, unless the program clock does not follow the
    // real time (an off-screen render): the frame is then that of the step.
    void Tick(double time, bool direct);
    // The render thread's step, in two halves: StartTick is Tick without
    // waiting for the worker, even where Tick would; FinishTick waits for
    // a step that Tick would have waited for. In between, the worker
    // decodes beside the passes the render thread draws and beside the
    // other decks' workers; the frame is still that of the step.
    void StartTick(double time);
    void FinishTick();

    std::int32_t GetReferenceCount();
    // The time of the last clock step; not a number before the first step
    // and after a close, so that a first step at 0 is not taken for a repeat.
    double GetLastTickTime() const { return m_lastTickTime.load(); }
    // Program time of construction or of the last user's Release.
    double GetLastUseTime() const { return m_lastUseTime.load(); }
    // The loader that created the source, or null. Not owned.
    VisualHandler* GetLoader() const { return m_loader; }
    void SetLoader(VisualHandler* loader) { m_loader = loader; }
    // Whether the source opens at the output size of its kind (true, the
    // start value) or at its natural size; set before it is opened.
    void SetApplySizers(bool apply) { m_applySizers.store(apply); }
    bool AppliesSizers() const { return m_applySizers.load(); }
    // The sizer a player sizes its frames with: the service's sizer of that
    // kind, or null for a source opened at its natural size. Players read
    // their sizer only here, so a natural-size open never touches the
    // service's shared table.
    VisualSizer* GetOutputSizer(std::int32_t kind) const;
    // How many textures GetTexture has made or taken from the texture pool
    // (gpu/textures/BitmapTexturePool.h) so far.
    int GetTexturesMade() const { return m_texturesMade; }

protected:
    // Lets go of the texture (kept in the texture pool where it keeps
    // textures, else deleted) and deletes the field view (render thread).
    void DeleteTexture();
    // The texture GetTexture made last and still keeps, or null (render thread).
    GPU::BitmapTexture2D* GetKeptTexture() const { return m_texture; }
    // Makes the image the frame's size and copies the frame into it.
    static bool CopyToImage(const PixelBuffer& frame, wxImage& image);
    // A 32-bit copy of the frame, sized by the snapshot sizer, owned by the
    // caller; null when it cannot be made. The thumbnail frames of movies
    // and stills are made with it.
    static PixelBuffer* MakeThumbnailOf(const PixelBuffer& frame);
    // The thumbnail that movies and stills keep in a file beside their media
    // file (ThumbnailFile.h): the file when it reads; otherwise the thumbnail
    // frame, copied into the image and saved, after which the file is the
    // cache and FreeThumbnailFrame lets the frame go. False when the media
    // file gives no thumbnail file name or there is no frame; saved is false
    // when the file could not be written.
    bool GetThumbnailThroughFile(const std::wstring& mediaPath, wxImage& image, bool& saved);
    // Frees the thumbnail frame once its file holds it.
    virtual void FreeThumbnailFrame() {}
    // What the debug trace names the source by: its given path.
    virtual std::wstring GetTraceName() const { return m_path.GetGivenPath(); }

    // Hands a command to the worker, without waiting unless asked; false
    // when there is no worker, and the caller runs the operation itself.
    // While the last Release stops the worker, nothing is sent and the answer
    // is true.
    bool SendToWorker(ThreaderCommand code, double argument, bool wait = false);

    // While it lives, the worker (if any) is not stopped. kSend: hand
    // commands to Worker(); kDirect: no worker, run on this thread;
    // kStopping: the last Release is stopping the worker, do nothing.
    class WorkerPin {
    public:
        enum State { kDirect, kSend, kStopping };
        explicit WorkerPin(VisualSource& source);
        ~WorkerPin();
        WorkerPin(const WorkerPin&) = delete;
        WorkerPin& operator=(const WorkerPin&) = delete;
        State GetState() const { return m_state; }
        VisualSourceThreader* Worker() const { return m_worker; }

    private:
        VisualSource& m_source;
        State m_state = kDirect;
        VisualSourceThreader* m_worker = nullptr;
    };

private:
    using StateLock = std::unique_lock<std::mutex>;
    // Waits on the state lock until done() is true.
    template <class Done> void WaitForState(StateLock& lock, Done done);

    // Holds the source's use: opening, closing, starting, stopping and the
    // changes of the user count run one at a time under it. A flag under the
    // state lock rather than a mutex, so that the state lock is only ever
    // held for moments and a wait for the use can serve the user-interface
    // thread.
    class UseGuard {
    public:
        explicit UseGuard(VisualSource& source);
        ~UseGuard() { Leave(); }
        UseGuard(const UseGuard&) = delete;
        UseGuard& operator=(const UseGuard&) = delete;
        void Leave();
        // The use outlives the guard: FinishRelease leaves it.
        void Keep() { m_held = false; }

    private:
        VisualSource& m_source;
        bool m_held = true;
    };

    bool StartWorker(MoviePlayer* player);
    void StopWorker(VisualSourceThreader* worker);

    // Guarded by m_stateMutex: the use flag, users, the worker, its pins and
    // the stop.
    std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    bool m_inUse = false;
    std::int32_t m_referenceCount = 0;
    VisualSourceThreader* m_threader = nullptr;  // owned
    int m_workerPins = 0;
    bool m_stoppingWorker = false;

    std::atomic<double> m_lastTickTime{std::numeric_limits<double>::quiet_NaN()};
    bool m_tickToFinish = false;  // render thread: a StartTick's step not waited for yet
    Path m_path;
    std::wstring m_thumbnailPath;  // empty until first used
    std::atomic<bool> m_open{false};
    std::atomic<double> m_lastUseTime;
    VisualHandler* m_loader = nullptr;
    std::atomic<bool> m_applySizers{true};
    bool m_interlaced = false;

    // Render thread: the frame the texture was made from (not owned), the
    // field view of it, the texture.
    PixelBuffer* m_lastFrame = nullptr;
    PixelBuffer* m_fieldView = nullptr;
    GPU::BitmapTexture2D* m_texture = nullptr;
    int m_texturesMade = 0;
};
