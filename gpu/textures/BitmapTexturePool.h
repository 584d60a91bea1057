// Picture textures kept from one source to the next: when a source lets its
// texture go (its last user released it), the texture waits here for the
// next source whose pictures have the same geometry and format, which takes
// it instead of making one. A new texture of a 1920 by 1080 picture costs
// the frame that makes it more than a period (its storage is made and
// filled); a kept one only takes the upload. A texture is lent to one source
// at a time: Take removes it from the pool, and only the source's Give puts
// it back.
//
// Contract: no lock. Init on the render thread at each engine start with
// the renderer the textures belong to, ReleaseAll there when the engine
// stops, before that renderer is deleted. Outside Init and ReleaseAll, on
// another thread and for another renderer, nothing is kept: Give deletes,
// Take gives null.
#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <thread>

class PixelBuffer;

namespace GPU {
class BitmapTexture2D;
class Renderer;
} // namespace GPU

class BitmapTexturePool : public T_Singleton<BitmapTexturePool> {
public:
    // Textures kept at most: the outgoing pictures of a few switches.
    static constexpr std::int32_t kMaxKept = 3;

    void Init(GPU::Renderer* renderer);
    // A kept texture of the renderer in the format kind that takes the
    // picture's geometry, now showing the picture (not uploaded yet) and the
    // caller's; null when none is kept.
    GPU::BitmapTexture2D* Take(GPU::Renderer* renderer, PixelBuffer* picture, std::int32_t formatKind);
    // Takes the texture over and keeps it, the longest kept one deleted when
    // the pool is full; deletes it outside Init and ReleaseAll or when it
    // belongs to another renderer. Nothing for null.
    void Give(GPU::BitmapTexture2D* texture);
    // Deletes every kept texture; nothing is kept until the next Init.
    void ReleaseAll();

    std::int32_t GetKeptCount() const { return m_count; }

private:
    friend class T_Singleton<BitmapTexturePool>;
    BitmapTexturePool() = default;
    // Deletes nothing: the renderer of what ReleaseAll did not take may be gone.
    ~BitmapTexturePool() override = default;

    // Whether the caller may use the kept textures: Init's thread and renderer.
    bool Serves(const GPU::Renderer* renderer) const;

    GPU::Renderer* m_renderer = nullptr;
    std::thread::id m_thread;
    // The oldest first.
    GPU::BitmapTexture2D* m_kept[kMaxKept] = {};
    std::int32_t m_count = 0;
};
