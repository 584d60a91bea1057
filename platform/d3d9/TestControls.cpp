/*
 * Guards one set of controls with a mutex: readers take a copy and writers replace it whole.
 */
#include "platform/d3d9/TestControls.h"

#include <mutex>

namespace d3d9::test {
namespace {

std::mutex& ControlsLock()
{
    // Function-local statics are built on first use, so early callers find them ready.
    static std::mutex lock;
    return lock;
}

Controls& Current()
{
    static Controls controls;
    return controls;
}

} // namespace

CapabilityProfile DefaultProfile()
{
    return CapabilityProfile{};
}

Controls GetControls()
{
    std::lock_guard<std::mutex> guard(ControlsLock());
    return Current();
}

void SetControls(const Controls& controls)
{
    std::lock_guard<std::mutex> guard(ControlsLock());
    Current() = controls;
}

void ResetControls()
{
    SetControls(Controls{});
}

} // namespace d3d9::test
