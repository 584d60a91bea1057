// The device's copies between surfaces: StretchRect (scaled, with the
// conversion of packed YUV to RGB), the conversion that makes YUV textures
// sample as RGB, and GetRenderTargetData with its read-backs under way.
#include "platform/d3d9/Device.h"
#include "platform/d3d9/GLEnums.h"
#include "platform/d3d9/Surface.h"

#include <new>

namespace d3d9 {

// One program draws every copy: each destination pixel fetches the source
// texel it maps to (nearest, by integer division as the CPU blitter steps),
// and packed YUV is decoded with the same BT.601 integer matrix as the CPU
// blitter, so both give the same bytes.
class Device::CopyPass {
public:
    // The link status alone decides the result, since a shader that fails to compile makes the
    // link fail too. On false the GL names made here stay in the object, and CopyPassDraw gets rid
    // of them through DestroyCopyPass.
    bool Create()
    {
        // The three vertices come from gl_VertexID alone: 0 gives (-1,-1), 1 gives (3,-1) and 2
        // gives (-1,3). That one triangle covers the whole clip square, so no vertex buffer is
        // needed.
        static const char* vs = "#version 450\n"
                                "void main(){vec2 p=vec2((gl_VertexID&1)*4-1,(gl_VertexID&2)*2-1);"
                                "gl_Position=vec4(p,0,1);}\n";
        // Packed YUV holds two pixels in one texel: pixel s.x lies in texel s.x/2 and its lowest
        // bit picks y0 or y1. Scaling 4 source pixels onto 8 steps through 0,0,1,1,2,2,3,3. In the
        // matrix 4560 is 285*16, so y=16 with u=v=128 gives 0, while y=255 gives 68115, which
        // Clamp8 limits to 65535 and shifts down to 255.
        static const char* fs =
            "#version 450\n"
            "layout(binding=0) uniform sampler2D source;\n"
            "uniform ivec2 sourceOrigin, sourceSize, destinationOrigin, destinationSize;\n"
            "uniform int mode, sourceWidth;\n"
            "out vec4 colour;\n"
            "int Clamp8(int x){return clamp(x,0,65535)>>8;}\n"
            "void main(){\n"
            "  ivec2 d=ivec2(gl_FragCoord.xy)-destinationOrigin;\n"
            "  ivec2 s=sourceOrigin+(d*sourceSize)/destinationSize;\n"
            "  if(mode==0){colour=texelFetch(source,s,0);return;}\n"
            "  ivec4 b=ivec4(round(texelFetch(source,ivec2(s.x/2,s.y),0)*255.0));\n"
            "  int u,v,y0,y1;\n"
            "  if(mode==1){u=b.r;y0=b.g;v=b.b;y1=b.a;}else{y0=b.r;u=b.g;y1=b.b;v=b.a;}\n"
            "  if((s.x|1)>=sourceWidth){\n"
            // The last pixel of an odd row has no V of its own: it takes
            // the V of the pair before it, as the CPU blitter does.
            "    y1=y0;\n"
            "    if(s.x>=2){ivec4 p=ivec4(round(texelFetch(source,ivec2(s.x/2-1,s.y),0)*255.0));v=mode==1?p.b:p.a;}\n"
            "    else v=128;\n"
            "  }\n"
            "  int y=(s.x&1)!=0?y1:y0;\n"
            "  int t=285*y-4560; u-=128; v-=128;\n"
            "  colour=vec4(Clamp8(t+409*v),Clamp8(t-100*u-208*v),Clamp8(t+516*u),255)/255.0;\n"
            "}\n";
        program = glCreateProgram();
        for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
            const GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            // An attached shader is merely marked for deletion here; it goes away with the
            // program.
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        glCreateVertexArrays(1, &vertexArray);
        glCreateFramebuffers(1, &scratch);
        sourceOrigin = glGetUniformLocation(program, "sourceOrigin");
        sourceSize = glGetUniformLocation(program, "sourceSize");
        destinationOrigin = glGetUniformLocation(program, "destinationOrigin");
        destinationSize = glGetUniformLocation(program, "destinationSize");
        mode = glGetUniformLocation(program, "mode");
        sourceWidth = glGetUniformLocation(program, "sourceWidth");
        return linked == GL_TRUE;
    }
    void Destroy()
    {
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteFramebuffers(1, &scratch);
    }

    GLuint program = 0, vertexArray = 0, scratch = 0;
    // GL silently ignores a uniform set at location -1.
    GLint sourceOrigin = -1, sourceSize = -1, destinationOrigin = -1, destinationSize = -1, mode = -1,
          sourceWidth = -1;
};

// Does nothing if no pass was made. The null pointer left behind lets CopyPassDraw build a new
// one.
void Device::DestroyCopyPass()
{
    if (m_copyPass)
        m_copyPass->Destroy();
    delete m_copyPass;
    m_copyPass = nullptr;
}

// Draws rectangle s of the source over rectangle d of a framebuffer or, if that argument is 0, of
// a texture attached to the scratch framebuffer for this one draw. The rectangles are not checked
// here: StretchRect checks its own and ConvertYuv passes the whole level.
Result Device::CopyPassDraw(Surface* source, const Rect& s, unsigned destinationFramebuffer,
                            unsigned destinationTexture, Format destinationFormat, const Rect& d)
{
    if (!m_copyPass) {
        m_copyPass = new (std::nothrow) CopyPass;
        if (!m_copyPass)
            return kErrOutOfMemory;
        if (!m_copyPass->Create()) {
            DestroyCopyPass();
            return kErrNotAvailable;
        }
    }
    CopyPass& pass = *m_copyPass;
    ++m_work.copies;
    GLuint framebuffer = destinationFramebuffer;
    if (!framebuffer) {
        glNamedFramebufferTexture(pass.scratch, GL_COLOR_ATTACHMENT0, destinationTexture, 0);
        framebuffer = pass.scratch;
    }
    const Format format = source->GetFormat();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    ApplyColorMask(destinationFormat);
    // The triangle reaches past the destination, so the viewport is what confines the drawing to
    // d.
    glViewport(d.left, d.top, d.right - d.left, d.bottom - d.top);
    // These states would change or discard copied pixels. They are set in GL directly, behind the
    // device's back, which is why the loop at the end applies the device's render states again.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glUseProgram(pass.program);
    glProgramUniform2i(pass.program, pass.sourceOrigin, s.left, s.top);
    glProgramUniform2i(pass.program, pass.sourceSize, s.right - s.left, s.bottom - s.top);
    glProgramUniform2i(pass.program, pass.destinationOrigin, d.left, d.top);
    glProgramUniform2i(pass.program, pass.destinationSize, d.right - d.left, d.bottom - d.top);
    // The mode selects the byte order in a texel: 1 reads U Y0 V Y1, 2 reads Y0 U Y1 V, and 0
    // copies the texel as it is.
    glProgramUniform1i(pass.program, pass.mode, format == Format::UYVY ? 1 : format == Format::YUY2 ? 2 : 0);
    // This is the width in pixels, not texels. With width 5, the pixel at x=4 gives 4|1=5, which
    // reaches the width, so its V comes from texel 1 instead of texel 2.
    glProgramUniform1i(pass.program, pass.sourceWidth, static_cast<GLint>(source->GetWidth()));
    glBindTextureUnit(0, source->GetColorTexture());
    glBindVertexArray(pass.vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTextureUnit(0, 0);
    glUseProgram(0);
    // A texture left attached here would keep its storage alive after its owner deletes it.
    if (framebuffer == pass.scratch)
        glNamedFramebufferTexture(pass.scratch, GL_COLOR_ATTACHMENT0, 0, 0);
    // Back to the device's own target, viewport and states.
    BindTargets();
    ApplyViewport();
    for (int state = 0; state < static_cast<int>(RenderState::Count); ++state)
        ApplyRenderState(static_cast<RenderState>(state));
    return glGetError() == GL_NO_ERROR ? kOk : kErrInvalidCall;
}

// Decodes the level one to one. Framebuffer 0 makes CopyPassDraw render into sampledTexture
// through the scratch framebuffer.
Result Device::ConvertYuv(Surface* level, unsigned sampledTexture)
{
    const Rect whole{0, 0, static_cast<std::int32_t>(level->GetWidth()), static_cast<std::int32_t>(level->GetHeight())};
    return CopyPassDraw(level, whole, 0, sampledTexture, Format::A8R8G8B8, whole);
}

namespace {

// Right and bottom are exclusive, so right=640 fits a surface 640 wide. Empty and reversed
// rectangles are refused, which also keeps a zero size out of the shader's division.
bool Within(const Rect& r, const Surface* surface)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= static_cast<std::int32_t>(surface->GetWidth()) &&
           r.bottom <= static_cast<std::int32_t>(surface->GetHeight());
}

Rect Whole(const Surface* surface)
{
    return Rect{0, 0, static_cast<std::int32_t>(surface->GetWidth()), static_cast<std::int32_t>(surface->GetHeight())};
}

} // namespace

Result Device::StretchRect(Surface* source, const Rect* sourceRect, Surface* destination, const Rect* destinationRect,
                           TextureFilter filter)
{
    // The null tests must stay first because later terms dereference both surfaces. A surface
    // cannot be copied onto itself: GL leaves sampling from the texture being drawn to undefined.
    if (!source || !destination || source == destination || !Enter() || source->GetDevice() != this ||
        destination->GetDevice() != this)
        return kErrInvalidCall;
    if ((filter != TextureFilter::None && filter != TextureFilter::Point) || !source->GetColorTexture() ||
        !destination->GetFramebuffer())
        return kErrInvalidCall;
    const Rect s = sourceRect ? *sourceRect : Whole(source);
    const Rect d = destinationRect ? *destinationRect : Whole(destination);
    // A YUV rectangle has to start on an even column, where a pair of pixels begins; its right
    // edge may be odd.
    if (!Within(s, source) || !Within(d, destination) || (gl::IsYuv(source->GetFormat()) && (s.left & 1)))
        return kErrInvalidCall;
    // Reads queued from the destination have not fetched their pixels yet, so they are packed
    // before this copy overwrites them.
    if (destination->m_readsFrom)
        PackReadsFrom(destination);
    return CopyPassDraw(source, s, destination->GetFramebuffer(), 0, destination->GetFormat(), d);
}

// Queues the read and returns without waiting: kOk means the read is pending, not that the pixels
// have arrived. PackRead moves them later, so the target must not change before then.
Result Device::GetRenderTargetData(Surface* renderTarget, Surface* destination)
{
    if (!renderTarget || !destination || !Enter() || renderTarget->GetDevice() != this ||
        destination->GetDevice() != this || !renderTarget->GetColorTexture() ||
        renderTarget->GetPool() == Pool::SystemMemory || destination->GetPool() != Pool::SystemMemory || renderTarget->GetWidth() != destination->GetWidth() ||
        renderTarget->GetHeight() != destination->GetHeight() || renderTarget->GetFormat() != destination->GetFormat())
        return kErrInvalidCall;
    ++m_readBackCount;
    ++m_work.readBacks;
    // With lostOnReadBack at 3, the third call to get past the checks marks the device lost and
    // fails; 0 turns this off.
    if (m_controls.lostOnReadBack > 0 && m_readBackCount >= m_controls.lostOnReadBack)
        m_lost = true;
    if (m_lost)
        return kErrDeviceLost;
    if (!destination->AllocateMemory())
        return kErrOutOfMemory;
    // A destination has at most one pending read. A newer request replaces the older one, whose
    // pixels are never packed.
    for (std::size_t i = 0; i < m_pendingReads.size(); ++i)
        if (m_pendingReads[i].destination == destination) {
            DropRead(i);
            break;
        }
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!fence)
        return kErrInvalidCall;
    // The card starts on what was drawn so far while the caller goes on.
    glFlush();
    // The queue holds a binding on both surfaces until DropRead, so the entry's pointers stay
    // valid even if the caller releases them.
    renderTarget->AddBinding();
    destination->AddBinding();
    ++renderTarget->m_readsFrom;
    destination->m_readPending = true;
    m_pendingReads.push_back(PendingRead{renderTarget, destination, fence});
    return kOk;
}

// Blocks until the fence is signalled. The timeout of one second (in nanoseconds) just starts
// another round, so false comes back solely when GL reports that the wait failed.
bool Device::WaitForFence(void* fence)
{
    for (;;) {
        const GLenum waited =
            glClientWaitSync(static_cast<GLsync>(fence), GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
        if (waited == GL_ALREADY_SIGNALED || waited == GL_CONDITION_SATISFIED)
            return true;
        if (waited == GL_WAIT_FAILED)
            return false;
    }
}

void Device::PackRead(std::size_t index)
{
    // This is a copy, not a reference, because DropRead overwrites the slot and shrinks the
    // vector.
    const PendingRead read = m_pendingReads[index];
    Surface* source = read.source;
    Surface* destination = read.destination;
    // Waiting here rather than in the pack leaves the rasteriser's threads
    // to finish the drawing alone.
    WaitForFence(read.fence);
    if (destination->m_packFence)
        glDeleteSync(static_cast<GLsync>(destination->m_packFence));
    destination->m_packFence = nullptr;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, destination->m_packBuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts the row length in pixels, and a pixel is 4 bytes here: a pitch of 256 gives 64.
    glPixelStorei(GL_PACK_ROW_LENGTH, destination->m_pitch / 4);
    // With a pack buffer bound, the null pointer means offset 0 in that buffer, so the call need
    // not wait for the pixels to reach the CPU.
    glGetTextureSubImage(source->GetColorTexture(), 0, 0, 0, 0, static_cast<GLsizei>(source->GetWidth()),
                         static_cast<GLsizei>(source->GetHeight()), 1, GL_BGRA, GL_UNSIGNED_BYTE,
                         static_cast<GLsizei>(destination->m_size), nullptr);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // The lock of the destination waits for this one.
    destination->m_packFence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // This comes last because it gives up the bindings on both surfaces.
    DropRead(index);
}

// Removes the entry without fetching pixels and undoes what GetRenderTargetData set up. The last
// entry moves into the gap, so indices are not stable across this call.
void Device::DropRead(std::size_t index)
{
    const PendingRead read = m_pendingReads[index];
    m_pendingReads[index] = m_pendingReads.back();
    m_pendingReads.pop_back();
    glDeleteSync(static_cast<GLsync>(read.fence));
    --read.source->m_readsFrom;
    read.destination->m_readPending = false;
    read.source->ReleaseBinding();
    read.destination->ReleaseBinding();
}

void Device::PackReadsFrom(Surface* source)
{
    // Counting down matters: PackRead fills slot i with the last entry, which this loop has
    // already looked at. Counting up would skip it.
    for (std::size_t i = m_pendingReads.size(); i-- > 0;)
        if (m_pendingReads[i].source == source)
            PackRead(i);
}

void Device::PackReadInto(Surface* destination)
{
    for (std::size_t i = 0; i < m_pendingReads.size(); ++i)
        if (m_pendingReads[i].destination == destination) {
            PackRead(i);
            return;
        }
}

void Device::PackFinishedReads()
{
    for (std::size_t i = m_pendingReads.size(); i-- > 0;) {
        // A timeout of 0 polls without blocking. No flush is needed, as GetRenderTargetData
        // flushed after making the fence.
        const GLenum state = glClientWaitSync(static_cast<GLsync>(m_pendingReads[i].fence), 0, 0);
        if (state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED)
            PackRead(i);
    }
}

// Discards the reads unpacked; their destinations do not receive the pixels.
void Device::DropPendingReads()
{
    while (!m_pendingReads.empty())
        DropRead(m_pendingReads.size() - 1);
}

} // namespace d3d9
