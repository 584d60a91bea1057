// The cost of drawing through the geometry classes off screen: a textured
// rectangle over the whole target (passes per second) at two sizes, a frame
// of 1000 small textured rectangles, the same frame drawn with raw GL in the
// same context next to it (the "ratio" counter is the geometry classes' time
// over raw GL's), and, for scale, a memcpy of one target's bytes. Each pass
// waits for the GPU, so queued work is counted.
#include "gpu/shapes/GPUSurface.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/Renderer.h"
#include "gpu/d3d/RendererD3D.h"
#include "gpu/Service.h"
#include "gpu/textures/Texture.h"
#include "gpu/drawing/TransformationMatrix.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/Texture.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Adapts a bare device texture to the renderer's texture interface. It takes over the caller's
// reference without adding one, so a texture handed to it must not be released elsewhere; the
// destructor gives that one reference back.
class BenchTextureImpl : public GPU::TextureImpl {
public:
    BenchTextureImpl(GPU::Texture* texture, GPU::Renderer* renderer, d3d9::Texture* deviceTexture)
        : TextureImpl(texture, renderer), m_deviceTexture(deviceTexture)
    {
    }
    ~BenchTextureImpl() override { m_deviceTexture->Release(); }
    d3d9::Texture* GetDeviceTexture() override { return m_deviceTexture; }

private:
    d3d9::Texture* m_deviceTexture;
};

// What a benchmark needs before it can draw. Members are destroyed in reverse order, so the
// texture goes before the renderer and the renderer before the service that created it; keep this
// order of declaration. Anything a benchmark builds on the scene is declared after it for the same
// reason.
struct Scene {
    GPU::ServiceD3D service;
    std::unique_ptr<GPU::Renderer> renderer;
    std::unique_ptr<GPU::Texture2D> texture;

    // Makes a renderer with a target of the given size and one texture of the same size. Returns
    // false when either the renderer or the device texture can't be made; callers then skip the
    // benchmark and draw nothing.
    bool Open(int width, int height)
    {
        DisplayProperties display;
        display.width = width;
        display.height = height;
        renderer.reset(service.CreateRenderer(display, IntSize(width, height), {}));
        if (!renderer)
            return false;
        // The cast is unchecked: it relies on the service above being the D3D one.
        d3d9::Device* device = static_cast<GPU::RendererD3D*>(renderer.get())->GetDevice();
        d3d9::Texture* deviceTexture = nullptr;
        if (device->CreateTexture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 1,
                                  d3d9::kUsageDynamic, d3d9::Format::A8R8G8B8, d3d9::Pool::Default,
                                  &deviceTexture) != d3d9::kOk)
            return false;
        texture = std::make_unique<GPU::Texture2D>(renderer.get());
        texture->size = IntSize(width, height);
        // The reference that CreateTexture returned passes to the implementation here, so this
        // function doesn't release it.
        texture->implementation = new BenchTextureImpl(texture.get(), renderer.get(), deviceTexture);
        return true;
    }
};

// Shared by the surfaces of all three drawing benchmarks, so their rows differ in size and number
// of rectangles and not in vertex layout.
const GPU::MeshArraysConfiguration kTextured(false, false, {2});

void FullTargetTexturedPass(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Scene scene;
    if (!scene.Open(width, height)) {
        state.SkipWithError("no renderer");
        return;
    }
    GPU::GPUSurface surface(scene.renderer.get(), 1, kTextured, Vector2(1, 1));
    surface.SetTexture(0, scene.texture.get());
    const auto pass = [&] {
        scene.renderer->BeginFrame();
        scene.renderer->BeginSceneOnBackBuffer();
        surface.Draw();
        scene.renderer->EndScene();
        scene.renderer->EndFrame();
        glFinish();
    };
    pass();  // builds the fixed-function programs outside the timing
    for (auto _ : state)
        pass();
    // A rate counter divides the count by the elapsed time, so 500 iterations in 2 seconds show as
    // 250 passes per second.
    state.counters["passes"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One frame of 1000 small rectangles in a 40 by 25 grid through the surface.
void DrawThousandQuads(Scene& scene, GPU::GPUSurface& surface)
{
    GPU::TransformationMatrix* world = scene.renderer->GetWorldMatrix();
    scene.renderer->BeginFrame();
    scene.renderer->BeginSceneOnBackBuffer();
    for (int i = 0; i < 1000; ++i) {
        // Starts each rectangle from the identity, so that its offset is measured from the centre
        // and not from the rectangle before.
        world->LoadIdentity();
        // The column is i % 40 and the row i / 40, an integer division that must happen before the
        // cast. The steps are 0.05 across and 0.08 up: i = 0 gives (-0.975, -0.96), i = 41 gives
        // (-0.925, -0.88) and i = 999 gives (0.975, 0.96), so the grid is centred on the target.
        world->Translate(
            Vector3(static_cast<float>(i % 40) / 20.0f - 0.975f, static_cast<float>(i / 40) / 12.5f - 0.96f, 0));
        surface.Draw();
    }
    scene.renderer->EndScene();
    scene.renderer->EndFrame();
    glFinish();
}

void ThousandSmallQuads(benchmark::State& state)
{
    Scene scene;
    if (!scene.Open(640, 480)) {
        state.SkipWithError("no renderer");
        return;
    }
    GPU::GPUSurface surface(scene.renderer.get(), 1, kTextured, Vector2(0.02f, 0.02f));
    surface.SetTexture(0, scene.texture.get());
    const auto frame = [&] { DrawThousandQuads(scene, surface); };
    frame();  // builds the fixed-function programs outside the timing
    for (auto _ : state)
        frame();
    state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// What the geometry classes do for each small rectangle, in raw GL: one
// program, a static textured quad, a translation uniform and one draw each,
// into a 640 by 480 target of its own. Restores the bindings it changes.
class RawQuads {
public:
    // Needs a current GL context, so a scene must be open first. The texture is borrowed. Compile
    // errors aren't asked for one by one: a shader that failed to compile makes the link fail,
    // which gives false. The destructor still frees whatever was made by then.
    bool Create(GLuint texture)
    {
        // The fixed locations tie this text to the code below: attributes 0 and 1 are the vertex
        // array's, and uniform 0 is the offset that Frame sets without looking up a name.
        static const char* vs = "#version 450\n"
                                "layout(location=0) in vec2 p; layout(location=1) in vec2 t;\n"
                                "layout(location=0) uniform vec2 offset; out vec2 uv;\n"
                                "void main(){uv=t; gl_Position=vec4(p+offset,0.5,1);}\n";
        static const char* fs = "#version 450\n"
                                "layout(binding=0) uniform sampler2D s; in vec2 uv; out vec4 c;\n"
                                "void main(){c=texture(s,uv);}\n";
        m_program = glCreateProgram();
        for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
            const GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(m_program, shader);
            // An attached shader is only marked for deletion here; it goes when the program does.
            glDeleteShader(shader);
        }
        glLinkProgram(m_program);
        // Four corners of x, y, u, v in strip order: top left, top right, bottom left, bottom
        // right. The 0.02 must match the size given to the surface it is compared with.
        const float quad[16] = {-0.02f, 0.02f, 0, 0, 0.02f, 0.02f, 1, 0, -0.02f, -0.02f, 0, 1, 0.02f, -0.02f, 1, 1};
        glCreateBuffers(1, &m_buffer);
        glNamedBufferStorage(m_buffer, sizeof quad, quad, 0);
        glCreateVertexArrays(1, &m_vertexArray);
        glVertexArrayVertexBuffer(m_vertexArray, 0, m_buffer, 0, 16);
        for (GLuint a = 0; a < 2; ++a) {
            glEnableVertexArrayAttrib(m_vertexArray, a);
            // Each vertex takes 16 bytes: the position starts at byte 0 and the texture coordinate
            // at byte 8, hence 8 * a.
            glVertexArrayAttribFormat(m_vertexArray, a, 2, GL_FLOAT, GL_FALSE, 8 * a);
            glVertexArrayAttribBinding(m_vertexArray, a, 0);
        }
        glCreateTextures(GL_TEXTURE_2D, 1, &m_target);
        glTextureStorage2D(m_target, 1, GL_RGBA8, 640, 480);
        glCreateFramebuffers(1, &m_framebuffer);
        glNamedFramebufferTexture(m_framebuffer, GL_COLOR_ATTACHMENT0, m_target, 0);
        m_texture = texture;
        GLint linked = 0;
        glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
        return linked == GL_TRUE;
    }
    // Needs the context still current. Names left at 0 are ignored by GL, so this also works when
    // Create was never called. The borrowed texture isn't deleted.
    ~RawQuads()
    {
        glDeleteProgram(m_program);
        glDeleteBuffers(1, &m_buffer);
        glDeleteVertexArrays(1, &m_vertexArray);
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteTextures(1, &m_target);
    }
    void Frame()
    {
        GLint framebuffer = 0, vertexArray = 0, viewport[4] = {};
        // The geometry classes draw next in the same context, so the state read here is put back
        // after the draws. These queries and the restoring fall inside the measured raw GL time.
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        glGetIntegerv(GL_VIEWPORT, viewport);
        const GLboolean cull = glIsEnabled(GL_CULL_FACE), depth = glIsEnabled(GL_DEPTH_TEST),
                        blend = glIsEnabled(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glViewport(0, 0, 640, 480);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(m_program);
        glBindVertexArray(m_vertexArray);
        glBindTextureUnit(0, m_texture);
        // A sampler object left on the unit would override the texture's own filtering and
        // wrapping; 0 removes it.
        glBindSampler(0, 0);
        for (int i = 0; i < 1000; ++i) {
            // Same positions as in DrawThousandQuads; change both together, or the two frames no
            // longer draw the same picture.
            glUniform2f(0, static_cast<float>(i % 40) / 20.0f - 0.975f, static_cast<float>(i / 40) / 12.5f - 0.96f);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glUseProgram(0);
        glBindVertexArray(static_cast<GLuint>(vertexArray));
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        glFinish();
    }

private:
    GLuint m_program = 0, m_buffer = 0, m_vertexArray = 0, m_target = 0, m_framebuffer = 0, m_texture = 0;
};

// Frames of 1000 small rectangles through the geometry classes and in raw
// GL, one after the other in each iteration.
void ThousandSmallQuadsAgainstRawGL(benchmark::State& state)
{
    Scene scene;
    if (!scene.Open(640, 480)) {
        state.SkipWithError("no renderer");
        return;
    }
    GPU::GPUSurface surface(scene.renderer.get(), 1, kTextured, Vector2(0.02f, 0.02f));
    surface.SetTexture(0, scene.texture.get());
    // Declared after the scene so that its GL objects are deleted while the context still exists.
    RawQuads raw;
    // Both sides sample the very same GL texture, so its format and size can't account for a
    // difference.
    if (!raw.Create(scene.texture->implementation->GetDeviceTexture()->GetGLName())) {
        state.SkipWithError("no raw GL program");
        return;
    }
    const auto frame = [&] { DrawThousandQuads(scene, surface); };
    // One untimed frame of each kind keeps first-use costs out of both sums.
    frame();
    raw.Frame();
    using Clock = std::chrono::steady_clock;
    Clock::duration classes{}, gl{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        frame();
        // Both frames end in glFinish, so the GPU work of the first is over before this reading
        // and isn't charged to the second.
        const Clock::time_point middle = Clock::now();
        raw.Frame();
        classes += middle - start;
        gl += Clock::now() - middle;
    }
    const auto milliseconds = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
    };
    state.counters["classes_ms"] = milliseconds(classes);
    state.counters["raw_gl_ms"] = milliseconds(gl);
    // The iteration count cancels out: 3 ms against 1.5 ms gives 2, meaning the classes take twice
    // as long.
    state.counters["ratio"] = milliseconds(classes) / milliseconds(gl);
}

void MemcpyOfOneTarget(benchmark::State& state)
{
    // Four bytes a pixel, as in the scene's A8R8G8B8 texture: 640 by 480 gives 1,228,800 bytes.
    const auto bytes = static_cast<std::size_t>(state.range(0) * state.range(1) * 4);
    // Both buffers are written here, so their memory pages are already touched when the timing
    // starts.
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        // Together with the next line this makes the copy count as observed; otherwise the
        // compiler could drop it.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["copies"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Wall-clock time, because a thread waiting in glFinish may use little CPU time and the rates
// would come out too high. The copy below does its work on the CPU and keeps the default clock.
BENCHMARK(FullTargetTexturedPass)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ThousandSmallQuads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ThousandSmallQuadsAgainstRawGL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MemcpyOfOneTarget)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
