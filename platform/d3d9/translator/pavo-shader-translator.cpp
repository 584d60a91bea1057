// pavo-shader-translator serve: the shader compiler's translator
// (ShaderTranslator.h). It prepares the shader libraries once, then serves
// requests on standard input, each one HLSL text, and answers each on
// standard output. The texts are translated one after the other in a
// worker process forked from it, so that a fault of the libraries on
// hostile text ends the worker only and loses only that text: the answer
// then says how it ended, and the next text gets a new worker. Each text
// has the processor time limit to itself. A worker is forked ahead of its
// first text and warms itself with a translation of its own, so that a
// text waits neither for the fork nor for the worker's first touch of the
// libraries' tables and of its own memory (most of what a fresh process
// spends on a text). A worker whose text did not translate is retired: a
// text that went wrong in the libraries leaves nothing behind for the next.
//
// Request: the target (ShaderTarget::Encode) and length as 32-bit words, then the
// text. Answer: how the worker did (0 it answered or exited, 1 killed by a
// signal), its exit status or signal (0 when it answered), the length of
// its answer and those bytes (an encoded TranslationResult,
// ShaderTranslation.h). The server ends at the end of its input; exit
// status 2 for a wrong argument.
#include "platform/d3d9/translator/HlslTranslation.h"

#include <glslang/Public/ShaderLang.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Sanitizers reserve terabytes of address space for their shadow memory,
// and their stack frames are several times larger.
#ifdef PAVO_SANITIZER_RUNTIME
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The libraries recurse per nesting level, several frames each: the
// deepest code accepted (a chain of 1000 "else if", the worst case) takes
// under 8 MiB. Deeper text that runs out of the stack ends the worker,
// which the program sees as a failed compile.
constexpr std::size_t kCompilerStackBytes = (kSanitized ? 64u : 16u) << 20;

// What one translation may take of the machine: processor time per text,
// address space per worker (not under a sanitizer).
constexpr rlim_t kCpuSeconds = 20;
constexpr rlim_t kAddressSpaceBytes = rlim_t(2) << 30;
// The GLSL, the messages and the constants of at most 64 KiB of source; a
// worker that answers more is stopped.
constexpr std::size_t kMaxAnswerBytes = 16u << 20;

void LimitMemory()
{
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

// A translation of the built-in tables' most used parts for both stages.
void WarmUp()
{
    const std::string pixel = "float4 main() : COLOR { return 0; }";
    const std::string vertex = "float4 main(float4 p : POSITION) : POSITION { return p; }";
    d3d9::TranslationResult ignored;
    d3d9::TranslateHlsl(pixel.data(), pixel.size(), {d3d9::ShaderStage::Pixel, false, true}, &ignored);
    d3d9::TranslateHlsl(vertex.data(), vertex.size(), {d3d9::ShaderStage::Vertex, true, false}, &ignored);
}

// Reads one request; false at the end of the input or on a malformed one.
bool ReadRequest(int fd, d3d9::ShaderTarget* target, std::string* source)
{
    std::uint32_t request[2];
    if (!ReadExactly(fd, request, sizeof request) || !d3d9::ShaderTarget::Decode(request[0], target) ||
        request[1] > d3d9::kMaxShaderSourceLength)
        return false;
    source->assign(request[1], '\0');
    return ReadExactly(fd, source->data(), source->size());
}

// Each text may use kCpuSeconds of processor time more than the worker has used so far.
void LimitTimeOfNextText()
{
    rusage used{};
    rlimit limit{};
    if (getrusage(RUSAGE_SELF, &used) != 0 || getrlimit(RLIMIT_CPU, &limit) != 0)
        return;
    const rlim_t seconds = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 1 + kCpuSeconds;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? seconds : std::min(seconds, limit.rlim_max);
    setrlimit(RLIMIT_CPU, &limit);
}

struct WorkerPipes {
    int requests;
    int answers;
};

// A worker's answer: the length of the encoded result, then the result.
bool WriteAnswer(int fd, const d3d9::TranslationResult& result)
{
    const std::string encoded = d3d9::EncodeTranslationResult(result);
    const std::uint32_t length = static_cast<std::uint32_t>(encoded.size());
    return WriteAll(fd, std::string(reinterpret_cast<const char*>(&length), sizeof length) + encoded);
}

// The worker's compiler thread: warms up, then answers texts until its
// requests end.
void* ServeTexts(void* argument)
{
    const WorkerPipes pipes = *static_cast<const WorkerPipes*>(argument);
    WarmUp();
    d3d9::ShaderTarget target;
    std::string source;
    while (ReadRequest(pipes.requests, &target, &source)) {
        LimitTimeOfNextText();
        d3d9::TranslationResult result;
        d3d9::TranslateHlsl(source.data(), source.size(), target, &result);
        if (!WriteAnswer(pipes.answers, result))
            break;
    }
    return nullptr;
}

// The worker process: the memory limit, then the compiler thread.
[[noreturn]] void RunWorker(WorkerPipes pipes)
{
    LimitMemory();
    pthread_attr_t attributes;
    pthread_t thread;
    const bool started = pthread_attr_init(&attributes) == 0 &&
                         pthread_attr_setstacksize(&attributes, kCompilerStackBytes) == 0 &&
                         pthread_create(&thread, &attributes, ServeTexts, &pipes) == 0;
    if (!started) {
        // The text fails with the reason, and the server retires the worker.
        d3d9::ShaderTarget target;
        std::string source;
        d3d9::TranslationResult result;
        result.messages = "error: no thread for the compiler\n";
        _exit(ReadRequest(pipes.requests, &target, &source) && WriteAnswer(pipes.answers, result) ? 0 : 1);
    }
    pthread_join(thread, nullptr);
    _exit(0);
}

// The server's side of one worker.
class Worker {
public:
    ~Worker() { Stop(); }

    bool Running() const { return m_pid > 0; }

    bool Start()
    {
        int requests[2], answers[2];
        if (pipe2(requests, O_CLOEXEC) != 0)
            return false;
        if (pipe2(answers, O_CLOEXEC) != 0) {
            close(requests[0]);
            close(requests[1]);
            return false;
        }
        const pid_t server = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            // The worker dies with the server, which the program kills when a translation takes too long.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != server)
                _exit(1);
            close(STDIN_FILENO);
            close(STDOUT_FILENO);
            close(requests[1]);
            close(answers[0]);
            RunWorker({requests[0], answers[1]});
        }
        close(requests[0]);
        close(answers[1]);
        if (pid < 0) {
            close(requests[1]);
            close(answers[0]);
            return false;
        }
        m_pid = pid;
        m_requests = requests[1];
        m_answers = answers[0];
        return true;
    }

    // Ends the worker: it leaves at the end of its requests, or is killed
    // when `kill`. Its wait status.
    int Stop(bool killIt = false)
    {
        if (m_pid <= 0)
            return 0;
        if (killIt)
            kill(m_pid, SIGKILL);
        close(m_requests);
        close(m_answers);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return status;
    }

    // Hands the text over; false when the worker is gone before it has it.
    bool Send(const d3d9::ShaderTarget& target, const std::string& source)
    {
        const std::uint32_t request[2] = {target.Encode(), static_cast<std::uint32_t>(source.size())};
        return WriteAll(m_requests, std::string(reinterpret_cast<const char*>(request), sizeof request) + source);
    }

    // The encoded result of the text sent; false when none came whole.
    bool Receive(std::string* bytes)
    {
        std::uint32_t length = 0;
        if (!ReadExactly(m_answers, &length, sizeof length) || length > kMaxAnswerBytes)
            return false;
        bytes->assign(length, '\0');
        return ReadExactly(m_answers, bytes->data(), bytes->size());
    }

private:
    pid_t m_pid = -1;
    int m_requests = -1;
    int m_answers = -1;
};

bool Translated(const std::string& encoded)
{
    d3d9::TranslationResult result;
    return d3d9::DecodeTranslationResult(encoded, &result) && result.translated;
}

std::string Answer(std::uint32_t how, std::uint32_t status, const std::string& bytes)
{
    const std::uint32_t header[3] = {how, status, static_cast<std::uint32_t>(bytes.size())};
    return std::string(reinterpret_cast<const char*>(header), sizeof header) + bytes;
}

// Translates the text in the worker, started first when none runs. The
// worker is stopped when it failed, or retired when the text did not
// translate; `retire` then says a new one is due.
std::string TranslateInWorker(Worker* worker, const d3d9::ShaderTarget& target, const std::string& source,
                              bool* retire)
{
    *retire = false;
    // A worker that ended before it had the text (it should not) is not
    // the text's fault: one new worker tries again.
    bool sent = false;
    for (int attempt = 0; attempt < 2 && !sent; ++attempt) {
        if (!worker->Running() && !worker->Start())
            break;
        sent = worker->Send(target, source);
        if (!sent)
            worker->Stop(true);
    }
    if (!sent)
        return Answer(0, 1, "");
    std::string bytes;
    if (worker->Receive(&bytes)) {
        *retire = !Translated(bytes);
        return Answer(0, 0, bytes);
    }
    const int status = worker->Stop(true);
    if (WIFSIGNALED(status))
        return Answer(1, WTERMSIG(status), "");
    return Answer(0, WIFEXITED(status) && WEXITSTATUS(status) != 0 ? WEXITSTATUS(status) : 1, "");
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
    // The built-in tables, built once here, are what every worker inherits.
    WarmUp();
    Worker worker;
    worker.Start();
    d3d9::ShaderTarget target;
    std::string source;
    while (ReadRequest(STDIN_FILENO, &target, &source)) {
        bool retire = false;
        const std::string answer = TranslateInWorker(&worker, target, source, &retire);
        if (!WriteAll(STDOUT_FILENO, answer))
            return 1;
        // The next worker gets ready while the program reads the answer.
        if (retire)
            worker.Stop();
        if (!worker.Running())
            worker.Start();
    }
    return 0;
}
