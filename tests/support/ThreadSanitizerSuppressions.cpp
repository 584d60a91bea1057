// The suppressions every program of a thread-sanitized build starts with:
// the test programs and the tools they run, which draw through the same
// software rasteriser.
//
// ThreadSanitizer sees the uninstrumented libraries beneath the toolkit and
// the GPU layer only where they call its interceptors (malloc, free,
// strlen, pthread) or our code. Each entry silences one library's reports
// and no more; a race of ours run from a GLib callback is still reported
// (SanitizerSuppressionsTest shows it).
extern "C" const char* __tsan_default_suppressions()
{
    // wxWidgets destroys the internal mutex of each detached thread it ran
    // without a synchronisation the sanitizer sees; only a destroy at the
    // top of a report matches, and std::mutex never calls it.
    return "race_top:pthread_mutex_destroy\n"
           // GLib's worker threads (GIO's pool, started with GTK) hand blocks to
           // the main thread through GLib's own futex locks: their allocations,
           // frees and string reads made from GLib's code are left out.
           "called_from_lib:libglib-2.0.so\n"
           // GIO frees on the main thread what those threads filled,
           "called_from_lib:libgio-2.0.so\n"
           // GObject's allocations made on them race likewise,
           "called_from_lib:libgobject-2.0.so\n"
           // and so do fontconfig's cache maps and allocations on them.
           "called_from_lib:libfontconfig.so\n"
           // GDK's toolkit lock is taken inside GLib, whose call is left out
           // above, and released by GDK: an unlock of a mutex never locked.
           "mutex:libgdk-3.so\n"
           // Mesa's software rasteriser signals and destroys its worker
           // threads' condition variables in an order of its own. Mesa calls
           // none of our code, so its frames are only ever the callers of
           // interceptors. Leaving its calls out instead would lose half of
           // its lock pairs and report false lock-order cycles through the
           // X11 and xcb locks.
           "race:swrast_dri.so\n";
}
