// The read-back on the Direct3D-shaped device. A texture of the picture's
// size in a 32-bit RGB format (a render target or not) is brought by
// GetRenderTargetData straight into a system-memory texture of its format;
// any other texture is first scaled by StretchRect into a render-target
// surface of the picture's size (X8R8G8B8), which is then brought into
// memory the same way. The picture describes the level it was last read
// into: 32-bit BGRA rows at the level's pitch, the fourth byte without
// meaning (the texture's alpha when read straight, 255 after the scaling).
//
// Each stream of the late route takes turns between two sets of those
// surfaces (made on first use), so that the read started by one call never
// lands where the picture handed over by that call lies.
#pragma once

#include "gpu/textures/TextureToBitmapConverter.h"
#include "platform/d3d9/Types.h"

namespace d3d9 {
class Surface;
class Texture;
} // namespace d3d9

namespace GPU {

class TextureToBitmapConverterD3D : public TextureToBitmapConverter {
public:
    // In error with -2 when the scaling's surfaces cannot be made.
    TextureToBitmapConverterD3D(Renderer* renderer, IntSize size);
    ~TextureToBitmapConverterD3D() override;

    ErrorCode Convert(Texture2D* texture, PixelBuffer** picture) override;
    ErrorCode ConvertLate(int stream, Texture2D* texture, PixelBuffer** previous) override;
    ErrorCode Flush(int stream, PixelBuffer** picture) override;
    void Drop(int stream) override;

private:
    // Where one read lands: the scaling target and the system-memory
    // textures of each format, each made on first use and kept.
    struct Slot {
        d3d9::Surface* target = nullptr;       // X8R8G8B8
        d3d9::Texture* memory = nullptr;       // X8R8G8B8
        d3d9::Texture* alphaMemory = nullptr;  // A8R8G8B8
        d3d9::Texture* filled = nullptr;       // the one the last read went to
    };
    struct Stream {
        Slot slots[2];
        int next = 0;      // the slot the next read goes to
        int pending = -1;  // the slot of the read under way, or -1
        PixelBuffer* picture = nullptr;  // owned header
    };

    // The system-memory texture of the picture's size in that format; null
    // when it cannot be made.
    d3d9::Texture* SystemMemory(Slot& slot, d3d9::Format format);
    // Starts reading the texture back into the slot.
    d3d9::Result Start(Texture2D* texture, Slot& slot);
    // Points a picture at the slot's filled texture, which waits for it.
    d3d9::Result Describe(PixelBuffer* header, d3d9::Texture* memory);
    // The error code for a device result, tracing a lost device.
    static ErrorCode Code(d3d9::Result result);
    // Checks common to every route: 0 when the texture can be read.
    ErrorCode Refusal(Texture2D* texture) const;
    static void Free(Slot& slot);

    Slot m_slot;  // Convert's
    Stream m_streams[kStreams];
};

} // namespace GPU
