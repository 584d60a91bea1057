/*
 * Wraps a C stream in counted reads and writes, and sends wide text through an encoding buffer
 * into the same Write. A failed encoding or write sets a flag that no later success clears. Close
 * drops the stream pointer, which Read, Write, Seek, Tell and Flush test before they use it.
 */
#include "core/files/VexFile.h"

#include "core/text/StringService.h"

#include <unistd.h>

#include <cwchar>
#include <new>

VexFile::VexFile(std::FILE* stream) : m_stream(stream) {}

VexFile::~VexFile()
{
    Close();
}

std::size_t VexFile::Read(void* buffer, std::size_t itemSize, std::size_t count)
{
    if (!m_stream || !buffer || itemSize == 0)
        return 0;
    return std::fread(buffer, itemSize, count, m_stream);
}

std::size_t VexFile::Write(const void* buffer, std::size_t itemSize, std::size_t count)
{
    // Asking for nothing succeeds without touching the stream or the failure flag: itemSize 0 with
    // count 5 returns 5.
    if (itemSize == 0 || count == 0)
        return count;
    const std::size_t written = (m_stream && buffer) ? std::fwrite(buffer, itemSize, count, m_stream) : 0;
    if (written != count)
        m_writeFailed = true;
    return written;
}

bool VexFile::PutText(const wchar_t* text)
{
    if (!text)
        return true;
    return WriteUtf16(text, std::wcslen(text));
}

bool VexFile::PutText(const std::wstring& text)
{
    return WriteUtf16(text.data(), text.size());
}

int VexFile::Seek(std::int64_t offset, int origin)
{
    // Indexed by the Origin values 0 to 2, hence the range check before the lookup.
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (!m_stream || origin < 0 || origin > 2)
        return -1;
    return fseeko(m_stream, static_cast<off_t>(offset), whence[origin]) == 0 ? 0 : -1;
}

std::int64_t VexFile::Tell()
{
    if (!m_stream)
        return -1;
    return static_cast<std::int64_t>(ftello(m_stream));
}

bool VexFile::Flush()
{
    return m_stream && std::fflush(m_stream) == 0;
}

bool VexFile::Sync()
{
    return Flush() && ::fsync(fileno(m_stream)) == 0;
}

bool VexFile::Close()
{
    if (!m_stream)
        return false;
    const bool ok = std::fclose(m_stream) == 0;
    // fclose ends the stream even when it reports failure, so the pointer goes either way and the
    // destructor's Close then does nothing.
    m_stream = nullptr;
    return ok;
}

bool VexFile::WriteUtf16(const wchar_t* text, std::size_t length)
{
    if (length == 0)
        return true;
    StringService* service = StringService::Get();
    if (!service) {
        m_writeFailed = true;
        return false;
    }
    std::size_t bytes = length * 4; // a character is at most a surrogate pair
    try {
        if (m_encoded.size() < bytes)
            m_encoded.resize(bytes);
    } catch (const std::bad_alloc&) {
        m_writeFailed = true;
        return false;
    }
    if (!service->WideToUtf16(text, length * sizeof(wchar_t), m_encoded.data(), bytes)) {
        m_writeFailed = true;
        return false;
    }
    // The buffer keeps the size of the longest text so far, so the write goes by bytes, not by
    // m_encoded.size().
    if (Write(m_encoded.data(), bytes, 1) != 1) {
        m_writeFailed = true;
        return false;
    }
    return true;
}
