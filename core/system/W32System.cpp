/*
 * Answers system queries through platform/win32 and converts what passes between: byte counts to
 * whole megabytes, wide strings to UTF-8 and back. The memory figures are read anew at each call
 * from the files named in m_sources, and a failed query gives 0.
 */
#include "core/system/W32System.h"

#include "core/Trace.h"
#include "platform/win32/MemoryStatus.h"
#include "platform/win32/Process.h"
#include "platform/win32/Shell.h"

#include <wx/string.h>

#include <algorithm>

namespace {

constexpr int kMaxTotalMemoryMB = 2048;

int Megabytes(std::uint64_t bytes)
{
    // The shift rounds down, so 1.5 MB gives 1; the clamp comes before the cast so that a huge
    // figure cannot overflow int.
    return static_cast<int>(std::min<std::uint64_t>(bytes >> 20, INT32_MAX));
}

// File names and addresses go to other programs as UTF-8.
std::string ToUtf8(const std::wstring& text)
{
    // The buffer may point into the string's own cache: keep the string alive.
    const wxString wide(text);
    const wxScopedCharBuffer utf8 = wide.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

std::wstring FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.c_str(), text.size()).ToStdWstring();
}

} // namespace

bool W32System::IsBigEndian()
{
    return win32::kBigEndian;
}

int W32System::GetTotalMemoryMB()
{
    win32::MemoryStatus status;
    if (!win32::QueryMemoryStatus(status, m_sources.memInfo.c_str()))
        return 0;
    // Only the total is capped. With 16 GB fitted and 8 GB free this gives 2048 while
    // GetFreeMemoryMB gives 8192.
    return std::min(Megabytes(status.totalPhysical), kMaxTotalMemoryMB);
}

int W32System::GetFreeMemoryMB()
{
    win32::MemoryStatus status;
    if (!win32::QueryMemoryStatus(status, m_sources.memInfo.c_str()))
        return 0;
    return Megabytes(status.availablePhysical);
}

int W32System::GetProcessMemoryMB()
{
    win32::ProcessMemory memory;
    if (!win32::QueryProcessMemory(memory, m_sources.processStatus.c_str()))
        return 0;
    TraceDebug(L"PeakPagefileUsage:%f", static_cast<double>(memory.peak) / (1024.0 * 1024.0));
    return Megabytes(memory.current);
}

void W32System::OpenPath(const std::wstring& path)
{
    if (path.empty())
        return;
    std::string target = ToUtf8(path);
    // "-x.txt" becomes "./-x.txt", which names the same file.
    if (target[0] == '-')
        target.insert(0, "./");
    win32::ShellOpen(target);
}

void W32System::OpenUrl(const std::wstring& address)
{
    // A path can take a "./" prefix and keep its meaning, an address cannot, so it is refused
    // instead.
    if (address.empty() || address[0] == L'-') {
        TraceDebug(L"Not an address to open: %ls", address);
        return;
    }
    win32::ShellOpen(ToUtf8(address));
}

void W32System::SetPriority(int level)
{
    if (level < 0 || level > 4)
        return;
    // Raising a priority usually needs privileges; a refusal changes nothing.
    win32::SetCurrentThreadPriority(level);
}

void* W32System::GetInstanceHandle() const
{
    return win32::GetProgramInstance();
}

std::wstring W32System::GetAppDataFolder()
{
    return FromUtf8(win32::GetAppDataFolder());
}

std::wstring W32System::GetExecutablePath()
{
    return FromUtf8(win32::GetExecutablePath());
}

std::wstring W32System::ExecutableFolder(const std::wstring& executablePath)
{
    // "/opt/app/run" gives "/opt/app". For "/run" the slash is at 0 and one character is kept,
    // since an empty result would mean that there was no slash.
    const std::size_t slash = executablePath.rfind(L'/');
    if (slash == std::wstring::npos)
        return {};
    return executablePath.substr(0, slash == 0 ? 1 : slash);
}
