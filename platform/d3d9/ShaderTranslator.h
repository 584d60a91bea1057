// Translates HLSL text outside this process, so that a fault of the shader
// libraries on hostile text (user files reach the compiler) is a failed
// compile and leaves this process, and its GPU context, as they were. The
// translator program (translator/pavo-shader-translator.cpp) is started
// once, with an argument vector and never through a shell, and prepares
// the libraries; each text then goes to it over a socket, is translated in
// a worker process the translator forked and warmed ahead of it (under
// limits of its own; a worker that crashed or whose text failed is
// replaced), and the encoded result comes back. A translation may take a limited time: a
// translator that runs over it is stopped (and started again for the next
// text). A child that crashes, or an answer that is anything but one
// well-formed result, gives a failed compile whose message says "the shader
// compiler failed on this text". A translator that had served earlier texts
// and is found gone, or whose worker was killed, may have died of something
// else (killed from outside, out of memory): the text goes once more to a
// translator started for it, and only what that one gives counts.
//
// Each outcome is kept by text, so a text pays for the process once (the
// compile failures included); the cache is bounded in bytes and drops
// entries when full. Any thread may translate; translations take turns.
#pragma once

#include "platform/d3d9/ShaderTranslation.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <sys/types.h>

namespace d3d9 {

class ShaderTranslator {
public:
    ShaderTranslator(std::string program, std::chrono::milliseconds timeLimit, std::size_t cacheBytes);
    ~ShaderTranslator();
    ShaderTranslator(const ShaderTranslator&) = delete;
    ShaderTranslator& operator=(const ShaderTranslator&) = delete;

    // The translator beside the running program when there is one there,
    // otherwise the one of the build.
    static ShaderTranslator& Shared();

    std::shared_ptr<const TranslationResult> Translate(const ShaderTarget& target, const char* source, std::size_t length);

    // The running translator's process; -1 when none runs. For tests.
    pid_t GetServerProcess();

private:
    // Has the translator translate the text; false only when it could not
    // be started (a result worth keeping is one the text itself caused).
    bool Run(const ShaderTarget& target, const char* source, std::size_t length, TranslationResult* result);
    bool StartServer(std::string* error);
    // Kills the server; its wait status, 0 when none runs.
    int StopServer();

    const std::string m_program;
    const std::chrono::milliseconds m_timeLimit;
    const std::size_t m_cacheBytes;
    std::mutex m_lock;
    std::unordered_map<std::string, std::shared_ptr<const TranslationResult>> m_cache;  // by target and text
    std::size_t m_cachedBytes = 0;
    std::mutex m_serverLock;  // one translation at a time; guards the two below
    pid_t m_server = -1;
    int m_socket = -1;
};

} // namespace d3d9
