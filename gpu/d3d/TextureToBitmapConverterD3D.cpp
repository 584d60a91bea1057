/*
 * Copies textures from the card into system memory and hands them out as 32-bit pictures. A read
 * has two halves: Start queues the copy into a slot, and Describe locks the slot's filled texture
 * and points a PixelBuffer header at its pixels. Convert runs both halves at once on a slot of its
 * own. ConvertLate starts a new read and then lets Flush describe the one before, so the caller
 * gets pictures one call late. Headers are reused, so a picture handed out changes with the next
 * one from the same route.
 */
#include "gpu/d3d/TextureToBitmapConverterD3D.h"

#include "core/pixels/PixelBuffer.h"
#include "core/Trace.h"
#include "gpu/d3d/RendererD3D.h"
#include "gpu/textures/Texture.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/Texture.h"

#include <new>

namespace GPU {

// Runs after the derived destructor, so the textures behind the pixels are already released and
// just the header is left to delete.
TextureToBitmapConverter::~TextureToBitmapConverter()
{
    delete picture;
}

TextureToBitmapConverterD3D::TextureToBitmapConverterD3D(Renderer* owner, IntSize pictureSize)
    : TextureToBitmapConverter(owner, pictureSize)
{
    d3d9::Device* device = owner ? static_cast<RendererD3D*>(owner)->GetDevice() : nullptr;
    // Returning early is harmless to the destructor: the slots and stream headers still hold their
    // null defaults.
    if (!device || size.width <= 0 || size.height <= 0) {
        SetError(kErrCreation);
        return;
    }
    const auto width = static_cast<std::uint32_t>(size.width), height = static_cast<std::uint32_t>(size.height);
    if (device->CreateRenderTarget(width, height, d3d9::Format::X8R8G8B8, 0, true, &m_slot.target) != d3d9::kOk) {
        m_slot.target = nullptr;
        SetError(kErrCreation);
        return;
    }
    picture = PixelBuffer::CreateEmpty();
    bool made = picture != nullptr;
    // The assignment stands left of the &&, so each stream gets its header even after an earlier
    // one failed; the other way round would skip the allocation.
    for (Stream& stream : m_streams)
        made = (stream.picture = PixelBuffer::CreateEmpty()) != nullptr && made;
    // The X8R8G8B8 texture is made and described now, so the picture has valid size, pitch and
    // pixel address before the first Convert.
    d3d9::Texture* memory = made ? SystemMemory(m_slot, d3d9::Format::X8R8G8B8) : nullptr;
    if (!memory || Describe(picture, memory) != d3d9::kOk)
        SetError(kErrCreation);
}

TextureToBitmapConverterD3D::~TextureToBitmapConverterD3D()
{
    Free(m_slot);
    for (Stream& stream : m_streams) {
        Free(stream.slots[0]);
        Free(stream.slots[1]);
        delete stream.picture;
    }
}

void TextureToBitmapConverterD3D::Free(Slot& slot)
{
    if (slot.target)
        slot.target->Release();
    if (slot.memory)
        slot.memory->Release();
    if (slot.alphaMemory)
        slot.alphaMemory->Release();
    // filled is just another pointer to memory or alphaMemory, so it is not released itself; the
    // reset keeps it from dangling.
    slot = Slot();
}

d3d9::Texture* TextureToBitmapConverterD3D::SystemMemory(Slot& slot, d3d9::Format format)
{
    // A reference to the slot's own pointer, so the texture created below is stored in the slot
    // and found again by the next call.
    d3d9::Texture*& memory = format == d3d9::Format::A8R8G8B8 ? slot.alphaMemory : slot.memory;
    if (memory)
        return memory;
    d3d9::Device* device = static_cast<RendererD3D*>(renderer)->GetDevice();
    if (device->CreateTexture(static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height), 1, 0,
                              format, d3d9::Pool::SystemMemory, &memory) != d3d9::kOk)
        memory = nullptr;
    return memory;
}

d3d9::Result TextureToBitmapConverterD3D::Describe(PixelBuffer* header, d3d9::Texture* memory)
{
    // System memory stays where it is for the texture's life: the lock only
    // tells where the level lies, once the read into it has landed.
    d3d9::LockedRect locked;
    const d3d9::Result result = memory->LockRect(0, &locked, nullptr, d3d9::kLockReadOnly);
    if (result != d3d9::kOk)
        return result;
    // Rows are locked.pitch bytes apart, which may be more than width * 4.
    header->Set(size.width, size.height, locked.bits, PixelKindBgra32, locked.pitch, false);
    memory->UnlockRect(0);
    return d3d9::kOk;
}

// Queues the copy and records in slot.filled where it will land, without locking, so the wait for
// the card falls to Describe. The texture must already have passed Refusal, since its
// implementation is used unchecked.
d3d9::Result TextureToBitmapConverterD3D::Start(Texture2D* texture, Slot& slot)
{
    d3d9::Device* device = static_cast<RendererD3D*>(renderer)->GetDevice();
    d3d9::Texture* deviceTexture = texture->implementation->GetDeviceTexture();
    d3d9::Surface* level = nullptr;
    d3d9::Result result = deviceTexture->GetSurfaceLevel(0, &level);
    if (result != d3d9::kOk)
        return result;
    const d3d9::Format format = level->GetFormat();
    // Any texture of the picture's size and an RGB format is read as it is.
    const bool straight = level->GetColorTexture() && level->GetWidth() == static_cast<std::uint32_t>(size.width) &&
                          level->GetHeight() == static_cast<std::uint32_t>(size.height) &&
                          (format == d3d9::Format::X8R8G8B8 || format == d3d9::Format::A8R8G8B8);
    // GetRenderTargetData needs source and destination of equal size and format, so the memory
    // texture takes the level's own format here. If it cannot be made, the scaling route below is
    // tried instead.
    d3d9::Texture* memory = straight ? SystemMemory(slot, format) : nullptr;
    d3d9::Surface* from = level;
    if (!memory) {
        if (!slot.target &&
            device->CreateRenderTarget(static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height),
                                       d3d9::Format::X8R8G8B8, 0, true, &slot.target) != d3d9::kOk)
            slot.target = nullptr;
        memory = slot.target ? SystemMemory(slot, d3d9::Format::X8R8G8B8) : nullptr;
        // StretchRect both resizes and converts to X8R8G8B8, which gives the copy below a source
        // that matches its destination. A missing target or memory texture becomes an
        // out-of-memory result, and the later steps are skipped.
        result = memory ? device->StretchRect(level, nullptr, slot.target, nullptr, d3d9::TextureFilter::None)
                        : d3d9::kErrOutOfVideoMemory;
        from = slot.target;
    }
    d3d9::Surface* memoryLevel = nullptr;
    if (result == d3d9::kOk)
        result = memory->GetSurfaceLevel(0, &memoryLevel);
    if (result == d3d9::kOk)
        result = device->GetRenderTargetData(from, memoryLevel);
    if (memoryLevel)
        memoryLevel->Release();
    // GetSurfaceLevel added a reference, so the level is released whether the read worked or not.
    level->Release();
    // Null after a failure, so an older picture in this slot cannot pass for the new one.
    slot.filled = result == d3d9::kOk ? memory : nullptr;
    return result;
}

// Keeps a lost device apart from other failures, which all become kErrDeviceCall.
ErrorCode TextureToBitmapConverterD3D::Code(d3d9::Result result)
{
    if (result == d3d9::kErrDeviceLost) {
        TraceDebug(L"D3D Device is lost. The display will be reinitialized.");
        return kErrDeviceLost;
    }
    return result == d3d9::kOk ? kSuccess : kErrDeviceCall;
}

ErrorCode TextureToBitmapConverterD3D::Refusal(Texture2D* texture) const
{
    // A null texture is reported with the same code as one from another renderer.
    if (!texture || texture->renderer != renderer)
        return kErrOtherRenderer;
    if (errorFlag || !texture->implementation || !texture->implementation->GetDeviceTexture())
        return kErrDeviceCall;
    return kSuccess;
}

// Describes the slot straight after starting the read, so the call waits for the card. On failure
// out is left untouched, unlike the late route, which nulls its result first.
ErrorCode TextureToBitmapConverterD3D::Convert(Texture2D* texture, PixelBuffer** out)
{
    if (const ErrorCode refused = Refusal(texture); refused != kSuccess)
        return refused;
    d3d9::Result result = Start(texture, m_slot);
    if (result == d3d9::kOk)
        result = Describe(picture, m_slot.filled);
    const ErrorCode code = Code(result);
    if (code == kSuccess && out)
        *out = picture;
    return code;
}

// Example with textures A, B, C: the first call reads A into slot 0 and hands over null; the
// second reads B into slot 1 and hands over A; the third reads C into slot 0 and hands over B. A's
// pixels are thus overwritten during the third call. A null texture starts nothing and just hands
// over what is pending.
ErrorCode TextureToBitmapConverterD3D::ConvertLate(int stream, Texture2D* texture, PixelBuffer** previous)
{
    if (previous)
        *previous = nullptr;
    if (stream < 0 || stream >= kStreams)
        return kErrDeviceCall;
    Stream& s = m_streams[stream];
    if (texture) {
        if (const ErrorCode refused = Refusal(texture); refused != kSuccess) {
            // A failed start also gives up the older pending read, so the next successful call
            // hands over null and not a stale picture.
            Drop(stream);
            return refused;
        }
        if (const ErrorCode started = Code(Start(texture, s.slots[s.next])); started != kSuccess) {
            Drop(stream);
            return started;
        }
    }
    // The read just started lies in the other slot; the one before is
    // found done, unless the card is behind.
    const ErrorCode handed = Flush(stream, previous);
    // Done even when the hand-over failed, because the new read is under way and belongs to the
    // next call. It must follow Flush, which still needs the old pending slot.
    if (texture) {
        s.pending = s.next;
        s.next ^= 1;
    }
    return handed;
}

ErrorCode TextureToBitmapConverterD3D::Flush(int stream, PixelBuffer** picture)
{
    if (picture)
        *picture = nullptr;
    if (stream < 0 || stream >= kStreams)
        return kErrDeviceCall;
    Stream& s = m_streams[stream];
    if (s.pending < 0)
        return kSuccess;
    d3d9::Texture* memory = s.slots[s.pending].filled;
    // Cleared before the lock, so a read is handed over once at most and a failed one is not tried
    // again.
    s.pending = -1;
    const ErrorCode code = Code(Describe(s.picture, memory));
    if (code == kSuccess && picture)
        *picture = s.picture;
    return code;
}

// Forgets the pending read without cancelling the copy; next stays as it is, so the following read
// goes to the other slot.
void TextureToBitmapConverterD3D::Drop(int stream)
{
    if (stream >= 0 && stream < kStreams)
        m_streams[stream].pending = -1;
}

// Null means that memory ran out; a device failure instead gives an object in error, so callers
// need to check both.
TextureToBitmapConverter* CreateTextureToBitmapConverter(Renderer* renderer, IntSize size)
{
    return new (std::nothrow) TextureToBitmapConverterD3D(renderer, size);
}

} // namespace GPU
