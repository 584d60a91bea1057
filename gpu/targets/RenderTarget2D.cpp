/*
 * Makes a texture that can be drawn into, testing the size before the device is asked for anything
 * of that size. Each failure ends the constructor early and is recorded in the object, so a caller
 * must test errorFlag as well as null.
 */
#include "gpu/targets/RenderTarget2D.h"

#include "core/Trace.h"
#include "gpu/textures/PowerOfTwo.h"
#include "gpu/Renderer.h"

#include <new>

namespace GPU {

RenderTarget2D::RenderTarget2D(Renderer* renderer, IntSize targetSize, std::int32_t kind, const std::wstring& targetName)
    : Texture2D(renderer)
{
    renderTarget = true;
    name = targetName;
    size = targetSize;
    if (size.width <= 0 || size.height <= 0) {
        SetError(kErrCreation);
        return;
    }
    // The device's fallback would shrink a target past the largest side to
    // fit, and its users would draw into a smaller picture than they asked.
    const std::int32_t limit = renderer ? renderer->GetCaps().TextureSizeMax : 0;
    // A limit of 0, as with a null renderer, skips this test. With a limit of 4096, 4096x4096
    // passes and 4097x16 is refused.
    if (limit > 0 && (size.width > limit || size.height > limit)) {
        TraceLog(L"Render target \"%ls\" of %dx%d refused: the GPU allows at most %dx%d", name, size.width,
                 size.height, limit, limit);
        SetError(kErrCreation);
        return;
    }
    powerOfTwo = IsPowerOfTwo(size.width) && IsPowerOfTwo(size.height);
    formatKind = kind;
    implementation = CreateTextureImpl(this, renderer);
    // A missing implementation counts as kErrCreation; otherwise the code from CreateRenderTarget
    // is kept for the caller.
    const ErrorCode result = implementation ? implementation->CreateRenderTarget() : kErrCreation;
    if (result != kSuccess) {
        SetError(result);
        return;
    }
    TraceDebug(L"RenderTarget2D %dx%d CREATED for %ls", size.width, size.height, name);
}

RenderTarget2D::~RenderTarget2D()
{
    if (!errorFlag)
        TraceDebug(L"RenderTarget2D %dx%d DELETED", size.width, size.height);
}

RenderTarget2D* CreateRenderTarget2D(Renderer* renderer, IntSize size, std::int32_t formatKind, const std::wstring& name)
{
    return new (std::nothrow) RenderTarget2D(renderer, size, formatKind, name);
}

} // namespace GPU
