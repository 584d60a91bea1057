// The base of the players that can only show the frame at a given time: a
// software clock turns the program time that passed into a position, applies
// the speed and the direction, and applies the play mode at the range ends.
// The implementation supplies ShowFrameAt and GetCurrentTime and calls
// DumbMoviePlayer::Open at the end of its own Open.
#pragma once

#include "sources/MoviePlayer.h"

#include <atomic>

class DumbMoviePlayer : public MoviePlayer {
public:
    using MoviePlayer::MoviePlayer;

    // The clock step; see the .cpp.
    void Advance(const double& now) override;
    // Speed 1, range 0 to GetDuration; true.
    bool Open() override;
    // Playing from in (from out at a speed of 0 or less), shown at once,
    // direction +1, end flag cleared; true.
    bool Start() override;
    bool OnPause(bool paused) override;
    void Stop() override;
    // Always applied here, never through a worker.
    void SetSpeed(float speed) override { ApplySpeed(speed); }
    void ApplySpeed(float speed) override { m_speed.store(speed); }
    float GetSpeed() override { return m_speed.load(); }

protected:
    // Moves the software clock to a position without showing anything.
    void SetClockPosition(double position) { m_position.store(position); }

private:
    // One step of the playing clock over `elapsed` seconds.
    void MoveBy(double elapsed);
    // Meeting a range end: once stops on it, loop moves by `wrapped`,
    // ping-pong turns round on it. Marks the player changed.
    double MeetEnd(double end, double wrapped);

    // -1: no step since the last start or pause.
    std::atomic<double> m_lastStepTime{-1};
    std::atomic<double> m_position{0};
    std::atomic<float> m_speed{1};
};
