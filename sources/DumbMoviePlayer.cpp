/*
 * Drives a movie's position from the times passed to Advance. Start puts the position on a range
 * end and forgets the last step; later steps hand the time passed to MoveBy, which works out the
 * new position, lets MeetEnd apply the play mode at a range end, shows the frame and stores the
 * position.
 */
#include "sources/DumbMoviePlayer.h"

bool DumbMoviePlayer::Open()
{
    m_speed.store(1);
    SetRange(0, GetDuration());
    return true;
}

bool DumbMoviePlayer::Start()
{
    SetPlayStateValue(PlayStatePlaying);
    m_lastStepTime.store(-1);
    const double position = m_speed.load() > 0 ? GetIn() : GetOut();
    m_position.store(position);
    ShowFrameAt(position);
    SetDirection(1);
    SetEndReached(false);
    return true;
}

bool DumbMoviePlayer::OnPause(bool paused)
{
    // Forgetting the last step keeps the paused time from counting as movement.
    if (paused)
        m_lastStepTime.store(-1);
    return true;
}

void DumbMoviePlayer::Stop()
{
    SetPlayStateValue(PlayStateStopped);
}

double DumbMoviePlayer::MeetEnd(double end, double wrapped)
{
    MeetPassEnd();
    switch (GetPlayMode()) {
    case PlayModeOnce: SetEndReached(true); return end;
    case PlayModeLoop: return wrapped;
    case PlayModePingPong: SetDirection(-GetDirection()); return end;
    }
    return end;
}

// Once the end flag is set the clock stands still; while not playing the
// position follows what the implementation shows. The first step after a
// start or a pause only notes the time.
void DumbMoviePlayer::Advance(const double& now)
{
    const double lastStep = m_lastStepTime.load();
    if (!HasReachedEnd()) {
        if (GetPlayState() != PlayStatePlaying)
            m_position.store(GetCurrentTime());
        else if (lastStep != -1)
            MoveBy(now - lastStep);
    }
    m_lastStepTime.store(now);
    NotifyObservers();
}

void DumbMoviePlayer::MoveBy(double elapsed)
{
    // Speed and direction both carry a sign: a speed of -2 with direction -1 runs forward.
    const double step = double(m_speed.load()) * GetDirection();
    double p = m_position.load() + step * elapsed;
    const double in = GetIn();
    const double out = GetOut();
    // With in 2 and out 10, a looping step to 10.5 lands on 2.5, and a backward one to 1.5 on 9.5.
    if (out >= in) {
        if (p > out)
            p = MeetEnd(out, p - (out - in));
        if (p < in)
            p = MeetEnd(in, p + (out - in));
    } else if (step > 0 && p > GetDuration()) {
        // Here out lies before in, so the range runs over the movie's end and on from 0. With in
        // 8, out 3 and duration 10, a step to 10.2 goes to 0.
        CheckMovieFile();
        p = 0;
    } else if (step < 0 && p < 0) {
        CheckMovieFile();
        p = GetDuration();
    } else if (step > 0 && p > out && p < in) {
        // In the gap between out and in: with the same numbers, a looping step to 3.2 lands on
        // 8.2.
        p = MeetEnd(out, p + (in - out));
    } else if (step < 0 && p > out && p < in) {
        p = MeetEnd(in, p - (in - out));
    }
    p = WrapIntoRange(p);
    ShowFrameAt(p);
    m_position.store(p);
}
