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
//
// The leak checker's hook on __tls_get_addr is turned off. This runtime
// (GCC 12's) takes a thread's dynamic TLS block that happens to start 16
// bytes into a page for one with the header old C libraries wrote before
// it, and reads the two words there as the block's start and size; the
// checker then scans whatever those words point at and dies at exit now and
// then ("Tracer caught signal 11") in a test that passed. Blocks held only
// in the dynamic TLS of libraries opened at run time are then not counted
// as reachable; none of the suite's programs has one.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=1:fast_unwind_on_malloc=0:intercept_tls_get_addr=0";
}

// Unwinding every allocation through the unwind tables can hang a program
// that draws: the JIT compiler under Mesa's software renderer hands each
// compiled shader's frame table to the unwinder, which sorts a table it has
// not seen at its next lookup, holding its lock, and allocates to do so.
// That allocation is unwound in turn, and the thread waits on the lock it
// holds; every other thread that allocates then waits behind it. Nothing
// unwinds through shader code here (no exception crosses it, and a stack
// that reaches it needs go no further), so the tables are not passed on.
// These definitions take the place of the unwinder's for the whole process.
extern "C" void __register_frame(void*) {}
extern "C" void __deregister_frame(void*) {}

extern "C" const char* __lsan_default_suppressions()
{
    // The shared libraries' constructors, run by the dynamic loader before
    // main (ours are linked into the program and run after it): GLib's keeps
    // its first block of quark names, which it never frees.
    return "leak:_dl_init\n"
           // fontconfig has no callbacks: the font list and configuration it
           // keeps once pango has asked for the system font.
           "leak:libfontconfig.so\n"
           // GDK's making a child window native (the preview the engine draws
           // into needs an X window of its own) takes two references on the
           // window's new X11 implementation and gives up one when the window
           // goes: that object and its cursor table stay after the window is
           // destroyed and its end reported by the server. No pointer to them
           // ever reaches our code, and the function calls none of ours.
           "leak:gdk_window_ensure_native\n"
           // GTK's accessibility bridge, loaded at the toolkit's start in the
           // programs the tests run: its D-Bus connection and names. The test
           // programs leave out the toolkit's start in TestMain instead.
           "leak:atk_bridge_adaptor_init\n";
}
