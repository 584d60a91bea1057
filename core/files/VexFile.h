// An open file of the file-system service. Text goes out as UTF-16LE, two
// bytes a character, with no terminator and no byte-order mark (the caller
// writes the mark). The object owns its C stream and closes it when deleted.
//
// Contract: one thread at a time. Every write that delivers less than it was
// given marks the file as failed; the mark stays until the file is deleted,
// so a writer can run a whole sequence of writes and check once at the end
// (WriteFailed, then Flush and Close).
#pragma once

#include "core/text/WideFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class VexFile {
public:
    // Characters of the Printf buffer; longer output is cut to one less.
    static constexpr std::size_t kPrintfBufferSize = 16384;

    enum Origin { FromStart = 0, FromCurrent = 1, FromEnd = 2 };

    explicit VexFile(std::FILE* stream);
    virtual ~VexFile();
    VexFile(const VexFile&) = delete;
    VexFile& operator=(const VexFile&) = delete;

    // Formats (WideFormat.h conventions) and writes the result as one item:
    // 1 when written, 0 when nothing was written (also for empty output).
    template <class... A> int Printf(const wchar_t* format, const A&... args)
    {
        const FormatArg list[sizeof...(A) + 1] = {FormatArg(args)..., FormatArg(0)};
        return PrintfArgs(format, list, sizeof...(A));
    }
    virtual int PrintfArgs(const wchar_t* format, const FormatArg* args, std::size_t count) = 0;

    // Whole items read or written.
    virtual std::size_t Read(void* buffer, std::size_t itemSize, std::size_t count);
    virtual std::size_t Write(const void* buffer, std::size_t itemSize, std::size_t count);
    // Writes the text as it stands, never as a format, whatever its length.
    // True when every character was written (an empty text writes nothing).
    virtual bool PutText(const wchar_t* text);
    virtual bool PutText(const std::wstring& text);
    // 0 on success.
    virtual int Seek(std::int64_t offset, int origin);
    // The current position, -1 when it cannot be had.
    virtual std::int64_t Tell();
    // The whole file as text, decoded by its byte-order mark; true on success.
    virtual bool ReadAll(std::wstring& text) = 0;

    // True when the buffered data reached the file.
    bool Flush();
    // Flush, then true when the file's data reached the disk (fsync), so
    // that a rename after it cannot leave an empty file on power loss.
    bool Sync();
    // Closes the stream; true when the close (and its final flush) succeeded.
    // Later operations on the file fail.
    bool Close();
    bool WriteFailed() const { return m_writeFailed; }

protected:
    // Encodes the characters as UTF-16LE and writes them as one item.
    bool WriteUtf16(const wchar_t* text, std::size_t length);

    std::FILE* m_stream;

private:
    bool m_writeFailed = false;
    std::vector<unsigned char> m_encoded; // reused encoding buffer
};
