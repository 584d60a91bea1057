// The options and suppressions every program of a thread-sanitized build
// starts with: the test programs and the tools they run, which draw through
// the same software rasteriser.
//
// ThreadSanitizer sees the uninstrumented libraries beneath the toolkit and
// the GPU layer only where they call its interceptors (malloc, free,
// strlen, pthread) or our code. Each entry silences one library's reports
// and no more; a race of ours run from a GLib callback is still reported
// (SanitizerSuppressionsTest shows it), and so are a race and a lock-order
// cycle of ours in an app sink's callback on a streaming thread
// (StreamingThreadFaultsTest).

// The sanitizer keeps the address range of every race it meets, before it
// looks the race up in the entries below, and searches that list from end
// to end at every later race, so that a range reported once is not reported
// again. The decoders and GStreamer's elements copy each picture between
// threads through locks it cannot see: every buffer is a new range, and a
// program that plays a few movies soon spends nearly all its time in that
// search, its streaming threads slowed tenfold and more until the waits for
// their pictures run out. Without the list each race is still checked, and
// a race of ours still reported, once for each pair of stacks that meets it.
extern "C" const char* __tsan_default_options()
{
    return "suppress_equal_addresses=0";
}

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
           "race:swrast_dri.so\n"
           // GStreamer's stream locks are GLib recursive mutexes, made inside
           // GLib (whose calls are left out above): the sanitizer never sees
           // them made recursive, so each re-entry is a double lock to it, and
           // one locked inside GLib but unlocked from GStreamer's frame (GLib
           // passes the call straight on) is an unlock of an unlocked mutex.
           // Our mutexes are never locked from these libraries' frames.
           "mutex:libgstreamer-1.0.so\n"
           "mutex:libgstvideo-1.0.so\n"
           // The playback graph's look at a pad's stream lock takes it with a
           // try inside GLib and lets it go from its own frame (GLib passes
           // the unlock straight on): the same unseen half of a pair. That
           // function takes no other lock.
           "mutex:StreamLockHeld\n"
           // Those same locks, half of each pair unseen, give lock-order
           // cycles between the demuxer's, queue's and decoder's streaming
           // threads. A cycle of our own locks, in a sample callback, has
           // only our frames on its stacks and is still reported.
           "deadlock:libgstreamer-1.0.so\n"
           "deadlock:libgstvideo-1.0.so\n"
           // The internal functions of libavcodec, libgstreamer and the core
           // elements carry no symbols, so their frames have only the module
           // for a name. Their streaming and frame threads hand blocks over
           // through GLib's futex locks, which the sanitizer cannot see:
           // libavcodec's frees and clears of its frame threads' pictures,
           "race:libavcodec.so\n"
           // GStreamer's frees of strings and events made on another thread
           // and its wake-up writes to the poll's socket,
           "race:libgstreamer-1.0.so\n"
           // and filesrc's reads into buffers that another thread copies, and
           // its open and stat of the file on two threads.
           "race:libgstcoreelements.so\n"
           // The video library's scaler and converter write into pooled
           // buffers, which come back to the pool through reference counts
           // the sanitizer cannot see: a player read the picture a buffer held
           // before it let that sample go, and the next picture is written there.
           "race:libgstvideo-1.0.so\n"
           // libavutil's exported functions have names: the reference-counted
           // buffers and frames that the decoder's threads pass on (freed by
           // the last unreference, copied when made writable, pooled).
           "race:av_buffer_unref\n"
           "race:av_buffer_make_writable\n"
           "race:av_buffer_pool_uninit\n"
           "race:av_frame_unref\n"
           // The C library frees a finished thread's dynamic thread-local
           // blocks, those of libraries opened at run time (Mesa's driver,
           // swrast_dri.so, which the render thread's drawing reaches), when
           // a later thread trims its cache of dead threads' stacks, under a
           // lock of its own that the sanitizer cannot see; the render
           // thread was joined in order long before. Our own thread-locals
           // live in each thread's static block, never freed there.
           "race:_dl_deallocate_tls\n";
}
