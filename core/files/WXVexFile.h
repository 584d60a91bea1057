// The file object that the file-system service hands out.
#pragma once

#include "core/files/VexFile.h"

class WXVexFile : public VexFile {
public:
    using VexFile::VexFile;

    int PrintfArgs(const wchar_t* format, const FormatArg* args, std::size_t count) override;
    // From the start of the file, by its first bytes: FF FE is UTF-16LE, FE FF
    // UTF-16BE, EF BB BF UTF-8 (the mark is dropped); anything else is 8-bit
    // text, one character per byte. The text ends at the first zero unit. An
    // odd byte at the end of UTF-16 text is ignored. False when the file
    // cannot be read whole or no string service is installed.
    bool ReadAll(std::wstring& text) override;

private:
    std::vector<wchar_t> m_format; // the Printf buffer, made on first use
};
