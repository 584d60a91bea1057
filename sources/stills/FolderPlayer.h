// A folder played as an endless slide show: each file of the folder that a
// loader opens is shown in turn, a still for the slide-show time, a movie or
// a Flash movie until it meets an end of its play range; after the last file
// the folder starts again from the first and tells its observers so. The
// folder player is a movie itself: its picture is the current visual's, and
// speed, text, position and pause go on to the current visual when that is a
// movie or a Flash movie.
//
// The folder is listed once, at Open, on the opening thread. Sub-folders
// (a link back to the folder itself included) and names that begin with '.'
// (hidden files, thumbnail files) are left out, so playing never lists a
// folder on the stepping thread.
//
// A still shows for the slide-show time however long a file takes to load:
// the next file is opened ahead, on a thread of the folder player's own,
// while the current one shows, and each still's time is counted from when
// the one before was due, not from when its step came.
//
// Threads. The thread that steps the folder player (Tick, on the render
// thread) is the one thread that steps, positions and starts its current
// visual: the folder player is not threaded, and it advances its current
// movie directly, never through that movie's worker. Positions, speeds,
// texts and pauses sent to the folder player from any thread are kept and
// handed to the current movie at the start of the next step, before its
// tick; so the folder player needs no frame lock. GetTexture and
// ResetFrameUpload belong to the render thread; GetWidth, GetHeight,
// GetDuration and GetCurrentTime answer any thread.
#pragma once

#include "core/Observable.h"
#include "core/files/Path.h"
#include "sources/MoviePlayer.h"
#include "sources/VisualHandler.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class FolderPlayer : public MoviePlayer, public Observer {
public:
    explicit FolderPlayer(const Path& folder);
    // Closes the current visual when the folder player is open, and ends
    // the loading thread.
    ~FolderPlayer() override;

    // The size of the texture GetTexture made last; before the first, the
    // size of the first file that opened (0 when none did).
    std::int32_t GetWidth() const override { return m_textureWidth.load(); }
    std::int32_t GetHeight() const override { return m_textureHeight.load(); }
    // The current visual's frame, null without one.
    PixelBuffer* GetFrame() override;
    // The current visual's frame as the folder player's texture, uploaded at
    // most once between two ResetFrameUpload calls, however many outputs ask.
    GPU::Texture2D* GetTexture(GPU::Renderer* renderer) override;
    // Hands on what other threads sent, moves on to the next file when the
    // still's time is up or the movie met an end, then steps the current
    // visual on this thread.
    void Advance(const double& time) override;
    // Lists the folder and loads its first file that opens; false when the
    // folder cannot be listed or no file opens.
    bool Open() override;
    // Deletes the current visual.
    void Close() override;
    // Starts the current visual again (reopening it after a Stop), and the
    // folder player plays; false without one, or when it no longer starts
    // (it is then dropped).
    bool Start() override;
    // Releases and closes the current visual; it stays the current one.
    void Stop() override;
    bool IsFrameReady() override { return true; }
    std::wstring GetInfo() const override { return L""; }
    std::wstring GetPlayerName() const override { return L"Folder Player"; }

    // Kept for the current movie's next step; false (as a movie answers).
    bool SetPlayState(PlayState state) override;
    // Kept for the current movie's next step; true.
    bool OnPause(bool paused) override;
    float GetSpeed() override { return m_speed.load(); }
    // A movie's duration; the slide-show time for a still or without a visual.
    double GetDuration() override;
    // Kept for the current movie's next step; nothing for a still.
    void ShowFrameAt(double position) override;
    // Stored for every movie the folder starts, and kept for the current one.
    void ApplySpeed(float speed) override;
    // A movie's position; for a still the time it has been shown by the
    // last step, at most the slide-show time.
    double GetCurrentTime() override;
    // Stored for every movie the folder starts, and kept for the current one; true.
    bool SetText(const std::wstring& text) override;
    bool AcceptsText() override { return true; }

    // The current movie met an end of its range: the next file comes at the
    // next step.
    void Update(Observable* source, ObservableData* data) override;

    // Lets the next GetTexture upload again; the engine calls it once per
    // frame for the folder player of each deck.
    void ResetFrameUpload() { m_uploadedThisFrame = false; }
    // Seconds a still stays: the installed slide-show settings' time (their
    // default without any), at least 1.
    static int GetSlideshowTime();
    // The current visual, or null; for the stepping thread.
    VisualSource* GetCurrentVisual() const { return m_current; }
    // Waits until the file asked for ahead is loaded (at once when none is
    // asked for), as on a machine where loading takes no time.
    void WaitForLoadAhead();

private:
    // What other threads sent for the current movie, handed on at the next step.
    struct Pending {
        std::optional<double> position;
        std::optional<float> speed;
        std::optional<PlayState> state;
        std::optional<bool> paused;
        std::optional<std::wstring> text;
    };

    // The movie behind a visual of kind 1 or 3, or null (a still).
    static MoviePlayer* AsMovie(VisualSource* visual);
    // The first file of the folder that opens, or null; for Open.
    VisualSource* FirstSource();
    // The next file after the entry at from that opens, a whole round with
    // that entry's own file last, or null; where it was found, and whether
    // the round started again on the way. Reads only the listing, which
    // stays as it is while the folder is open.
    VisualSource* FindNext(std::size_t from, std::size_t& position, bool& wrapped) const;
    // Asks the loading thread for the file after the current one, unless it
    // has it or loads it already.
    void LoadAhead();
    // The file loaded ahead, when its load has ended: true, with the file
    // (null when none opened) taken out.
    bool TakeAhead(VisualSource*& visual, std::size_t& position, bool& wrapped);
    // Deletes the file loaded ahead, once its load has ended.
    void DropAhead();
    void RunLoader();
    // Makes the visual the current one, started, shown since that time;
    // false when it does not start (it is then closed, and the caller
    // deletes it).
    bool Trigger(VisualSource* visual, double since);
    // Lets go of a visual that is no longer current, and deletes it.
    void Retire(VisualSource* visual);
    void ApplyPending();

    VisualSource* m_current = nullptr; // owned
    bool m_uploadedThisFrame = false;
    std::atomic<bool> m_currentIsStill{true};
    Path m_folder;
    std::vector<Path> m_entries; // the folder's playable entries, by name
    std::size_t m_position = 0;  // of the current visual in m_entries
    std::atomic<double> m_triggerTime{0}; // on the steps' clock
    std::atomic<bool> m_countFromNextStep{false}; // a Start's trigger time is the next step's
    std::atomic<bool> m_next{false};
    std::atomic<float> m_speed{1};

    // Guards the text, the pending values and, for the readers on other
    // threads, the current visual while it is swapped.
    mutable std::mutex m_mutex;
    std::wstring m_text;
    Pending m_pending;

    std::atomic<std::int32_t> m_textureWidth{0};
    std::atomic<std::int32_t> m_textureHeight{0};

    // The loading thread, made at the first load ahead, and what it shares
    // with the stepping thread under m_loadMutex.
    std::thread m_loader;
    std::mutex m_loadMutex;
    std::condition_variable m_loadChanged;
    bool m_loaderStop = false;
    bool m_loadAsked = false;  // asked for, not begun
    bool m_loading = false;    // begun, not ended
    bool m_aheadReady = false; // ended, not taken
    std::size_t m_loadFrom = 0;
    VisualSource* m_ahead = nullptr; // owned
    std::size_t m_aheadPosition = 0;
    bool m_aheadWrapped = false;
};

// The loader of folders. Constructed by the start-up after the built-in
// loaders, so it is the last one; it does not record itself as its players'
// loader.
class FolderPlayerLoader : public MovieLoader {
public:
    FolderPlayerLoader();

    VisualSource* CreateSource(Path& path) override;
    bool Accepts(MediaKind kind) override { return kind == MediaFolder; }
};
