// The installed trace service. Debug messages are discarded; log messages
// are appended to "log:log.txt", one file per run: the first message that
// finds the alias "log" defined creates the file (truncating a previous
// run's) with the byte-order mark FF FE, and every message becomes the
// UTF-16LE line "LOG: %ls \n", flushed at once so the file is whole up to
// its last line even when the process dies.
//
// A message logged while the alias "log" is still undefined (the
// preferences folder's own errors at start-up) cannot reach the file; it is
// written to the standard error stream instead. A message whose file cannot
// be made, or takes no bytes (a full disk), or is no regular file (a named
// pipe, which is never waited on) goes to the standard error stream too,
// after one line (the first time) that names the file and the reason; the
// next message tries to open again. A write that fails once the file is
// open (the disk filled) is said the same way, and the run's later lines go
// to standard error, the file keeping what it holds.
//
// Contract: any thread; lines are written whole under the service's lock.
#pragma once

#include "core/Trace.h"

#include <memory>
#include <string>
#include <mutex>

class VexFile;

class W32Trace : public Trace {
public:
    W32Trace();
    ~W32Trace() override;

    void Debug(const wchar_t* message) override;
    void Log(const wchar_t* message) override;
    // Logged, and written to standard error unless the log already goes there.
    void Alert(const wchar_t* message) override;

private:
    std::mutex m_lock;
    // Says once on standard error that the file cannot be written, and why.
    void SayLost(const std::wstring& file, int reason);

    std::unique_ptr<VexFile> m_file; // null until the first message that can be logged
    bool m_refusedOnce = false;      // the file could not be made once: said on standard error
    bool m_lost = false;             // a write failed during the run: the rest goes to standard error
};
