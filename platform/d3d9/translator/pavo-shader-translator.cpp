// pavo-shader-translator serve: the shader compiler's translator
// (ShaderTranslator.h). It prepares the shader libraries once, then serves
// requests on standard input, each one HLSL text, and answers each on
// standard output. Every text is translated in a child process forked for
// it, so that a fault of the libraries on hostile text ends that child
// only: the answer then says how it ended.
//
// Request: the target (ShaderTarget::Encode) and length as 32-bit words, then the
// text. Answer: how the child ended (0 exited, 1 killed by a signal), its
// exit status or signal, the length of what it wrote and those bytes (an
// encoded TranslationResult, ShaderTranslation.h). The server ends at the
// end of its input; exit status 2 for a wrong argument.
#include "platform/d3d9/translator/HlslTranslation.h"

#include <glslang/Public/ShaderLang.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Sanitizers reserve terabytes of address space for their shadow memory,
// and their stack frames are several times larger. The translator itself
// is built without them, but in a sanitizer build it is linked with their
// runtime.
#ifdef PAVO_SANITIZER_RUNTIME
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The libraries recurse per nesting level, several frames each: the
// deepest code accepted (a chain of 1000 "else if", the worst case) takes
// under 8 MiB. Deeper text that runs out of the stack ends this process,
// which the program sees as a failed compile.
constexpr std::size_t kCompilerStackBytes = (kSanitized ? 64u : 16u) << 20;

// What one translation may take of the machine; under a sanitizer only the
// time is limited.
constexpr rlim_t kCpuSeconds = 20;
constexpr rlim_t kAddressSpaceBytes = rlim_t(2) << 30;
// The GLSL, the messages and the constants of at most 64 KiB of source; a
// child that writes more is stopped.
constexpr std::size_t kMaxAnswerBytes = 16u << 20;

void LimitResources()
{
    const rlimit cpu{kCpuSeconds, kCpuSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
    if (!kSanitized) {
        const rlimit memory{kAddressSpaceBytes, kAddressSpaceBytes};
        setrlimit(RLIMIT_AS, &memory);
    }
}

bool ReadExactly(int fd, void* data, std::size_t size)
{
    char* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads to the end; false when there is more than `limit`.
bool ReadToEnd(int fd, std::string* bytes, std::size_t limit)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || bytes->size() + static_cast<std::size_t>(n) > limit)
            return false;
        bytes->append(buffer, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, const std::string& bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

struct Job {
    const std::string* source;
    d3d9::ShaderTarget target;
    d3d9::TranslationResult result;
};

// Translates on a thread with the compiler's stack; false when there is none.
bool TranslateOnCompilerStack(Job* job)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attributes, kCompilerStackBytes) == 0 &&
                         pthread_create(&thread, &attributes,
                                        [](void* argument) -> void* {
                                            Job* job = static_cast<Job*>(argument);
                                            d3d9::TranslateHlsl(job->source->data(), job->source->size(), job->target,
                                                                &job->result);
                                            return nullptr;
                                        },
                                        job) == 0;
    pthread_attr_destroy(&attributes);
    if (started)
        pthread_join(thread, nullptr);
    return started;
}

// Translates in a child of its own; the child's answer goes to `answer`.
void TranslateInChild(const d3d9::ShaderTarget& target, const std::string& source, std::string* answer)
{
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0) {
        d3d9::TranslationResult result;
        result.messages = "error: no pipe for the compiler\n";
        *answer = d3d9::EncodeTranslationResult(result);
        return;
    }
    const pid_t server = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // The child dies with the server, which the program kills when a translation takes too long.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != server)
            _exit(1);
        close(STDIN_FILENO);
        close(STDOUT_FILENO);
        LimitResources();
        Job job{&source, target, {}};
        if (!TranslateOnCompilerStack(&job))
            job.result.messages = "error: no thread for the compiler\n";
        _exit(WriteAll(pipe[1], d3d9::EncodeTranslationResult(job.result)) ? 0 : 1);
    }
    close(pipe[1]);
    std::string bytes;
    const bool whole = child > 0 && ReadToEnd(pipe[0], &bytes, kMaxAnswerBytes);
    close(pipe[0]);
    int status = 0;
    if (child > 0) {
        if (!whole)
            kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    const bool signalled = child > 0 && WIFSIGNALED(status);
    const std::uint32_t header[3] = {signalled ? 1u : 0u,
                                     static_cast<std::uint32_t>(child < 0       ? 1
                                                                : signalled    ? WTERMSIG(status)
                                                                : !whole       ? 1
                                                                               : WEXITSTATUS(status)),
                                     static_cast<std::uint32_t>(whole ? bytes.size() : 0)};
    answer->assign(reinterpret_cast<const char*>(header), sizeof header);
    if (whole)
        *answer += bytes;
}

// Builds the libraries' tables of built-in functions for both stages, which
// every child then finds ready (they take most of a first translation).
void WarmUp()
{
    const std::string pixel = "float4 main() : COLOR { return 0; }";
    const std::string vertex = "float4 main(float4 p : POSITION) : POSITION { return p; }";
    d3d9::TranslationResult ignored;
    d3d9::TranslateHlsl(pixel.data(), pixel.size(), {d3d9::ShaderStage::Pixel, false, true}, &ignored);
    d3d9::TranslateHlsl(vertex.data(), vertex.size(), {d3d9::ShaderStage::Vertex, true, false}, &ignored);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "serve") != 0) {
        std::fprintf(stderr, "usage: pavo-shader-translator serve (started by the shader compiler)\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    glslang::InitializeProcess();
    WarmUp();
    for (;;) {
        std::uint32_t request[2];
        d3d9::ShaderTarget target;
        if (!ReadExactly(STDIN_FILENO, request, sizeof request) || !d3d9::ShaderTarget::Decode(request[0], &target) ||
            request[1] > d3d9::kMaxShaderSourceLength)
            return 0;
        std::string source(request[1], '\0');
        if (!ReadExactly(STDIN_FILENO, source.data(), source.size()))
            return 0;
        std::string answer;
        TranslateInChild(target, source, &answer);
        if (!WriteAll(STDOUT_FILENO, answer))
            return 1;
    }
}
