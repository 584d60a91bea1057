// One OpenGL 4.5 core context through EGL: on Mesa's surfaceless platform
// when there is no window, or with an X11 window surface. A window the X
// server can show through shared memory gets no window surface: the
// context is surfaceless and its pictures go through a `ShmPresenter`
// (Mesa's own software path sends them over the socket). The displays are
// process-wide, made on first use and kept until the process ends.
//
// Contract: a context is current on at most one thread; `MakeCurrent` and
// `ReleaseCurrent` are called by the thread that is to use it or that used
// it last. Nothing here is locked.
#pragma once

#include "platform/d3d9/ShmPresenter.h"
#include "platform/d3d9/Types.h"

namespace d3d9 {

class EglContext {
public:
    EglContext() = default;
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;
    ~EglContext();

    // Creates the context (and, with a window, its window surface, unless
    // `sharedMemory` lets a presenter through shared memory show it); false
    // when EGL or the window refuses.
    bool Create(NativeWindow window, bool vsync, bool sharedMemory);
    void Destroy();

    bool MakeCurrent();
    static void ReleaseCurrent();
    // The context current on the calling thread, or null.
    static EglContext* Current();

    bool HasWindow() const { return m_surface != nullptr || m_presenter.IsOpen(); }
    // The window's presenter through shared memory, or null when the window
    // has a surface of its own (or there is no window).
    ShmPresenter* GetShmPresenter() { return m_presenter.IsOpen() ? &m_presenter : nullptr; }
    // Shows the window surface's back buffer; the X server has the frame
    // when it returns.
    bool SwapBuffers();
    // The window's size now, or false without a window.
    bool GetWindowSize(int* width, int* height) const;

private:
    void* m_display = nullptr;
    void* m_context = nullptr;
    void* m_surface = nullptr;
    ShmPresenter m_presenter;
};

} // namespace d3d9
