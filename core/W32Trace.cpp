#include "core/W32Trace.h"

#include "core/files/Path.h"
#include "core/files/SysFileSystem.h"
#include "core/text/TextConversions.h"
#include "core/files/VexFile.h"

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
        if (resolved == kLogFile) {
            WriteToStandardError(message);
            return;
        }
        SysFileSystem* files = SysFileSystem::Get();
        if (!files)
            return;
        std::unique_ptr<VexFile> file(files->Open(resolved.c_str(), "wb"));
        static const unsigned char kByteOrderMark[2] = {0xFF, 0xFE};
        if (!file || file->Write(kByteOrderMark, 2, 1) != 1) {
            // A folder that cannot be written (read-only from the start) would
            // otherwise leave a whole run without a word.
            if (!m_refusedOnce) {
                m_refusedOnce = true;
                const std::wstring notice = L"the log file " + resolved +
                                            L" cannot be written: the log goes to standard error";
                WriteToStandardError(notice.c_str());
            }
            WriteToStandardError(message);
            return;
        }
        m_file = std::move(file);
    }
    m_file->Printf(L"LOG: %ls \n", message);
    m_file->Flush();
}
