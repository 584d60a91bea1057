// The visual source of everything that plays in time: a play range in
// seconds, a play mode, a play state, a speed and a direction, seeking, and a
// thumbnail cached in a hidden file beside the media file.
//
// The range, the mode, the end flag, the direction and the play state are
// atomic: a worker reads them while the using thread sets them. A range with
// in above out excludes the stretch between out and in: the movie plays from
// in to its end, goes on at its start and meets its end at out.
//
// Observers are notified, with no record, after a clock step in which the
// player met an end of its range, whatever the play mode.
#pragma once

#include "core/Observable.h"
#include "sources/MovieFileWatch.h"
#include "sources/PlayMode.h"
#include "sources/VisualSource.h"

#include <atomic>
#include <cstdint>
#include <string>

enum PlayState : std::int32_t {
    PlayStateStopped = 0,
    PlayStatePlaying = 1,
    PlayStatePaused = 2,
};

class MoviePlayer : public VisualSource, public Observable {
public:
    // mediaPath: the resolved path of the media, for messages and the thumbnail file.
    explicit MoviePlayer(const std::wstring& mediaPath);
    // Deletes the thumbnail frame.
    ~MoviePlayer() override;

    bool IsFileBased() const override { return true; }
    VisualKind GetKind() const override { return VisualKindMovie; }
    // Play state 1; true.
    bool Start() override;
    // Play state 0.
    void Stop() override;
    // A frame from the middle of the movie, scaled by the snapshot sizer; made
    // once and kept until the thumbnail file holds it. A stopped player is
    // acquired, paused and positioned for it and released afterwards; the
    // wait for its frame ends after 1 s of program time or 100 steps of 10 ms.
    PixelBuffer* GetThumbnailFrame() override;
    // The thumbnail file beside the media file ("." + the file size's low 16
    // bits in hexadecimal + "-" + the file name + ".tmb", a BMP picture),
    // read when it exists, otherwise made from the thumbnail frame and saved;
    // false when it cannot be saved.
    bool GetThumbnailImage(wxImage& image) override;
    std::wstring GetInfo() const override { return m_info; }

    // 2 while playing pauses, 1 while paused resumes (calling OnPause after
    // storing the state); anything else changes nothing. Always false.
    virtual bool SetPlayState(PlayState state);
    virtual bool OnPause(bool paused) = 0;
    virtual float GetSpeed() = 0;
    virtual double GetDuration() { return m_duration.load(); }
    // Decodes and shows the frame at a position in seconds. Past the end
    // every back end shows the movie's last picture, whatever its frame
    // rate or container, never the picture shown before the seek.
    virtual void ShowFrameAt(double position) = 0;
    // True while the picture of the last ShowFrameAt is still being decoded
    // apart from the caller (a player whose wait for it ran out): a later
    // clock step shows it once it has come.
    virtual bool IsPictureComing() { return false; }
    // Nothing for the current speed; handed to a worker without waiting;
    // otherwise ApplySpeed here. Nothing while the last Release stops a worker.
    virtual void SetSpeed(float speed);
    virtual void ApplySpeed(float speed) = 0;
    // Position of the frame last shown, in seconds.
    virtual double GetCurrentTime() = 0;
    // Players that show text take the cell's text.
    virtual bool SetText(const std::wstring& text);
    // Sound volume from 0 to 1, for players that play sound.
    virtual void SetVolume(float volume);
    virtual bool AcceptsText() { return false; }
    virtual bool HasReachedEnd() { return m_endReached.load(); }
    virtual void ResetDirection() { m_direction.store(1); }

    // Handed to a worker without waiting; otherwise ShowFrameAt here.
    // Nothing while the last Release stops a worker.
    void SetPosition(double position);
    // Stores both, unchecked.
    void SetRange(double in, double out);
    double GetIn() const { return m_in.load(); }
    double GetOut() const { return m_out.load(); }
    // The position brought into the range (see the .cpp), in constant time;
    // in for a position that is not finite.
    double WrapIntoRange(double position) const;
    // A new mode resets the direction, and restarts a player that stopped at
    // its end. With a worker this runs while this thread owns the command
    // slot, so no worker command runs beside it.
    void SetPlayMode(PlayMode mode);
    PlayMode GetPlayMode() const { return m_playMode.load(); }
    PlayState GetPlayState() const { return m_playState.load(); }
    std::int32_t GetDirection() const { return m_direction.load(); }
    const std::wstring& GetMediaPath() const { return m_mediaPath; }

protected:
    std::wstring GetTraceName() const override { return m_mediaPath; }
    void SetDuration(double duration) { m_duration.store(duration); }
    void SetDirection(std::int32_t direction) { m_direction.store(direction); }
    void SetEndReached(bool reached) { m_endReached.store(reached); }
    void SetPlayStateValue(PlayState state) { m_playState.store(state); }
    void SetInfo(const std::wstring& info) { m_info = info; }
    // The cached thumbnail frame, or null.
    PixelBuffer* GetKeptThumbnailFrame() const { return m_thumbnailFrame.load(); }
    // Keeps a picture (owned from here) as the thumbnail frame; returns it.
    PixelBuffer* KeepThumbnailFrame(PixelBuffer* thumbnail);
    // Keeps a 32-bit copy of the frame, sized by the snapshot sizer, as the
    // thumbnail frame; null when the copy cannot be made.
    PixelBuffer* KeepThumbnailOf(const PixelBuffer& frame);
    void FreeThumbnailFrame() override;
    // The frame GetFrame gives, leaving the new-frame flag as it is, so that
    // a deck showing the player still takes its frame; under the frame lock.
    // Players whose GetFrame clears a flag override it.
    virtual PixelBuffer* GetShownFrame() { return GetFrame(); }
    // The movie file as the back end (named in the line) opened it.
    void RememberMovieFile(const wchar_t* player) { m_fileWatch.Remember(m_mediaPath, player); }
    // One line, once, when the file changed on disk since it was opened
    // (MovieFileWatch.h): where the stream ends or fails.
    void CheckMovieFile() { m_fileWatch.CheckChanged(); }
    // A pass through the range ended (the end met, wrapped round or turned):
    // the observers are told, and the file is looked at.
    void MeetPassEnd()
    {
        SetChanged();
        CheckMovieFile();
    }

private:
    void RestartForMode();

    std::wstring m_mediaPath;
    MovieFileWatch m_fileWatch;
    std::atomic<double> m_in{0};
    std::atomic<double> m_out{0};
    std::atomic<bool> m_endReached{false};
    std::atomic<double> m_duration{0};
    std::atomic<std::int32_t> m_direction{1};
    // Owned. Atomic because a player's worker thread may ask whether a
    // thumbnail was taken while the user-interface thread takes one.
    std::atomic<PixelBuffer*> m_thumbnailFrame{nullptr};
    std::wstring m_info = L"Unknown";
    std::atomic<PlayMode> m_playMode{PlayModeLoop};
    std::atomic<PlayState> m_playState{PlayStateStopped};
};
