/*
 * Keeps one counted surface per packed YUV format in a single static state, and each public method
 * holds its lock throughout. Acquire creates or enlarges the surface and counts up, Get hands out
 * a referenced pointer, and Release counts down. A successful Acquire needs exactly one Release
 * with the same code.
 */
#include "gpu/d3d/SharedYuvSurfaces.h"

#include "platform/d3d9/Device.h"
#include "platform/d3d9/Surface.h"

#include <algorithm>
#include <mutex>

namespace GPU {
namespace {

struct Slot {
    d3d9::Surface* surface = nullptr;  // one reference
    int count = 0;
};

struct State {
    std::mutex lock;
    Slot uyvy, yuy2;
};

State& Shared()
{
    // Built on first use; C++ guards the initialisation of a local static against concurrent first
    // calls.
    static State state;
    return state;
}

Slot* SlotOf(State& state, d3d9::Format code)
{
    if (code == d3d9::Format::UYVY)
        return &state.uyvy;
    if (code == d3d9::Format::YUY2)
        return &state.yuy2;
    return nullptr;
}

} // namespace

bool SharedYuvSurfaces::Acquire(d3d9::Device* device, std::int32_t width, std::int32_t height, d3d9::Format code)
{
    State& state = Shared();
    std::lock_guard<std::mutex> guard(state.lock);
    Slot* slot = SlotOf(state, code);
    if (!slot || !device || width <= 0 || height <= 0)
        return false;
    // Packed formats store pixels in pairs, so a width of 5 becomes 6 and 6 stays.
    const auto wanted = static_cast<std::uint32_t>(width + (width & 1));
    auto newWidth = wanted, newHeight = static_cast<std::uint32_t>(height);
    if (slot->surface) {
        if (slot->surface->GetDevice() != device)
            return false;
        d3d9::SurfaceDesc desc;
        slot->surface->GetDesc(&desc);
        if (desc.width >= wanted && desc.height >= newHeight) {
            ++slot->count;
            return true;
        }
        // Neither side shrinks: a 640x480 surface asked for 320x600 becomes 640x600, so earlier
        // users still fit.
        newWidth = std::max(newWidth, desc.width);
        newHeight = std::max(newHeight, desc.height);
    }
    d3d9::Surface* grown = nullptr;
    if (device->CreateOffscreenPlainSurface(newWidth, newHeight, code, d3d9::Pool::Default, &grown) != d3d9::kOk ||
        !grown)
        return false;
    // Only the reference held here is dropped; a caller that still holds the old surface from Get
    // keeps it alive.
    if (slot->surface)
        slot->surface->Release();
    slot->surface = grown;
    ++slot->count;
    return true;
}

void SharedYuvSurfaces::Release(d3d9::Format code)
{
    State& state = Shared();
    std::lock_guard<std::mutex> guard(state.lock);
    Slot* slot = SlotOf(state, code);
    // A surplus release is ignored, so the count never goes negative.
    if (!slot || slot->count <= 0)
        return;
    if (--slot->count == 0 && slot->surface) {
        slot->surface->Release();
        slot->surface = nullptr;
    }
}

d3d9::Surface* SharedYuvSurfaces::Get(d3d9::Format code)
{
    State& state = Shared();
    std::lock_guard<std::mutex> guard(state.lock);
    Slot* slot = SlotOf(state, code);
    if (!slot || !slot->surface)
        return nullptr;
    // The reference is added under the lock, so another thread cannot free the surface before the
    // caller has its own.
    slot->surface->AddRef();
    return slot->surface;
}

int SharedYuvSurfaces::GetCount(d3d9::Format code)
{
    State& state = Shared();
    std::lock_guard<std::mutex> guard(state.lock);
    const Slot* slot = SlotOf(state, code);
    return slot ? slot->count : 0;
}

} // namespace GPU
