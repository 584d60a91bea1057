#include "core/W32Trace.h"

#include "core/files/Path.h"
#include "core/files/RegularFile.h"
#include "core/files/SysFileSystem.h"
#include "core/text/TextConversions.h"
#include "core/files/VexFile.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

constexpr wchar_t kLogFile[] = L"log:log.txt";

// UTF-8 when the string service can make it, else Latin-1.
void WriteToStandardError(const wchar_t* message)
{
    const std::wstring text = message;
    std::string bytes;
    if (!WideToUtf8(text, bytes))
        bytes = WideToNarrow(text);
    std::fprintf(stderr, "LOG: %s\n", bytes.c_str());
    std::fflush(stderr);
}

} // namespace

W32Trace::W32Trace() = default;

W32Trace::~W32Trace() = default;

void W32Trace::Debug(const wchar_t*) {}

void W32Trace::Log(const wchar_t* message)
{
    if (!message)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_file) {
        const std::wstring resolved = Path(kLogFile).Resolve();
        if (resolved == kLogFile || m_lost) {
            WriteToStandardError(message);
            return;
        }
        SysFileSystem* files = SysFileSystem::Get();
        if (!files)
            return;
        errno = 0;
        std::unique_ptr<VexFile> file(files->Open(resolved.c_str(), "wb"));
        static const unsigned char kByteOrderMark[2] = {0xFF, 0xFE};
        // Flushed at once: a full disk takes the open and refuses the bytes.
        if (!file || file->Write(kByteOrderMark, 2, 1) != 1 || !file->Flush()) {
            // A folder that cannot be written (read-only or full from the
            // start) or a log that is no file (a named pipe) would otherwise
            // leave a whole run without a word, or hold it up.
            const int reason = errno;
            if (!m_refusedOnce) {
                m_refusedOnce = true;
                SayLost(resolved, reason);
            }
            WriteToStandardError(message);
            return;
        }
        m_file = std::move(file);
    }
    if (m_file->Printf(L"LOG: %ls \n", message) == 1 && m_file->Flush())
        return;
    // The disk filled during the run: the file keeps what it has, and the
    // rest of the run's lines go to standard error.
    const int reason = errno;
    m_file.reset();
    m_lost = true;
    SayLost(Path(kLogFile).Resolve(), reason);
    WriteToStandardError(message);
}

void W32Trace::Alert(const wchar_t* message)
{
    if (!message)
        return;
    Log(message);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_file)
        WriteToStandardError(message);
}

void W32Trace::SayLost(const std::wstring& file, int reason)
{
    const std::wstring why = reason != 0 ? L" (" + OpenErrorText(reason) + L")" : std::wstring();
    const std::wstring notice = L"the log file " + Path(file).GetAbsolutePath() + L" cannot be written" + why +
                                L": the log goes to standard error";
    WriteToStandardError(notice.c_str());
}
