/*
 * Implements a Direct3D 9 style device on an OpenGL context that belongs to the thread which
 * initialised it. Public calls pass through Enter, which refuses other threads and makes the
 * context current; state is kept in member arrays, and what GL has a counterpart for is sent on at
 * once. Present shows the back buffer by a flipped blit and buffer swap, or through a shared
 * memory segment. Resources released on other threads wait in m_retired until the owner drains
 * them in BeginScene, Present, at its end or at destruction. Once the owner thread has ended,
 * other threads borrow the context for such clean-up.
 */
#include "platform/d3d9/Device.h"

#include "platform/d3d9/GLEnums.h"
#include "platform/d3d9/Surface.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace d3d9 {

// The devices a thread owns; when the thread ends, each one drains its
// queue and lets go of its context, so that another thread can delete it.
struct ThreadDevices {
    std::vector<Device*> devices;
    ~ThreadDevices()
    {
        // Works on a copy because OnOwnerThreadEnded removes the device from the member vector,
        // which would upset a loop running over it.
        const std::vector<Device*> owned = devices;
        for (Device* device : owned)
            device->OnOwnerThreadEnded();
        EglContext::ReleaseCurrent();
    }
    void Remove(Device* device) { devices.erase(std::remove(devices.begin(), devices.end(), device), devices.end()); }
};

namespace {

// One list per thread; its destructor runs when the thread exits, and that is what triggers the
// hand-over of the devices.
thread_local ThreadDevices t_devices;

constexpr Matrix kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

int Index(RenderState state)
{
    return static_cast<int>(state);
}

// Makes a context current on this thread for the duration of a scope and
// restores the one that was current before.
class BorrowContext {
public:
    // The previous context is read in the initialiser, before the body switches to the new one.
    // Only m_previous is kept, so the destructor still works when the borrowed context has been
    // destroyed in the meantime, as happens in OnFinalRelease.
    explicit BorrowContext(EglContext& context) : m_previous(EglContext::Current()) { context.MakeCurrent(); }
    ~BorrowContext()
    {
        if (m_previous)
            m_previous->MakeCurrent();
        else
            EglContext::ReleaseCurrent();
    }

private:
    EglContext* m_previous;
};

} // namespace

// Creates the context first, since all that follows needs it current: the clip and face
// conventions, the back buffer, the caps, then the default states. The caps are the smaller of
// what the test profile allows and what GL reports where both give a limit, otherwise the
// profile's value. Any failure returns kErrNotAvailable.
Result Device::Initialise(NativeWindow window, std::uint32_t behaviour, const PresentParameters& parameters,
                          const test::Controls& controls)
{
    // Vertex processing, multithreading and the FPU state change nothing
    // over GL: every device is safe to release from any thread.
    (void)behaviour;
    m_owner = std::this_thread::get_id();
    m_controls = controls;
    // A frame's read-backs under way fit without a later allocation.
    m_pendingReads.reserve(8);
    m_parameters = parameters;
    if (!m_context.Create(window, parameters.presentationInterval == kPresentIntervalOne,
                          controls.sharedMemoryPresentation) ||
        !m_context.MakeCurrent())
        return kErrNotAvailable;
    // Registered only once the context works. From here on a failing return leaves the device in
    // the list, and it is taken out again when the device is released or the thread ends.
    t_devices.devices.push_back(this);

    // Direct3D's depth range 0..1. The vertex programs turn y over
    // (kClipSpaceEnding), so targets hold the top row first as Direct3D
    // locks them. That is done in the programs rather than with an
    // upper-left clip origin, which would also turn over the rasteriser's
    // rule for pixel centres on an edge: kept as it is, it fills those on a
    // top edge and leaves those on a bottom edge, as Direct3D 9 does.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // Turned over, a triangle that is clockwise on screen is counter-clockwise
    // in GL's window space: those are Direct3D's front faces.
    glFrontFace(GL_CCW);

    m_backBuffer = Surface::CreateTarget(this, false, parameters.backBufferWidth, parameters.backBufferHeight,
                                         parameters.backBufferFormat, kUsageRenderTarget,
                                         parameters.enableAutoDepthStencil, 0);
    if (!m_backBuffer)
        return kErrNotAvailable;
    // The back buffer is held twice: by the reference from its creation, and by this binding as
    // the current render target. DestroyAll gives both back separately, and SetRenderTarget gives
    // back only the binding.
    m_backBuffer->AddBinding();
    m_renderTarget = m_backBuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, m_renderTarget->GetFramebuffer());
    ApplyColorMask(m_renderTarget->GetFormat());

    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    const test::CapabilityProfile& p = controls.profile;
    const std::uint32_t maxSize = std::min<std::uint32_t>(p.maxTextureSize, static_cast<std::uint32_t>(maxTexture));
    // When any size is allowed both flags are set, and when only powers of two are,
    // kTextureCapsPow2 stands alone. D3DXCreateTexture rounds sizes up in the second case only,
    // and AllowsTexture tests the conditional flag in the same sense.
    m_caps.textureCaps = (p.nonPowerOfTwoTextures ? kTextureCapsNonPow2Conditional | kTextureCapsPow2 : kTextureCapsPow2) |
                         (p.volumeTextures ? kTextureCapsVolumeMap : 0);
    m_caps.textureOpCaps = (p.textureOpAdd ? kTexOpCapsAdd : 0) | (p.textureOpDot3 ? kTexOpCapsDotProduct3 : 0);
    m_caps.primitiveMiscCaps = p.blendOperations ? kPrimMiscCapsBlendOp : 0;
    m_caps.maxTextureWidth = m_caps.maxTextureHeight = maxSize;
    m_caps.maxVolumeExtent = p.volumeTextures ? std::min<std::uint32_t>(maxSize, 2048) : 0;
    m_caps.maxTextureBlendStages = std::min<std::uint32_t>(p.textureUnits, kMaxTextureStages);
    m_caps.maxSimultaneousTextures = m_caps.maxTextureBlendStages;
    m_caps.numSimultaneousRTs = p.simultaneousRenderTargets;
    // The high half tells vertex from pixel shader versions, as in Direct3D's version tokens; the
    // profile's major and minor numbers supply the rest.
    m_caps.vertexShaderVersion = 0xFFFE0000u | ShaderVersion(p.vertexShaderMajor, p.vertexShaderMinor);
    m_caps.pixelShaderVersion = 0xFFFF0000u | ShaderVersion(p.pixelShaderMajor, p.pixelShaderMinor);
    m_caps.maxVertexShaderConst = p.maxVertexShaderConstants;
    m_caps.ps20NumInstructionSlots = p.ps20InstructionSlots;
    m_caps.deviceType = DeviceType::Hardware;

    // Direct3D's initial states.
    m_renderStates[Index(RenderState::ZEnable)] = parameters.enableAutoDepthStencil ? 1 : 0;
    m_renderStates[Index(RenderState::ZWriteEnable)] = 1;
    m_renderStates[Index(RenderState::ZFunc)] = static_cast<std::uint32_t>(Compare::LessEqual);
    m_renderStates[Index(RenderState::AlphaBlendEnable)] = 0;
    m_renderStates[Index(RenderState::SrcBlend)] = static_cast<std::uint32_t>(Blend::One);
    m_renderStates[Index(RenderState::DestBlend)] = static_cast<std::uint32_t>(Blend::Zero);
    m_renderStates[Index(RenderState::BlendOp)] = static_cast<std::uint32_t>(BlendOp::Add);
    m_renderStates[Index(RenderState::FillMode)] = static_cast<std::uint32_t>(Fill::Solid);
    m_renderStates[Index(RenderState::CullMode)] = static_cast<std::uint32_t>(Cull::CounterClockwise);
    m_renderStates[Index(RenderState::ShadeMode)] = static_cast<std::uint32_t>(Shade::Gouraud);
    m_renderStates[Index(RenderState::Lighting)] = 1;
    // Sends the whole array to GL so that both agree from the start. It must follow the
    // assignments above, because applying SrcBlend also reads DestBlend.
    for (int s = 0; s < Index(RenderState::Count); ++s)
        ApplyRenderState(static_cast<RenderState>(s));
    for (Matrix& m : m_transforms)
        m = kIdentity;
    // Stage 0 starts by modulating the texture with the current colour and taking the texture's
    // alpha; later stages start disabled. Each stage reads the coordinate set of its own number.
    for (int stage = 0; stage < kMaxTextureStages; ++stage) {
        std::uint32_t* s = m_stageStates[stage];
        s[static_cast<int>(TextureStageState::ColorOp)] =
            static_cast<std::uint32_t>(stage == 0 ? TextureOp::Modulate : TextureOp::Disable);
        s[static_cast<int>(TextureStageState::ColorArg1)] = kTaTexture;
        s[static_cast<int>(TextureStageState::ColorArg2)] = kTaCurrent;
        s[static_cast<int>(TextureStageState::AlphaOp)] =
            static_cast<std::uint32_t>(stage == 0 ? TextureOp::SelectArg1 : TextureOp::Disable);
        s[static_cast<int>(TextureStageState::AlphaArg1)] = kTaTexture;
        s[static_cast<int>(TextureStageState::AlphaArg2)] = kTaCurrent;
        s[static_cast<int>(TextureStageState::TexCoordIndex)] = static_cast<std::uint32_t>(stage);
    }
    for (auto& sampler : m_samplerStates) {
        sampler[static_cast<int>(SamplerState::AddressU)] = static_cast<std::uint32_t>(TextureAddress::Wrap);
        sampler[static_cast<int>(SamplerState::AddressV)] = static_cast<std::uint32_t>(TextureAddress::Wrap);
        sampler[static_cast<int>(SamplerState::AddressW)] = static_cast<std::uint32_t>(TextureAddress::Wrap);
        sampler[static_cast<int>(SamplerState::MagFilter)] = static_cast<std::uint32_t>(TextureFilter::Point);
        sampler[static_cast<int>(SamplerState::MinFilter)] = static_cast<std::uint32_t>(TextureFilter::Point);
        sampler[static_cast<int>(SamplerState::MipFilter)] = static_cast<std::uint32_t>(TextureFilter::None);
    }
    m_viewport = Viewport{0, 0, parameters.backBufferWidth, parameters.backBufferHeight, 0.0f, 1.0f};
    ApplyViewport();
    // GL keeps an error until it is asked for, so a state call that failed above makes the
    // creation fail here.
    return glGetError() == GL_NO_ERROR ? kOk : kErrNotAvailable;
}

Device::~Device()
{
    DestroyAll();
}

// Needs the context current, which OnFinalRelease and OnOwnerThreadEnded see to before deleting.
// Bindings go before the device's own references, the retired queue is drained while GL objects
// can still be deleted, and the context goes last because all the other steps use it.
void Device::DestroyAll()
{
    DropPendingReads();
    for (BaseTexture*& texture : m_textures) {
        if (texture)
            texture->ReleaseBinding();
        texture = nullptr;
    }
    if (m_renderTarget)
        m_renderTarget->ReleaseBinding();
    m_renderTarget = nullptr;
    if (m_secondTarget)
        m_secondTarget->ReleaseBinding();
    m_secondTarget = nullptr;
    if (m_pairFramebuffer)
        glDeleteFramebuffers(1, &m_pairFramebuffer);
    m_pairFramebuffer = 0;
    if (m_backBuffer)
        m_backBuffer->Release();
    m_backBuffer = nullptr;
    if (m_windowSized)
        m_windowSized->Release();
    m_windowSized = nullptr;
    DestroyDrawState();
    DrainRetired();
    DestroyCopyPass();
    m_context.Destroy();
}

// Runs when the last reference is gone and picks the thread that may delete the device. The owner
// deletes at once; another thread leaves the deletion to a living owner, or borrows the context
// and deletes here if the owner has ended.
void Device::OnFinalRelease()
{
    if (IsOwnerThread()) {
        t_devices.Remove(this);
        m_context.MakeCurrent();
        delete this;
        return;
    }
    bool ended;
    {
        // OnOwnerThreadEnded reads m_destroyPending and sets m_ownerEnded under this same lock. So
        // either the owner sees the pending flag and deletes, or this thread sees that the owner
        // has ended and does so; never both and never neither.
        std::lock_guard<std::mutex> guard(m_retireLock);
        ended = m_ownerEnded;
        m_destroyPending = !ended;
    }
    if (ended) {
        BorrowContext borrow(m_context);
        delete this;
    }
}

// Called from the thread's exit. It empties the queue, then either deletes a device whose last
// reference went away on another thread, or marks the context as free for borrowing.
void Device::OnOwnerThreadEnded()
{
    t_devices.Remove(this);
    m_context.MakeCurrent();
    bool destroy = false;
    for (;;) {
        // Runs before the lock is taken, because DrainRetired locks the same mutex, which is not
        // recursive. The queue is then checked again under the lock, and the loop goes round until
        // it is found empty.
        DrainRetired();
        std::lock_guard<std::mutex> guard(m_retireLock);
        // Another thread may have retired more while the queue drained: they
        // would wait for an owner that is gone.
        if (!m_retired.empty())
            continue;
        destroy = m_destroyPending;
        if (!destroy) {
            // Let go of the context before another thread may borrow it: a
            // context current on two threads at once draws into freed state.
            EglContext::ReleaseCurrent();
            m_ownerEnded = true;
        }
        break;
    }
    // Deletes outside the loop's scope, where the guard has released m_retireLock; the mutex is a
    // member and must not be destroyed while locked.
    if (destroy)
        delete this;
}

// Takes ownership of a resource that is no longer used and deletes it, now or later. With a living
// owner, a call from another thread only queues it; the resource then keeps its hold on the device
// until DrainRetired has deleted it.
void Device::RetireResource(Resource* resource)
{
    if (!IsOwnerThread()) {
        std::unique_lock<std::mutex> guard(m_retireLock);
        if (!m_ownerEnded) {
            m_retired.push_back(resource);
            return;
        }
        // The lock has done its work: an ended owner does not come back, so the answer cannot
        // change any more.
        guard.unlock();
        {
            // The inner scope hands the context back before the Release below, which may delete
            // the device and the context with it.
            BorrowContext borrow(m_context);
            resource->DestroyGL();
        }
    } else {
        // A thread may own several devices, so the context current at this point may be another
        // one's.
        m_context.MakeCurrent();
        resource->DestroyGL();
    }
    // Read before the delete, as the flag lives in the resource. Release comes last because it may
    // drop the final reference to this device, after which no member may be touched.
    const bool holds = resource->m_holdsDevice;
    delete resource;
    if (holds)
        Release();
}

// Deletes what other threads have queued. The context must be current, and the thread must be the
// owner or have borrowed the context.
void Device::DrainRetired()
{
    {
        std::lock_guard<std::mutex> guard(m_retireLock);
        if (m_retired.empty())
            return;
        // Swapping keeps the lock short: other threads can go on retiring resources into the
        // emptied m_retired while the GL objects of this batch are destroyed.
        m_draining.swap(m_retired);
    }
    // Each deleted resource lets go of the device; the caller still holds
    // it, so the device outlives the loop.
    int references = 0;
    for (Resource* resource : m_draining) {
        resource->DestroyGL();
        references += resource->m_holdsDevice ? 1 : 0;
        delete resource;
    }
    m_draining.clear();
    for (int i = 0; i < references; ++i)
        Release();
}

// The guard at the head of the public calls. The thread is tested first, so a foreign thread never
// makes the context current; callers turn false into kErrInvalidCall.
bool Device::Enter()
{
    return IsOwnerThread() && m_context.MakeCurrent();
}

Result Device::TestCooperativeLevel()
{
    if (!Enter())
        return kErrInvalidCall;
    // The device counts as lost once a picture could not be shown, or when the test controls ask
    // for it.
    return m_lost ? kErrDeviceLost : kOk;
}

Result Device::GetDeviceCaps(Caps* caps)
{
    if (!caps || !Enter())
        return kErrInvalidCall;
    *caps = m_caps;
    return kOk;
}

Result Device::BeginScene()
{
    // Scenes do not nest: a second BeginScene without EndScene is refused, as is EndScene without
    // a scene.
    if (!Enter() || m_inScene)
        return kErrInvalidCall;
    DrainRetired();
    if (!m_pendingReads.empty())
        PackFinishedReads();
    m_inScene = true;
    return kOk;
}

Result Device::EndScene()
{
    if (!Enter() || !m_inScene)
        return kErrInvalidCall;
    m_inScene = false;
    return kOk;
}

Result Device::Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t color, float z,
                     std::uint32_t stencil)
{
    (void)stencil;
    // Only colour and depth can be cleared. Stencil, unknown flags, no flags at all, or a count
    // without rectangles are refused before any GL state is touched.
    if (!Enter() || (count > 0 && !rects) || (flags & kClearStencil) ||
        (flags & ~(kClearTarget | kClearZBuffer)) != 0 || flags == 0)
        return kErrInvalidCall;
    if ((flags & kClearZBuffer) && !m_renderTarget->HasDepth())
        return kErrInvalidCall;
    // Has to come ahead of the clear, since glClear overwrites the pixels of both bound targets,
    // not only the first.
    if (m_renderTarget->m_readsFrom)
        PackReadsFrom(m_renderTarget);
    if (m_secondTarget && m_secondTarget->m_readsFrom)
        PackReadsFrom(m_secondTarget);
    ++m_work.clears;
    GLbitfield mask = 0;
    if (flags & kClearTarget) {
        mask |= GL_COLOR_BUFFER_BIT;
        // The colour is packed as alpha, red, green, blue from the top byte down, while GL takes
        // alpha last: 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255, about 0.5. On an
        // X8R8G8B8 target the colour mask keeps that alpha from being written.
        glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>((color >> 24) & 0xFF) / 255.0f);
    }
    if (flags & kClearZBuffer) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glClearDepthf(z);
        // Direct3D clears depth whatever the depth-write state is.
        glDepthMask(GL_TRUE);
    }
    // Direct3D clears the viewport only, and each rectangle within it.
    glEnable(GL_SCISSOR_TEST);
    const auto vx = static_cast<std::int32_t>(m_viewport.x), vy = static_cast<std::int32_t>(m_viewport.y);
    const auto vr = vx + static_cast<std::int32_t>(m_viewport.width), vb = vy + static_cast<std::int32_t>(m_viewport.height);
    if (count == 0) {
        glScissor(vx, vy, vr - vx, vb - vy);
        glClear(mask);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // Cuts the rectangle to the viewport: with a viewport of 640 by 480 at the origin, left
        // 600, top 400, right 700, bottom 500 becomes a scissor of 40 by 80 at (600, 400).
        const std::int32_t left = std::max(rects[i].left, vx), top = std::max(rects[i].top, vy);
        const std::int32_t right = std::min(rects[i].right, vr), bottom = std::min(rects[i].bottom, vb);
        // An empty intersection must be skipped: glScissor refuses a negative size and keeps its
        // old rectangle, which glClear would then clear.
        if (left >= right || top >= bottom)
            continue;
        glScissor(left, top, right - left, bottom - top);
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
    // Puts back the depth-write state that was forced on above, from the value the caller last
    // set.
    if (flags & kClearZBuffer)
        glDepthMask(m_renderStates[Index(RenderState::ZWriteEnable)] ? GL_TRUE : GL_FALSE);
    return kOk;
}

Result Device::Present(const Rect* source, const Rect* destination, NativeWindow overrideWindow, const void* dirtyRegion)
{
    // Only the whole back buffer can be presented, to the device's own window; each optional
    // argument must be null.
    if (!Enter() || source || destination || overrideWindow || dirtyRegion)
        return kErrInvalidCall;
    ++m_presentCount;
    DrainRetired();
    // With lostOnPresent at 0 or below this never applies. Otherwise the device becomes lost at
    // the call whose count reaches the value, and this and later calls return before anything is
    // shown.
    if (m_controls.lostOnPresent > 0 && m_presentCount >= m_controls.lostOnPresent)
        m_lost = true;
    if (m_lost)
        return kErrDeviceLost;
    // Without a window there is nothing to show, so the queued GL commands are only pushed on
    // their way.
    if (!m_context.HasWindow()) {
        glFlush();
        return kOk;
    }
    int width = 0, height = 0;
    m_context.GetWindowSize(&width, &height);
    if (ShmPresenter* presenter = m_context.GetShmPresenter()) {
        // Without overlapping, Present also waits until the picture is shown. With it, Present
        // returns after handing the picture over, and WaitPresented does the waiting. A failure of
        // either step makes the device lost.
        if (!PresentThroughSharedMemory(*presenter, width, height) ||
            (!m_overlapPresentation && !presenter->WaitShown())) {
            m_lost = true;
            return kErrDeviceLost;
        }
        return kOk;
    }
    // The window's framebuffer has its origin at the bottom; the back buffer
    // holds the top row first, so the copy flips it. At the window's own
    // size every pixel's centre falls on a texel's, where the linear filter
    // gives that texel: the nearest one is the same picture for a fraction
    // of the software rasteriser's work.
    const auto w = static_cast<GLint>(m_backBuffer->GetWidth()), h = static_cast<GLint>(m_backBuffer->GetHeight());
    const GLenum filter = w == width && h == height ? GL_NEAREST : GL_LINEAR;
    glBlitNamedFramebuffer(m_backBuffer->GetFramebuffer(), 0, 0, 0, w, h, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                           filter);
    if (!m_context.SwapBuffers()) {
        m_lost = true;
        return kErrDeviceLost;
    }
    return kOk;
}

Result Device::WaitPresented()
{
    if (!Enter())
        return kErrInvalidCall;
    ShmPresenter* presenter = m_context.GetShmPresenter();
    // Without a shared memory presenter there is nothing to wait for, and the call only reports
    // whether the device is lost.
    if (presenter && !presenter->WaitShown())
        m_lost = true;
    return m_lost ? kErrDeviceLost : kOk;
}

Result Device::WaitDrawn()
{
    if (!Enter())
        return kErrInvalidCall;
    // glFinish returns only when the commands given so far have been carried out, unlike the
    // glFlush in Present, which does not wait.
    glFinish();
    return kOk;
}

bool Device::PresentThroughSharedMemory(ShmPresenter& presenter, int width, int height)
{
    // The back buffer holds the top row first, as the image in the segment
    // does: read as it lies, no row is turned over. At another size it is
    // first scaled, with the linear filter, into a target of the window's.
    const auto w = static_cast<std::uint32_t>(m_backBuffer->GetWidth()), h = static_cast<std::uint32_t>(m_backBuffer->GetHeight());
    Surface* source = m_backBuffer;
    // A window size of 0 in either direction skips the scaling, and the picture goes out at the
    // back buffer's own size.
    if (width > 0 && height > 0 && (static_cast<std::uint32_t>(width) != w || static_cast<std::uint32_t>(height) != h)) {
        // The scaled target is kept from one frame to the next and made anew only when the
        // window's size has changed.
        if (m_windowSized && (m_windowSized->GetWidth() != static_cast<std::uint32_t>(width) ||
                              m_windowSized->GetHeight() != static_cast<std::uint32_t>(height))) {
            m_windowSized->Release();
            m_windowSized = nullptr;
        }
        if (!m_windowSized)
            m_windowSized = Surface::CreateTarget(this, false, static_cast<std::uint32_t>(width),
                                                  static_cast<std::uint32_t>(height), Format::X8R8G8B8, kUsageRenderTarget,
                                                  false, 0);
        if (!m_windowSized)
            return false;
        glBlitNamedFramebuffer(m_backBuffer->GetFramebuffer(), m_windowSized->GetFramebuffer(), 0, 0,
                               static_cast<GLint>(w), static_cast<GLint>(h), 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                               GL_LINEAR);
        source = m_windowSized;
    }
    const int pictureWidth = static_cast<int>(source->GetWidth()), pictureHeight = static_cast<int>(source->GetHeight());
    std::uint8_t* pixels = presenter.BeginPicture(pictureWidth, pictureHeight);
    if (!pixels)
        return false;
    // Rows must follow each other without gaps, because the size passed below is width times
    // height times 4. With 4-byte pixels an alignment of 4 adds no padding, and a row length of 0
    // means the picture's own width.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glGetTextureImage(source->GetColorTexture(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                      static_cast<GLsizei>(std::size_t(pictureWidth) * pictureHeight * 4), pixels);
    // EndPicture is called only after a read without error, so a failed read is not handed on as a
    // finished picture.
    return glGetError() == GL_NO_ERROR && presenter.EndPicture();
}

bool Device::AllowsTexture(std::uint32_t width, std::uint32_t height, Format format) const
{
    if (width > m_caps.maxTextureWidth || height > m_caps.maxTextureHeight)
        return false;
    // A power of two has one bit set, so clearing the lowest one leaves 0: 256 & 255 is 0, while
    // 640 & 639 is 512.
    const bool pow2 = (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
    if (!pow2 && !(m_caps.textureCaps & kTextureCapsNonPow2Conditional))
        return false;
    const test::CapabilityProfile& p = m_controls.profile;
    if (std::find(p.refusedFormats.begin(), p.refusedFormats.end(), format) != p.refusedFormats.end())
        return false;
    return std::find(p.refusedTextureSizes.begin(), p.refusedTextureSizes.end(), std::pair{width, height}) ==
           p.refusedTextureSizes.end();
}

// Makes a texture of one level, where levels of 0 and 1 mean the same. Wrong arguments or
// combinations give kErrInvalidCall, and sizes or formats the profile turns down give
// kErrOutOfVideoMemory. After the first check *texture is null unless the call succeeds.
Result Device::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                             Format format, Pool pool, Texture** texture)
{
    if (!texture || !Enter() || width == 0 || height == 0 || levels > 1)
        return kErrInvalidCall;
    *texture = nullptr;
    const bool rgb = format == Format::X8R8G8B8 || format == Format::A8R8G8B8;
    const test::CapabilityProfile& p = m_controls.profile;
    const bool yuvAccepted = (format == Format::UYVY && p.uyvyTexture) || (format == Format::YUY2 && p.yuy2Texture);
    const bool renderTarget = (usage & kUsageRenderTarget) != 0;
    if (gl::InternalFormat(format) == gl::kUnknown || (gl::IsYuv(format) && !yuvAccepted))
        return kErrInvalidCall;
    // Render targets must be RGB in the default pool, system memory textures must be RGB without
    // any usage, and the managed pool is not offered.
    if ((renderTarget && (pool != Pool::Default || !rgb)) ||
        (pool == Pool::SystemMemory && (usage != 0 || !rgb)) || pool == Pool::Managed)
        return kErrInvalidCall;
    if (!AllowsTexture(width, height, format))
        return kErrOutOfVideoMemory;
    Texture* created = new (std::nothrow) Texture(this);
    if (!created)
        return kErrOutOfMemory;
    if (pool == Pool::SystemMemory) {
        // A system memory texture is only its level surface; no GL texture is created for it,
        // which is why the check at the end does not ask for m_name.
        created->m_level = Surface::CreatePlain(this, false, width, height, format, usage, pool);
    } else {
        // What stages sample: RGB for the packed YUV formats.
        created->m_name = gl::CreateTexture2D(gl::IsYuv(format) ? Format::A8R8G8B8 : format,
                                              static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        if (renderTarget) {
            // The target is built on the texture's own GL name, so what is drawn into the level is
            // what stages sample.
            created->m_level = Surface::CreateTarget(this, false, width, height, format, usage, true, created->m_name);
        } else if (gl::IsYuv(format)) {
            // The packed data gets a surface of its own, apart from the RGB texture created above.
            created->m_level = Surface::CreatePlain(this, false, width, height, format, usage, pool);
        } else {
            // For the remaining formats the level is a thin surface that shares the texture's GL
            // name and describes it; it gets no framebuffer here.
            created->m_level = new (std::nothrow) Surface(this, false);
            if (created->m_level) {
                created->m_level->m_desc = SurfaceDesc{format, ResourceType::Surface, usage, pool, width, height};
                created->m_level->m_colorTexture = created->m_name;
            }
        }
    }
    if (!created->m_level || (pool != Pool::SystemMemory && !created->m_name) || glGetError() != GL_NO_ERROR) {
        // Releasing the half-built texture is the one clean-up path for whatever part of it
        // failed.
        created->Release();
        return kErrOutOfVideoMemory;
    }
    created->m_level->m_container = created;
    *texture = created;
    return kOk;
}

Result Device::CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, Format format, Pool pool,
                                          Surface** surface)
{
    if (!surface || !Enter() || width == 0 || height == 0 || pool == Pool::Managed)
        return kErrInvalidCall;
    *surface = nullptr;
    const test::CapabilityProfile& p = m_controls.profile;
    const bool rgb = format == Format::X8R8G8B8 || format == Format::A8R8G8B8;
    // The profile lists packed YUV surfaces apart from YUV textures, so a format may be accepted
    // here and refused by CreateTexture.
    const bool yuv = (format == Format::UYVY && p.uyvySurface) || (format == Format::YUY2 && p.yuy2Surface);
    if (!rgb && !yuv)
        return kErrInvalidCall;
    if (!AllowsTexture(width, height, format))
        return kErrOutOfVideoMemory;
    *surface = Surface::CreatePlain(this, true, width, height, format, 0, pool);
    return *surface ? kOk : kErrOutOfVideoMemory;
}

Result Device::CreateRenderTarget(std::uint32_t width, std::uint32_t height, Format format, std::uint32_t multiSample,
                                  bool lockable, Surface** surface)
{
    (void)lockable;  // every surface of this layer can be locked
    if (!surface || !Enter() || width == 0 || height == 0 || multiSample != 0)
        return kErrInvalidCall;
    *surface = nullptr;
    if (format != Format::X8R8G8B8 && format != Format::A8R8G8B8)
        return kErrInvalidCall;
    if (!AllowsTexture(width, height, format))
        return kErrOutOfVideoMemory;
    *surface = Surface::CreateTarget(this, true, width, height, format, kUsageRenderTarget, false, 0);
    return *surface ? kOk : kErrOutOfVideoMemory;
}

Result Device::GetBackBuffer(std::uint32_t swapChain, std::uint32_t index, Surface** surface)
{
    if (!surface || swapChain != 0 || index != 0 || !Enter())
        return kErrInvalidCall;
    // The caller receives a reference of its own and has to release it.
    m_backBuffer->AddRef();
    *surface = m_backBuffer;
    return kOk;
}

Result Device::SetRenderTarget(std::uint32_t index, Surface* surface)
{
    // The first target can be replaced but not removed; a null surface is accepted for index 1
    // only, where it takes the second target away.
    if (index > 1 || (index == 0 && !surface) || !Enter())
        return kErrInvalidCall;
    // A surface without a framebuffer cannot be drawn to, and one from another device belongs to
    // another context.
    if (surface && (surface->GetDevice() != this || surface->GetFramebuffer() == 0))
        return kErrInvalidCall;
    const auto sameSize = [](const Surface* a, const Surface* b) {
        return a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight();
    };
    if (index == 1) {
        if (surface && (surface == m_renderTarget || !sameSize(surface, m_renderTarget)))
            return kErrInvalidCall;
        // The new binding is taken before the old one is given back, so setting the surface that
        // is already bound cannot drop its last hold. The first target below follows the same
        // order.
        if (surface)
            surface->AddBinding();
        if (m_secondTarget)
            m_secondTarget->ReleaseBinding();
        m_secondTarget = surface;
        BindTargets();
        return kOk;
    }
    surface->AddBinding();
    m_renderTarget->ReleaseBinding();
    m_renderTarget = surface;
    // A second target stays only while it differs from the first and has the same size, the same
    // conditions as when it was set. This is settled before BindTargets, which looks at
    // m_secondTarget.
    if (m_secondTarget && (m_secondTarget == surface || !sameSize(m_secondTarget, surface))) {
        m_secondTarget->ReleaseBinding();
        m_secondTarget = nullptr;
    }
    BindTargets();
    // Direct3D resets the viewport to the whole new target.
    m_viewport = Viewport{0, 0, surface->GetWidth(), surface->GetHeight(), 0.0f, 1.0f};
    ApplyViewport();
    return kOk;
}

void Device::BindTargets()
{
    if (!m_secondTarget) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_renderTarget->GetFramebuffer());
        ApplyColorMask(m_renderTarget->GetFormat());
        return;
    }
    // Each surface keeps its own framebuffer; the pair is drawn through one
    // of the device's, which takes both images and the first's depth.
    if (!m_pairFramebuffer)
        glCreateFramebuffers(1, &m_pairFramebuffer);
    // Attached anew on each call, as either surface may have changed since the pair was last used.
    glNamedFramebufferTexture(m_pairFramebuffer, GL_COLOR_ATTACHMENT0, m_renderTarget->GetColorTexture(), 0);
    glNamedFramebufferTexture(m_pairFramebuffer, GL_COLOR_ATTACHMENT1, m_secondTarget->GetColorTexture(), 0);
    // A first target without depth must not inherit the depth buffer of an earlier pair; attaching
    // the name 0 detaches it.
    glNamedFramebufferRenderbuffer(m_pairFramebuffer, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                   m_renderTarget->m_depthBuffer);
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // A new framebuffer object draws to its first colour attachment only, so the second has to be
    // named too.
    glNamedFramebufferDrawBuffers(m_pairFramebuffer, 2, buffers);
    glBindFramebuffer(GL_FRAMEBUFFER, m_pairFramebuffer);
    // The two targets may differ in format, so each gets its own mask: one may keep its alpha
    // fixed while the other stores it.
    ApplyColorMask(m_renderTarget->GetFormat(), 0);
    ApplyColorMask(m_secondTarget->GetFormat(), 1);
}

Result Device::GetRenderTarget(std::uint32_t index, Surface** surface)
{
    if (index > 1 || !surface || !Enter())
        return kErrInvalidCall;
    *surface = index == 0 ? m_renderTarget : m_secondTarget;
    // No second target is a valid answer: the result is kOk with a null surface.
    if (*surface)
        (*surface)->AddRef();
    return kOk;
}

Result Device::SetViewport(const Viewport& viewport)
{
    // The viewport must lie inside the first target and have an area. GetHalfPixelOffset divides
    // by its width and height, and Clear uses it as the outer limit.
    if (!Enter() || viewport.width == 0 || viewport.height == 0 ||
        viewport.x + viewport.width > m_renderTarget->GetWidth() ||
        viewport.y + viewport.height > m_renderTarget->GetHeight() || viewport.minZ < 0.0f || viewport.maxZ > 1.0f)
        return kErrInvalidCall;
    m_viewport = viewport;
    ApplyViewport();
    return kOk;
}

Result Device::GetViewport(Viewport* viewport)
{
    if (!viewport || !Enter())
        return kErrInvalidCall;
    *viewport = m_viewport;
    return kOk;
}

void Device::ApplyViewport()
{
    // Rows are counted from the top in both Direct3D and (with the programs'
    // turn of y) GL window space, so the rectangle carries over.
    glViewport(static_cast<GLint>(m_viewport.x), static_cast<GLint>(m_viewport.y),
               static_cast<GLsizei>(m_viewport.width), static_cast<GLsizei>(m_viewport.height));
    glDepthRangef(m_viewport.minZ, m_viewport.maxZ);
}

void Device::ApplyColorMask(Format target, int index)
{
    // X8R8G8B8 targets store an alpha (see gl::CreateTexture2D) that must
    // stay 1, as the format has none.
    const GLboolean alpha = target == Format::X8R8G8B8 ? GL_FALSE : GL_TRUE;
    // A negative index sets the mask of all draw buffers at once, which also replaces masks left
    // by an earlier pair of targets.
    if (index < 0)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, alpha);
    else
        glColorMaski(static_cast<GLuint>(index), GL_TRUE, GL_TRUE, GL_TRUE, alpha);
}

// Gives the offset in clip space, which is 2 units across: a pixel is 2 / width, and half of one
// is 1 / width, or 0.0015625 at 640. y is negative because clip space y points up while rows count
// down.
void Device::GetHalfPixelOffset(float* x, float* y) const
{
    // Exactly half a pixel, so that a copy samples texel centres under
    // linear filtering too (edges are filled as Direct3D 9 fills them, see
    // Initialise).
    *x = 1.0f / static_cast<float>(m_viewport.width);
    *y = -1.0f / static_cast<float>(m_viewport.height);
}

Result Device::SetRenderState(RenderState state, std::uint32_t value)
{
    if (!Enter() || Index(state) < 0 || state >= RenderState::Count)
        return kErrInvalidCall;
    // The value is stored first and put back if its GL translation is unknown, so a refused call
    // leaves both the array and GL as they were. States without a check in the switch are stored
    // as given.
    const std::uint32_t old = m_renderStates[Index(state)];
    m_renderStates[Index(state)] = value;
    bool known = true;
    switch (state) {
    case RenderState::ZFunc: known = gl::CompareFunction(value) != gl::kUnknown; break;
    case RenderState::SrcBlend:
    case RenderState::DestBlend: known = gl::BlendFactor(value) != gl::kUnknown; break;
    case RenderState::BlendOp: known = gl::BlendEquation(value) != gl::kUnknown; break;
    case RenderState::FillMode: known = gl::PolygonMode(value) != gl::kUnknown; break;
    case RenderState::CullMode: known = value >= 1 && value <= 3; break;
    default: break;
    }
    if (!known) {
        m_renderStates[Index(state)] = old;
        return kErrInvalidCall;
    }
    ApplyRenderState(state);
    return kOk;
}

void Device::ApplyRenderState(RenderState state)
{
    // Reads the stored value instead of taking it as an argument, so the array must be updated
    // before this is called.
    const std::uint32_t v = m_renderStates[Index(state)];
    switch (state) {
    case RenderState::ZEnable: v ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST); break;
    case RenderState::ZWriteEnable: glDepthMask(v ? GL_TRUE : GL_FALSE); break;
    case RenderState::ZFunc: glDepthFunc(gl::CompareFunction(v)); break;
    case RenderState::AlphaBlendEnable: v ? glEnable(GL_BLEND) : glDisable(GL_BLEND); break;
    case RenderState::SrcBlend:
    // GL sets both factors in one call, so a change of either sends the pair again with the
    // other's stored value.
    case RenderState::DestBlend:
        glBlendFunc(gl::BlendFactor(m_renderStates[Index(RenderState::SrcBlend)]),
                    gl::BlendFactor(m_renderStates[Index(RenderState::DestBlend)]));
        break;
    case RenderState::BlendOp: glBlendEquation(gl::BlendEquation(v)); break;
    case RenderState::FillMode: glPolygonMode(GL_FRONT_AND_BACK, gl::PolygonMode(v)); break;
    case RenderState::CullMode:
        // Front faces are the ones clockwise on screen (see Initialise).
        if (static_cast<Cull>(v) == Cull::None) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(static_cast<Cull>(v) == Cull::Clockwise ? GL_FRONT : GL_BACK);
        }
        break;
    default:
        // Lighting, shading, specular and ambient feed the fixed-function
        // programs; GL has no state for them.
        break;
    }
}

Result Device::GetRenderState(RenderState state, std::uint32_t* value)
{
    if (!value || !Enter() || Index(state) < 0 || state >= RenderState::Count)
        return kErrInvalidCall;
    *value = m_renderStates[Index(state)];
    return kOk;
}

Result Device::SetTransform(TransformState state, const Matrix& matrix)
{
    if (!Enter() || static_cast<int>(state) < 0 || state >= TransformState::Count)
        return kErrInvalidCall;
    // Only recorded; no GL call is made here.
    m_transforms[static_cast<int>(state)] = matrix;
    return kOk;
}

Result Device::GetTransform(TransformState state, Matrix* matrix)
{
    if (!matrix || !Enter() || static_cast<int>(state) < 0 || state >= TransformState::Count)
        return kErrInvalidCall;
    *matrix = m_transforms[static_cast<int>(state)];
    return kOk;
}

Result Device::SetTexture(std::uint32_t stage, BaseTexture* texture)
{
    if (!Enter() || stage >= kMaxSamplers || (texture && texture->GetDevice() != this))
        return kErrInvalidCall;
    // Binding the new texture before releasing the old one keeps a texture alive when it is set
    // again on its own stage. A null texture just empties the stage.
    if (texture)
        texture->AddBinding();
    if (m_textures[stage])
        m_textures[stage]->ReleaseBinding();
    m_textures[stage] = texture;
    return kOk;
}

Result Device::SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value)
{
    // Stage states exist for kMaxTextureStages stages, while textures and sampler states are
    // bounded by kMaxSamplers. The value itself is stored unchecked.
    if (!Enter() || stage >= kMaxTextureStages || static_cast<int>(state) < 0 || state >= TextureStageState::Count)
        return kErrInvalidCall;
    m_stageStates[stage][static_cast<int>(state)] = value;
    return kOk;
}

Result Device::GetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t* value)
{
    if (!value || !Enter() || stage >= kMaxTextureStages || static_cast<int>(state) < 0 ||
        state >= TextureStageState::Count)
        return kErrInvalidCall;
    *value = m_stageStates[stage][static_cast<int>(state)];
    return kOk;
}

Result Device::SetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value)
{
    if (!Enter() || sampler >= kMaxSamplers || static_cast<int>(state) < 0 || state >= SamplerState::Count)
        return kErrInvalidCall;
    // Kept per sampler number rather than per texture, so the setting stays when another texture
    // is bound there.
    m_samplerStates[sampler][static_cast<int>(state)] = value;
    return kOk;
}

Result Device::GetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t* value)
{
    if (!value || !Enter() || sampler >= kMaxSamplers || static_cast<int>(state) < 0 || state >= SamplerState::Count)
        return kErrInvalidCall;
    *value = m_samplerStates[sampler][static_cast<int>(state)];
    return kOk;
}

} // namespace d3d9
