/*
 * Formats wide text into a reusable member buffer and writes it as UTF-16, and loads a whole file
 * into memory to decode it as text; both turn a failed allocation into an ordinary failure result.
 */
#include "core/files/WXVexFile.h"

#include "core/text/TextDecoding.h"

#include <limits>
#include <new>

int WXVexFile::PrintfArgs(const wchar_t* format, const FormatArg* args, std::size_t count)
{
    if (!format)
        return 0;
    try {
        m_format.resize(kPrintfBufferSize);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const std::size_t length = FormatWideArgs(m_format.data(), kPrintfBufferSize, format, args, count);
    if (length == 0)
        return 0;
    return WriteUtf16(m_format.data(), length) ? 1 : 0;
}

bool WXVexFile::ReadAll(std::wstring& text)
{
    if (Seek(0, FromEnd) != 0)
        return false;
    const std::int64_t size = Tell();
    if (size < 0 || Seek(0, FromStart) != 0)
        return false;
    if (size == 0) {
        text.clear();
        return true;
    }
    if (static_cast<std::uint64_t>(size) > std::numeric_limits<std::size_t>::max() - 2)
        return false;
    const auto bytes = static_cast<std::size_t>(size);
    try {
        std::vector<unsigned char> buffer(bytes);
        // Asks for one item of the full size, so anything short of a complete read counts as
        // failure and no partial text is decoded.
        if (Read(buffer.data(), bytes, 1) != 1)
            return false;
        return DecodeTextBytes(buffer.data(), bytes, text);
    } catch (const std::bad_alloc&) {
        return false;
    }
}
