// Installs a trace of its own for as long as it lives, a recording one unless
// told otherwise, and puts back the trace that was installed before (none, in
// most tests). A trace the test installs meanwhile in its place goes too.
#pragma once

#include "core/Trace.h"
#include "tests/support/RecordingTrace.h"

#include <utility>

template <class T = RecordingTrace> class ScopedTrace {
public:
    template <class... A> explicit ScopedTrace(A&&... args)
        : m_previous(Trace::Release()), m_trace(new T(std::forward<A>(args)...))
    {
        Trace::Install(m_trace);
    }
    ~ScopedTrace()
    {
        Trace::Uninstall();
        Trace::Install(m_previous);
    }
    ScopedTrace(const ScopedTrace&) = delete;
    ScopedTrace& operator=(const ScopedTrace&) = delete;

    // The trace this scope installed; it lives until the scope ends, unless
    // the test installs another over it.
    T* get() const { return m_trace; }
    T* operator->() const { return m_trace; }
    T& operator*() const { return *m_trace; }

private:
    Trace* m_previous;
    T* m_trace;
};
