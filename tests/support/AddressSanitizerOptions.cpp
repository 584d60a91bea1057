// The options and leak suppressions every program of an address-sanitized
// build starts with: the test programs and the tools they run.
//
// GLib and the libraries above it are built without frame pointers, so the
// fast unwinder stops at their first frame: a block from GLib's allocator
// then showed only that allocator, whether GLib kept it for itself or our
// code made it and lost it. Unwinding each allocation through the unwind
// tables instead shows the whole stack, so the entries below can name the
// functions that keep blocks for the life of the process and leave every
// other GLib and GStreamer block to be reported. GLib's slice allocator
// hides its blocks in its own pages: make asan runs with
// G_SLICE=always-malloc so that each one is a block of its own. What GTK's
// start-up keeps is left out by the window test main (tests/support/TestMain.cpp).
//
// An entry matches a function anywhere on a block's stack, so it may only
// name code that never calls ours and that keeps what it makes. LeakReportsTest
// plants four GLib and GStreamer blocks lost by our code and checks that
// each is reported and nothing else is.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=1:fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    // The shared libraries' constructors, run by the dynamic loader before
    // main (ours are linked into the program and run after it): GLib's keeps
    // its first block of quark names, which it never frees.
    return "leak:_dl_init\n"
           // fontconfig has no callbacks: the font list and configuration it
           // keeps once pango has asked for the system font.
           "leak:libfontconfig.so\n";
}
