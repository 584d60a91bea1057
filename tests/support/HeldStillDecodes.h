// While it lives, still pictures opened on the user-interface thread are
// decoded aside (sources/stills/ImageSource.h), and each decoding waits
// before it starts until the test lets one go. A decoding held longer than
// the bound goes on by itself and is counted, so that code which waits for a
// held decoding on the window's thread fails its test instead of hanging it.
// Destroyed, it lets every held decoding go; declare it after the sources it
// holds, so that it goes before them.
#pragma once

#include "sources/stills/ImageSource.h"

#include <atomic>
#include <chrono>
#include <semaphore>

class HeldStillDecodes {
public:
    static constexpr std::chrono::seconds kBound{5};

    HeldStillDecodes()
    {
        while (Gate().try_acquire()) {
        }
        s_open.store(false);
        s_overdue.store(0);
        s_started.store(0);
        ImageSource::SetDecodeAside(true);
        ImageSource::SetDecodeHook(&Hold);
    }
    ~HeldStillDecodes()
    {
        ImageSource::SetDecodeHook(nullptr);
        ImageSource::SetDecodeAside(false);
        s_open.store(true);
        Gate().release(kMost);
    }
    HeldStillDecodes(const HeldStillDecodes&) = delete;
    HeldStillDecodes& operator=(const HeldStillDecodes&) = delete;

    // Lets that many held (or yet to come) decodings go.
    void LetGo(int count = 1) { Gate().release(count); }
    // Decodings that waited out the bound: something waited for them.
    int Overdue() const { return s_overdue.load(); }
    // Decodings that have reached the hold.
    int Started() const { return s_started.load(); }

private:
    static constexpr int kMost = 64;
    static std::counting_semaphore<kMost * 2>& Gate()
    {
        static std::counting_semaphore<kMost * 2> gate{0};
        return gate;
    }
    static void Hold()
    {
        s_started.fetch_add(1);
        if (!s_open.load() && !Gate().try_acquire_for(kBound))
            s_overdue.fetch_add(1);
    }

    static inline std::atomic<bool> s_open{false};
    static inline std::atomic<int> s_overdue{0};
    static inline std::atomic<int> s_started{0};
};
