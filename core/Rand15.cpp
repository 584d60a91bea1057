/*
 * Hands out pseudo-random numbers from one mutex-guarded state, or replays a script while one is
 * set.
 */
#include "core/Rand15.h"

#include <mutex>

namespace {

struct RandState {
    std::mutex lock;
    unsigned int seed = 1;
    std::vector<int> script;
    std::size_t next = 0;
};

RandState& State()
{
    static RandState state;
    return state;
}

} // namespace

int Rand15()
{
    RandState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.script.empty()) {
        const int v = s.script[s.next] & kRand15Max;
        // Wraps to the start: a script of three values is read at 0, 1, 2, 0.
        s.next = (s.next + 1) % s.script.size();
        return v;
    }
    // The classic linear congruential step, keeping bits 16..30.
    s.seed = s.seed * 214013u + 2531011u;
    // From the initial seed 1 the step gives 2745024, so the first result is 41.
    return static_cast<int>((s.seed >> 16) & 0x7FFFu);
}

void SeedRand15(unsigned int seed)
{
    RandState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.seed = seed;
}

void ScriptRand15(const std::vector<int>& values)
{
    RandState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // An empty list ends the replay, and the generator resumes from its untouched seed.
    s.script = values;
    s.next = 0;
}
