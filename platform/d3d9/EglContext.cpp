/*
 * Creates an OpenGL context through EGL and tracks which one each thread has current. Create
 * chooses between an X11 window surface and a surfaceless context, the latter also when the
 * shared-memory presenter takes the window. The two displays are set up once per process, while a
 * thread-local pointer lets MakeCurrent skip repeated EGL calls. Drawing needs MakeCurrent after
 * Create, because only the window-surface path makes the context current itself. Destroy undoes
 * either form and runs before a new Create and on destruction.
 */
#include "platform/d3d9/EglContext.h"

#include <X11/Xlib.h>
#include <epoxy/egl.h>

#include <mutex>

namespace d3d9 {
namespace {

thread_local EglContext* t_current = nullptr;

const EGLint kContextAttributes[] = {
    EGL_CONTEXT_MAJOR_VERSION, 4,
    EGL_CONTEXT_MINOR_VERSION, 5,
    EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
    EGL_NONE,
};

// eglGetPlatformDisplayEXT rather than the EGL 1.5 entry: libepoxy cannot
// tell the client's EGL version before a display exists.
EGLDisplay InitialiseDisplay(EGLenum platform, void* native)
{
    EGLDisplay display = eglGetPlatformDisplayEXT(platform, native, nullptr);
    if (display == EGL_NO_DISPLAY)
        return EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        return EGL_NO_DISPLAY;
    return display;
}

// call_once runs the setup on one thread while others wait. A failure is kept as well: later calls
// return EGL_NO_DISPLAY without another try.
EGLDisplay SurfacelessDisplay()
{
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    std::call_once(once, [] { display = InitialiseDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY); });
    return display;
}

// The X connection under the EGL display of windows, null until then.
Display* g_x11 = nullptr;

EGLDisplay X11Display()
{
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    std::call_once(once, [] {
        // Xlib wants its thread support switched on before the connection is opened, since
        // contexts may be used from several threads.
        XInitThreads();
        Display* x = XOpenDisplay(nullptr);
        if (x)
            display = InitialiseDisplay(EGL_PLATFORM_X11_EXT, x);
        if (display != EGL_NO_DISPLAY)
            g_x11 = x;
    });
    return display;
}

} // namespace

EglContext::~EglContext()
{
    Destroy();
}

bool EglContext::Create(NativeWindow window, bool vsync, bool sharedMemory)
{
    Destroy();
    // A window shown through shared memory takes a context of its own with
    // no surface: the presenter shows what is read from the back buffer.
    if (window && sharedMemory && m_presenter.Open(window))
        window = 0;
    EGLDisplay display = window ? X11Display() : SurfacelessDisplay();
    // EGL keeps the bound API per thread and starts with OpenGL ES, so desktop OpenGL is bound on
    // each Create before the context is made.
    if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API)) {
        m_presenter.Close();
        return false;
    }
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (window) {
        const EGLint attributes[] = {
            EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
            EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE,
        };
        EGLint count = 0;
        if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1)
            return false;
    }
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, kContextAttributes);
    if (context == EGL_NO_CONTEXT) {
        m_presenter.Close();
        return false;
    }
    // The members are set before the window surface is made, so that Destroy can free the context
    // if that step fails.
    m_display = display;
    m_context = context;
    if (window) {
        EGLSurface surface = eglCreateWindowSurface(display, config, static_cast<EGLNativeWindowType>(window), nullptr);
        if (surface == EGL_NO_SURFACE) {
            Destroy();
            return false;
        }
        m_surface = surface;
        // The swap interval applies to the surface of the current context, so the context has to
        // be current first.
        if (MakeCurrent())
            eglSwapInterval(display, vsync ? 1 : 0);
    }
    return true;
}

void EglContext::Destroy()
{
    m_presenter.Close();
    if (!m_display)
        return;
    // Releasing comes first: EGL puts off destroying a context or surface that is still current,
    // and `t_current` would keep pointing to this object.
    if (t_current == this)
        ReleaseCurrent();
    if (m_surface)
        eglDestroySurface(m_display, m_surface);
    if (m_context)
        eglDestroyContext(m_display, m_context);
    m_display = m_context = m_surface = nullptr;
}

bool EglContext::MakeCurrent()
{
    if (t_current == this)
        return true;
    if (!m_context || !eglMakeCurrent(m_display, m_surface, m_surface, m_context))
        return false;
    t_current = this;
    return true;
}

void EglContext::ReleaseCurrent()
{
    if (!t_current)
        return;
    eglMakeCurrent(t_current->m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    t_current = nullptr;
}

EglContext* EglContext::Current()
{
    return t_current;
}

bool EglContext::SwapBuffers()
{
    // A window shown by the presenter has no surface, so this returns false for it and the frame
    // has to go through GetShmPresenter.
    if (!m_surface || !eglSwapBuffers(m_display, m_surface))
        return false;
    // The software rasteriser's picture may still wait in the connection's
    // queue; the frame is shown once the server has taken it, not a frame late.
    if (g_x11)
        XSync(g_x11, False);
    return true;
}

bool EglContext::GetWindowSize(int* width, int* height) const
{
    if (m_presenter.IsOpen()) {
        *width = m_presenter.GetWidth();
        *height = m_presenter.GetHeight();
        return true;
    }
    if (!m_surface)
        return false;
    EGLint w = 0, h = 0;
    eglQuerySurface(m_display, m_surface, EGL_WIDTH, &w);
    eglQuerySurface(m_display, m_surface, EGL_HEIGHT, &h);
    *width = w;
    *height = h;
    return true;
}

} // namespace d3d9
