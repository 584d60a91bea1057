/*
 * Runs shader translations in a separate server process and remembers their outcomes. Translate
 * looks in the cache first; on a miss Run starts the server if none is there, Exchange sends the
 * text and gathers the answer, and the decoded result or a failure message goes into the cache.
 * Two locks keep the cache and the server apart, so a cached text is answered while another is
 * being translated. The server's process id and socket are set and cleared together, and a server
 * that times out, closes its socket or breaks the answer format is killed and reaped.
 */
#include "platform/d3d9/ShaderTranslator.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace d3d9 {
namespace {

constexpr const char* kProgramName = "pavo-shader-translator";
// A reply is the GLSL, the messages and the constants of at most 64 KiB of
// source; anything near this is no reply.
constexpr std::size_t kMaxReplyBytes = 16u << 20;

std::string Failed(const std::string& why)
{
    return "error: the shader compiler failed on this text (" + why + ")\n";
}

// Closes a descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    void Reset()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Starts the server with the other end of the socket as
// its standard input and output; standard error goes nowhere, so that a
// crash report of the libraries stays out of this program's output.
bool Spawn(const std::string& program, int socket, pid_t* pid, std::string* error)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The actions run in the child in the order added: the socket must be copied to 0 and 1 before
    // everything from 3 up is closed. The copies do not inherit the close-on-exec flag, so they
    // survive the start of the program.
    posix_spawn_file_actions_adddup2(&actions, socket, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, socket, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The translator starts with no signal blocked or ignored, whatever this thread has.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* const argv[] = {const_cast<char*>(kProgramName), const_cast<char*>("serve"), nullptr};
    const int result = posix_spawn(pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (result != 0)
        *error = "error: the shader compiler cannot be started (" + program + ": " + std::strerror(result) + ")\n";
    return result == 0;
}

// Answered means that one whole answer arrived, which may itself report a stopped worker. Garbled
// is a first header word above 1 or more bytes than the header announced.
enum class Exchanged { Answered, TimedOut, Closed, TooLong, Garbled };

// Sends the request and gathers one answer (a 12-byte header, then as many
// bytes as it says) until the deadline.
Exchanged Exchange(int socket, const std::string& request, std::chrono::steady_clock::time_point deadline,
                   std::uint32_t header[3], std::string* payload)
{
    std::size_t sent = 0;
    std::string reply;
    for (;;) {
        // Looked at before the clock, so an answer completed by the last read counts even if the
        // deadline has just passed. With 100 in header[2] the answer is whole at 112 bytes; a
        // 113th makes it garbled, as one request gets one answer.
        if (reply.size() >= 12) {
            std::memcpy(header, reply.data(), 12);
            if (header[0] > 1)
                return Exchanged::Garbled;
            if (header[2] > kMaxReplyBytes)
                return Exchanged::TooLong;
            if (reply.size() > 12 + std::size_t(header[2]))
                return Exchanged::Garbled;
            if (reply.size() == 12 + std::size_t(header[2])) {
                payload->assign(reply, 12);
                return Exchanged::Answered;
            }
        }
        // Rounds down to whole milliseconds, so less than one millisecond left counts as timed
        // out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Exchanged::TimedOut;
        // POLLOUT is asked for only while request bytes remain; a writable socket would otherwise
        // wake the poll at once each time and keep the loop spinning. Reading goes on during
        // sending, so neither side can block the other with full buffers.
        pollfd p{socket, static_cast<short>(POLLIN | (sent < request.size() ? POLLOUT : 0)), 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        if (ready < 0 && errno != EINTR)
            return Exchanged::Closed;
        if (ready <= 0)
            continue;
        if ((p.revents & POLLOUT) && sent < request.size()) {
            // Without MSG_NOSIGNAL, writing to a server that has gone would raise SIGPIPE in this
            // process. A short send just moves `sent` on, and the next round continues there.
            const ssize_t n = send(socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            else if (errno != EAGAIN && errno != EINTR)
                sent = request.size();  // the server is gone; what it wrote is still read
        }
        // A hang-up also leads to recv, because bytes the server wrote before it went may still be
        // waiting; only the end of the stream or a real error ends the exchange.
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[65536];
            const ssize_t n = recv(socket, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                return Exchanged::Closed;
            if (n > 0)
                reply.append(buffer, static_cast<std::size_t>(n));
        }
    }
}

std::string InstalledProgram()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = self.parent_path() / kProgramName;
        if (access(beside.c_str(), X_OK) == 0)
            return beside.string();
    }
    return PAVO_SHADER_TRANSLATOR;
}

} // namespace

ShaderTranslator::ShaderTranslator(std::string program, std::chrono::milliseconds timeLimit, std::size_t cacheBytes)
    : m_program(std::move(program)), m_timeLimit(timeLimit), m_cacheBytes(cacheBytes)
{
}

ShaderTranslator& ShaderTranslator::Shared()
{
    // A long shader takes about a second. The first text also waits for the
    // translator's start and its worker's warm-up, which a sanitized build,
    // on a machine busy with other tests, can stretch past half a minute.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    constexpr auto kTimeLimit = std::chrono::seconds(120);
#else
    constexpr auto kTimeLimit = std::chrono::seconds(30);
#endif
    // Built once, even when several threads ask first together. No process starts here; the first
    // text that misses the cache starts it.
    static ShaderTranslator translator(InstalledProgram(), kTimeLimit, 32u << 20);
    return translator;
}

std::shared_ptr<const TranslationResult> ShaderTranslator::Translate(const ShaderTarget& target, const char* source,
                                                                     std::size_t length)
{
    // The target is part of the key, as one text can translate differently per target: a vertex
    // stage with clamped colours encodes as 2, a pixel stage with depth as 5.
    std::string key(1, static_cast<char>('0' + target.Encode()));
    key.append(source, length);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_cache.find(key);
        if (found != m_cache.end())
            return found->second;
    }
    auto result = std::make_shared<TranslationResult>();
    // A server that could not be started says nothing about the text, so this result is not cached
    // and the next call tries again.
    if (!Run(target, source, length, result.get()))
        return result;
    // The same sum is taken off when an entry is dropped; the two must stay alike or m_cachedBytes
    // drifts.
    const std::size_t bytes = key.size() + result->messages.size() + result->translation.glsl.size();
    std::lock_guard<std::mutex> lock(m_lock);
    // The map has no order of age, so whichever entry comes first goes. Callers still holding a
    // dropped result keep it through their shared pointer.
    while (!m_cache.empty() && m_cachedBytes + bytes > m_cacheBytes) {
        const auto& dropped = *m_cache.begin();
        m_cachedBytes -= dropped.first.size() + dropped.second->messages.size() + dropped.second->translation.glsl.size();
        m_cache.erase(m_cache.begin());
    }
    // The lock was free during Run, so another thread may have stored the same text meanwhile;
    // then emplace inserts nothing and the bytes are not counted twice.
    if (bytes <= m_cacheBytes && m_cache.emplace(std::move(key), result).second)
        m_cachedBytes += bytes;
    return result;
}

ShaderTranslator::~ShaderTranslator()
{
    StopServer();
}

bool ShaderTranslator::StartServer(std::string* error)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        *error = std::string("error: the shader compiler cannot be started (") + std::strerror(errno) + ")\n";
        return false;
    }
    // This process's copy of the server's end closes on return. Were it left open, the server's
    // death would not show as the end of the stream.
    Descriptor theirs(ends[1]);
    // Exchange relies on this: a blocking send or recv could outlast the deadline.
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    if (!Spawn(m_program, theirs.Get(), &m_server, error)) {
        close(ends[0]);
        m_server = -1;
        return false;
    }
    m_socket = ends[0];
    return true;
}

int ShaderTranslator::StopServer()
{
    if (m_server < 0)
        return 0;
    // For a server that has already died this changes nothing: it stays unreaped until waitpid, so
    // its id is not reused and the status still names what ended it.
    kill(m_server, SIGKILL);
    close(m_socket);
    int status = 0;
    while (waitpid(m_server, &status, 0) < 0 && errno == EINTR) {
    }
    m_server = -1;
    m_socket = -1;
    return status;
}

pid_t ShaderTranslator::GetServerProcess()
{
    // Waits for a translation in progress, since Run holds this lock throughout.
    std::lock_guard<std::mutex> lock(m_serverLock);
    return m_server;
}

bool ShaderTranslator::Run(const ShaderTarget& target, const char* source, std::size_t length, TranslationResult* result)
{
    std::lock_guard<std::mutex> lock(m_serverLock);
    // The request is the target word, the length word and the text: 10 bytes of source make 18
    // bytes.
    const std::uint32_t request[2] = {target.Encode(), static_cast<std::uint32_t>(length)};
    std::string bytes(reinterpret_cast<const char*>(request), sizeof request);
    bytes.append(source, length);
    for (bool retried = false;; retried = true) {
        const bool fresh = m_server < 0;
        if (fresh && !StartServer(&result->messages))
            return false;
        std::uint32_t header[3] = {};
        std::string payload;
        const Exchanged exchanged =
            Exchange(m_socket, bytes, std::chrono::steady_clock::now() + m_timeLimit, header, &payload);
        const bool workerStopped = exchanged == Exchanged::Answered && header[0] == 1;
        // At most one repeat: StopServer leaves m_server at -1, so the second round starts a fresh
        // server and its outcome stands. Timeouts and malformed answers are not repeated. The
        // repeat gets a full time limit of its own.
        if (!fresh && !retried && (workerStopped || exchanged == Exchanged::Closed)) {
            // Not yet the text's fault: the translator may have died of
            // something else since its last text.
            StopServer();
            continue;
        }
        if (workerStopped) {
            result->messages = Failed("it stopped on signal " + std::to_string(header[1]));
        } else if (exchanged == Exchanged::Answered) {
            if (header[1] != 0 || !DecodeTranslationResult(payload, result)) {
                *result = TranslationResult();
                result->messages = Failed("no readable answer");
            }
        } else {
            // The server is of no more use: it is stopped, and the next text starts another.
            const int status = StopServer();
            if (exchanged == Exchanged::TimedOut)
                result->messages = Failed("it took longer than " + std::to_string(m_timeLimit.count()) + " ms");
            else if (exchanged == Exchanged::TooLong)
                result->messages = Failed("its answer is too long");
            else if (exchanged == Exchanged::Closed && WIFSIGNALED(status))
                result->messages = Failed("it stopped on signal " + std::to_string(WTERMSIG(status)));
            else
                result->messages = Failed("no readable answer");
        }
        // True for failures too, so that Translate keeps them and the same text does not cost
        // another run.
        return true;
    }
}

} // namespace d3d9
