// FFmpeg reports through one callback for the whole process. Everything of
// ours that calls FFmpeg installs the same hook, which sends warnings and
// worse to the debug trace; quieter messages are dropped.
#pragma once

// Installs the hook once; later calls, from any thread, do nothing.
void InstallFFmpegLogHook();
