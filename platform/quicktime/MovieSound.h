// What a playing movie sounds like: its first enabled sound track, played
// by a thread of its own into a playback stream of its own (platform/audio)
// so that each frame is heard when the movie's time reaches it. The movie
// tells it every change of its time, rate, volume and track switches; the
// thread follows the movie's clock, fills the stream about every 10 ms and
// starts again from the movie's time after a jump (a seek, a loop), dropping
// what the stream still held. While the movie stands, plays backwards, is at
// volume 0 or its track is off, nothing is heard.
//
// A stream that cannot be opened, or that fails, costs one line in the log
// for as long as streams keep failing; the movie plays on silently. Nobody
// but the sound thread ever waits for the device.
#pragma once

#include "platform/quicktime/MovieToolbox.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace quicktime {

// The movie's state as the sound follows it.
struct SoundTiming {
    double baseTime = 0;  // movie units, at the clock reading baseClock
    std::uint32_t baseClock = 0;
    Fixed rate = 0;
    double duration = 0;  // movie units
    TimeScale scale = 600;
    ShortFixed volume = 0x100;
    int stream = -1;  // the file's stream heard, -1 for none
    ShortFixed trackVolume = 0x100;
    std::uint64_t jumps = 0;  // counts the movie's jumps in time
};

// The toolbox's clock (milliseconds) and its sound switch.
std::uint32_t ReadToolboxClock();
bool IsSoundEnabled();
// Writes the line to the sound log, if one is set.
void LogSound(const std::string& line);
// Every movie's sound looks at the sound switch again.
void WakeMovieSounds();

class MovieSound {
public:
    // startSeconds: the file time at which the movie's time is 0.
    MovieSound(std::string path, double startSeconds);
    // Ends the thread (it never waits long: the stream is never blocking).
    ~MovieSound();
    MovieSound(const MovieSound&) = delete;
    MovieSound& operator=(const MovieSound&) = delete;

    void Update(const SoundTiming& timing);
    // The sound switch changed: look again.
    void Wake();

private:
    void Run();
    // Under the lock: whether anything could be heard now.
    bool Wanted() const;
    // Under the lock: starts the thread when it is wanted and not running.
    void StartIfWanted();

    const std::string m_path;
    const double m_start;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    SoundTiming m_timing;
    std::uint64_t m_updates = 0;
    std::uint64_t m_starts = 0;  // times the rate went from standing to forward
    bool m_quit = false;
    bool m_running = false;  // the thread runs and will look at m_timing again
    std::thread m_thread;
    // The sound thread's alone (one runs at a time): a track that cannot be
    // decoded is not tried again.
    int m_badStream = -1;
};

} // namespace quicktime
